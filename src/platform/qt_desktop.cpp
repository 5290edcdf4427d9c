/*
 * Carries out the program's desktop requests with Qt widgets: message boxes, file, text, number
 * and colour dialogs, popup menus, cursors, a picture on the clipboard, and opening a file or URL
 * outside the program. Every dialog is parented to owner_ and run modally. Without a QApplication
 * each request gives its cancel or empty answer instead of showing anything. override_cursor_
 * records whether this object has set an application-wide cursor. SetCursor keeps at most one such
 * cursor on Qt's stack, and the destructor restores it.
 */
#include "platform/qt_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vellum {

namespace {

// Widgets need a QApplication, not merely a QGuiApplication.
bool HaveWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QMessageBox::StandardButton QtButton(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok:
        return QMessageBox::Ok;
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    }
    // Reached only for a value outside the enum; it falls back to Ok.
    return QMessageBox::Ok;
}

QMessageBox::Icon QtIcon(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

Qt::CursorShape QtCursor(CursorShape shape) {
    switch (shape) {
    case CursorShape::Arrow:
        return Qt::ArrowCursor;
    case CursorShape::Wait:
        return Qt::WaitCursor;
    case CursorShape::SizeNWSE:
        return Qt::SizeFDiagCursor;
    case CursorShape::SizeNESW:
        return Qt::SizeBDiagCursor;
    case CursorShape::SizeWE:
        return Qt::SizeHorCursor;
    case CursorShape::SizeNS:
        return Qt::SizeVerCursor;
    case CursorShape::SizeAll:
        return Qt::SizeAllCursor;
    // The program's own cursors: picking a colour from the preview, following
    // a link, trimming a clip's edge, holding a clip to move it.
    case CursorShape::Program1:
        return Qt::CrossCursor;
    case CursorShape::Program2:
        return Qt::PointingHandCursor;
    case CursorShape::Program3:
        return Qt::SplitHCursor;
    case CursorShape::Program4:
        return Qt::OpenHandCursor;
    }
    return Qt::ArrowCursor;
}

void FillMenu(QMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        switch (e.type) {
        case MenuEntry::Type::Command: {
            QAction* action = menu->addAction(ProgramText(e.text));
            action->setData(e.id);
            if (e.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // Id 0 never enables an entry, because ShowPopupMenu uses 0 to mean nothing was
            // chosen.
            action->setEnabled(!e.disabled && e.id != 0);
            break;
        }
        case MenuEntry::Type::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Type::Submenu: {
            Menu sub{e.submenu};
            if (sub.HasCommands()) // a sub-menu with nothing to choose is left out
                FillMenu(menu->addMenu(ProgramText(e.text)), e.submenu);
            break;
        }
        }
    }
}

std::string LocalPath(const QString& path) {
    // encodeName gives the local 8-bit file-name form, and FromLocalPath undoes it, so paths
    // travel through Qt without being treated as program text.
    return QFile::encodeName(path).toStdString();
}
QString FromLocalPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

QString QtNameFilter(const FileFilter& filter) {
    QStringList patterns;
    // For example, the label "Skins (*.vsk)" with the pattern "*.vsk;*.*" becomes "Skins (*.vsk
    // *)". "*.*" turns into "*", and the label's own parenthesised list is dropped so Qt sees only
    // one.
    for (const QString& p : ProgramText(filter.pattern).split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = p.trimmed();
        if (trimmed.isEmpty())
            continue;
        patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    QString label = ProgramText(filter.label).trimmed();
    static const QRegularExpression trailing_list(QStringLiteral("\\s*\\([^()]*\\)$"));
    label.remove(trailing_list);
    // Without a label the filter is just the pattern list.
    if (label.isEmpty())
        return patterns.join(u' ');
    return label + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QUrl ShellOpenUrl(const std::string& target) {
    const std::size_t colon = target.find(':');
    // At least two characters before the colon are needed, so "C:\\skins" counts as a file path
    // and not as a scheme "C".
    bool has_scheme = colon != std::string::npos && colon >= 2 &&
                      std::isalpha(static_cast<unsigned char>(target[0]));
    for (std::size_t i = 0; has_scheme && i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(target[i]);
        has_scheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    if (has_scheme)
        return QUrl(ProgramText(target), QUrl::TolerantMode);
    // A relative path is made absolute against the current directory before it becomes a file URL.
    return QUrl::fromLocalFile(QFileInfo(FromLocalPath(target)).absoluteFilePath());
}

QtDesktop::QtDesktop(QWidget* owner) : owner_(owner) {}

QtDesktop::~QtDesktop() {
    if (override_cursor_ && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}

MessageAnswer QtDesktop::ShowMessage(const MessageBoxRequest& request) {
    if (!HaveWidgets())
        return DismissAnswer(request.buttons);
    QMessageBox box(owner_);
    box.setWindowTitle(ProgramText(request.caption));
    // Plain text always: a message may quote file contents such as "<vlh>".
    box.setTextFormat(Qt::PlainText);
    box.setText(ProgramText(request.text));
    box.setIcon(QtIcon(request.kind));
    QMessageBox::StandardButtons buttons;
    for (MessageAnswer a : ButtonsOf(request.buttons))
        buttons |= QtButton(a);
    box.setStandardButtons(buttons);
    box.setDefaultButton(QtButton(DefaultAnswer(request)));
    box.setEscapeButton(QtButton(DismissAnswer(request.buttons)));
    box.exec();
    // Closing the box with the title bar or Escape clicks no standard button, so the default case
    // gives the dismiss answer.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        return DismissAnswer(request.buttons);
    }
}

std::string QtDesktop::ChooseFile(const FileDialogRequest& request) {
    if (!HaveWidgets())
        return {};
    const bool save = request.mode == FileDialogMode::Save;
    QFileDialog dialog(owner_, ProgramText(request.title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open: the file must exist. Save: Qt asks before overwriting by default.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter& f : request.filters)
        filters << QtNameFilter(f);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    QString suffix = ProgramText(request.default_extension);
    // Qt wants the suffix without a dot, so ".vsk" becomes "vsk".
    while (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);

    QString folder = FromLocalPath(request.initial_folder);
    QString name = FromLocalPath(request.initial_name);
    // An initial name that holds a folder is split. The folder part is used only when no folder
    // was given, and the dialog preselects the bare file name.
    if (name.contains(u'/')) {
        const QFileInfo info(name);
        if (folder.isEmpty())
            folder = info.absolutePath();
        name = info.fileName();
    }
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!name.isEmpty())
        dialog.selectFile(name);

    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    // Cancel and an empty selection both give an empty string.
    return chosen.isEmpty() ? std::string() : LocalPath(chosen.front());
}

std::optional<std::string> QtDesktop::AskText(const TextEntryRequest& request) {
    if (!HaveWidgets())
        return std::nullopt;
    QInputDialog dialog(owner_);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(ProgramText(request.title));
    dialog.setLabelText(ProgramText(request.prompt));
    dialog.setTextValue(ProgramText(request.initial));
    if (request.at)
        dialog.move(request.at->x, request.at->y);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<double> QtDesktop::AskNumber(const NumberEntryRequest& request) {
    if (!HaveWidgets())
        return std::nullopt;
    QInputDialog dialog(owner_);
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setWindowTitle(ProgramText(request.title));
    dialog.setLabelText(ProgramText(request.prompt));
    // For example, asking for 20 decimals shows 15.
    dialog.setDoubleDecimals(std::clamp(request.decimals, 0, 15));
    dialog.setDoubleRange(request.minimum, request.maximum);
    dialog.setDoubleValue(request.initial);
    if (request.at)
        dialog.move(request.at->x, request.at->y);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.doubleValue();
}

std::optional<ColorRef> QtDesktop::ChooseColor(const ColorRequest& request) {
    if (!HaveWidgets())
        return std::nullopt;
    // With no colour given, the dialog starts at black.
    const ColorRef start = request.initial == kNoColor ? 0 : request.initial;
    const QColor chosen = QColorDialog::getColor(
        QColor(ColorRefRed(start), ColorRefGreen(start), ColorRefBlue(start)), owner_,
        ProgramText(request.title));
    // getColor gives an invalid colour when the user cancels.
    if (!chosen.isValid())
        return std::nullopt;
    return MakeColorRef(chosen.red(), chosen.green(), chosen.blue());
}

int QtDesktop::ShowPopupMenu(const Menu& menu, const MenuAnchor& anchor) {
    if (!HaveWidgets() || !menu.HasCommands())
        return 0;
    QMenu popup(owner_);
    FillMenu(&popup, menu.entries);
    QPoint at = anchor.at ? QPoint(anchor.at->x, anchor.at->y) : QCursor::pos();
    if (anchor.centred)
        at.rx() -= popup.sizeHint().width() / 2;
    const QAction* chosen = popup.exec(at);
    if (!chosen)
        return 0;
    const int id = chosen->data().toInt();
    // The chosen id is checked against the menu again, so the caller gets only an id it can act
    // on, or 0.
    return menu.CanChoose(id) ? id : 0;
}

void QtDesktop::SetCursor(CursorShape shape) {
    if (!qGuiApp)
        return;
    const QCursor cursor(QtCursor(shape));
    // The wait cursor must show wherever the pointer is while the program is
    // busy, so it is application-wide; the others belong to the owner window.
    if (shape == CursorShape::Wait || !owner_) {
        // Arrow reaches this branch only when there is no owner; it removes the application-wide
        // cursor.
        if (shape == CursorShape::Arrow) {
            if (override_cursor_)
                QGuiApplication::restoreOverrideCursor();
            override_cursor_ = false;
            return;
        }
        if (override_cursor_) {
            // Changing the cursor instead of setting it again keeps a single entry on Qt's
            // override stack, so one restore clears it.
            QGuiApplication::changeOverrideCursor(cursor);
        } else {
            QGuiApplication::setOverrideCursor(cursor);
            override_cursor_ = true;
        }
        return;
    }
    // Any other cursor with an owner first removes a pending wait cursor, so Wait followed by
    // Arrow leaves the owner with an arrow.
    if (override_cursor_) {
        QGuiApplication::restoreOverrideCursor();
        override_cursor_ = false;
    }
    owner_->setCursor(cursor);
}

bool QtDesktop::SetClipboardPicture(const ClipboardPicture& picture) {
    // The pixel count must equal width times height. For example, a 3 by 2 picture needs exactly 6
    // pixels.
    if (!qGuiApp || picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height)
        return false;
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    // Rows are copied one at a time through scanLine, width * 4 bytes each, following QImage's own
    // row layout.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y),
                    picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                    static_cast<std::size_t>(picture.width) * 4);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setImage(image);
    return true;
}

bool QtDesktop::OpenExternally(const std::string& target) {
    if (!qGuiApp || target.empty())
        return false;
    const QUrl url = ShellOpenUrl(target);
    // An invalid URL is refused before the system is asked to open it.
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace vellum
