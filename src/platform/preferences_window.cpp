/*
 * Shows a host's preference tree in a Qt dialog: lists as a tree on the left, and the chosen
 * list's entries, one editor each, in a table on the right. The dialog works on its own copy of
 * the host's tree (tree_items_), where each item is addressed by a path of child indices stored in
 * item data as an "i/j/k" string. Editors change that copy in place and pass each change to the
 * host's Changed. When a host action reports a change, Rebuild fetches the tree again and restores
 * the shown list. Hosts that also implement PreferencesNesting can have a list hung under another
 * list of its level.
 */
#include "platform/preferences_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStringList>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

#include "platform/preferences_nesting.h"
#include "platform/qt_desktop.h"
#include "platform/qt_text.h"

namespace vellum {

namespace {

// This role holds a PathKey string, mapping tree nodes and table labels back to items in
// tree_items_.
constexpr int kPathRole = Qt::UserRole + 1;

// The look of the program: a quiet dark ground, light text, one accent.
constexpr char kStyle[] = R"(
QDialog, QWidget#page { background: #2b2d31; color: #dadce0; font-size: 10pt; }
QTreeWidget, QTableWidget { background: #1e1f22; color: #dadce0; border: 1px solid #3a3d43;
    alternate-background-color: #232428; gridline-color: #2b2d31;
    selection-background-color: #3b5a8f; selection-color: #ffffff; }
QTreeWidget::item { padding: 3px 2px; }
QHeaderView::section { background: #2b2d31; color: #a9adb4; border: none;
    border-bottom: 1px solid #3a3d43; padding: 4px 8px; }
QLineEdit, QSpinBox, QDoubleSpinBox { background: #1e1f22; color: #dadce0;
    border: 1px solid #3a3d43; border-radius: 3px; padding: 2px 4px; }
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus { border-color: #4c8bf5; }
QPushButton, QToolButton { background: #383a40; color: #dadce0; border: 1px solid #44474e;
    border-radius: 3px; padding: 4px 12px; }
QPushButton:hover, QToolButton:hover { background: #41444b; }
QPushButton:default { background: #4c8bf5; border-color: #4c8bf5; color: #ffffff; }
QCheckBox { color: #dadce0; }
QScrollBar:vertical { background: #1e1f22; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #44474e; border-radius: 4px; min-height: 24px; }
QScrollBar:horizontal { background: #1e1f22; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: #44474e; border-radius: 4px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QLabel#hint { color: #8a8f98; }
QSplitter::handle { background: #2b2d31; }
)";

// Joins the child indices with "/": {2, 0, 5} gives "2/0/5", and the empty path gives "".
QString PathKey(const PreferencePath& path) {
    QStringList parts;
    for (int i : path)
        parts << QString::number(i);
    return parts.join('/');
}

// Reverses PathKey. An empty key gives the empty path rather than {0}; without this check, split
// would give one empty part, and toInt reads that as 0.
PreferencePath PathOf(const QString& key) {
    PreferencePath path;
    if (key.isEmpty())
        return path;
    for (const QString& part : key.split('/'))
        path.push_back(part.toInt());
    return path;
}

// Takes only the red, green and blue parts of the ColorRef.
QColor QtColor(int64_t colorref) {
    const auto c = static_cast<ColorRef>(colorref);
    return QColor(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c));
}

class PreferencesDialog : public QDialog {
public:
    PreferencesDialog(PreferencesHost& host, QtDesktop& desktop, QWidget* owner)
        : QDialog(owner), host_(host), desktop_(desktop) {
        setWindowTitle(ProgramText(host.Title()));
        // The check boxes are drawn by the style from the palette, with their
        // check mark; the rest follows the style sheet.
        QPalette colours = palette();
        colours.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
        colours.setColor(QPalette::Text, QColor(0xda, 0xdc, 0xe0));
        colours.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x31));
        colours.setColor(QPalette::WindowText, QColor(0xda, 0xdc, 0xe0));
        colours.setColor(QPalette::Button, QColor(0x38, 0x3a, 0x40));
        colours.setColor(QPalette::ButtonText, QColor(0xda, 0xdc, 0xe0));
        colours.setColor(QPalette::Highlight, QColor(0x4c, 0x8b, 0xf5));
        colours.setColor(QPalette::HighlightedText, Qt::white);
        setPalette(colours);
        setStyleSheet(kStyle);
        resize(1040, 660);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(8);
        auto* splitter = new QSplitter(Qt::Horizontal, this);
        tree_ = new QTreeWidget(splitter);
        tree_->setHeaderHidden(true);
        tree_->setUniformRowHeights(true);
        table_ = new QTableWidget(splitter);
        table_->setColumnCount(2);
        table_->setHorizontalHeaderLabels({Word(kPreferencesSetting), Word(kPreferencesValue)});
        table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
        table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        // The filter refits the label column each time the table is resized; see eventFilter.
        table_->installEventFilter(this);
        table_->verticalHeader()->setVisible(false);
        table_->verticalHeader()->setDefaultSectionSize(30);
        table_->setSelectionBehavior(QAbstractItemView::SelectRows);
        table_->setSelectionMode(QAbstractItemView::SingleSelection);
        // No cell is edited in place. Values change through the cell widgets that ShowList
        // installs.
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->setAlternatingRowColors(true);
        splitter->addWidget(tree_);
        splitter->addWidget(table_);
        splitter->setStretchFactor(0, 2);
        splitter->setStretchFactor(1, 3);
        splitter->setSizes({360, 680});
        layout->addWidget(splitter, 1);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // Each host action runs on the entry selected in the table, or on the shown list when no
        // row is selected.
        for (int action : {kPreferencesLoadSkin, kPreferencesSaveSkinAs,
                           kPreferencesChangePicture, kPreferencesSaveImage}) {
            auto* button = new QPushButton(ProgramText(host.Caption(action)), this);
            // Only OK is the default button, so Enter in an editor goes to OK and not to a focused
            // action button.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, action] { RunAction(action, Selected()); });
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        auto* close = new QPushButton(Word(kPreferencesClose), this);
        close->setAutoDefault(false);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        auto* ok = new QPushButton(Word(kPreferencesOk), this);
        ok->setDefault(true);
        // OK tells the host to keep the changes before closing. Close only rejects, so the host
        // gets no Accept.
        connect(ok, &QPushButton::clicked, this, [this] {
            host_.Accept();
            accept();
        });
        buttons->addWidget(close);
        buttons->addWidget(ok);
        layout->addLayout(buttons);

        // A list among the entries opens on a double click.
        connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
            // Column 0 holds the row's path. Only lists have tree nodes, so double-clicking an
            // entry that is not a list finds no match and does nothing.
            const QTableWidgetItem* label = table_->item(row, 0);
            if (!label)
                return;
            const QString key = label->data(kPathRole).toString();
            for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
                if ((*it)->data(0, kPathRole).toString() == key) {
                    tree_->setCurrentItem(*it);
                    return;
                }
            }
        });
        // Changing the current node, including by the double-click above, refills the table with
        // that node's list.
        connect(tree_, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                    if (current)
                        ShowList(PathOf(current->data(0, kPathRole).toString()));
                });
        // current_list_ is still empty here, so Rebuild selects the first top-level list.
        Rebuild();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == table_ && event->type() == QEvent::Resize)
            FitLabelColumn();
        return QDialog::eventFilter(watched, event);
    }

private:
    // Labels are shown whole where the table has room; a long one (a text of
    // the Skinnable Text list is its own label) is cut and has a tool tip.
    void FitLabelColumn() {
        // Fits the column to its contents plus 16 px, capped at 11/20 of the viewport but never
        // below 220 px. An 800 px viewport gives a cap of 440 px; a 300 px one gives 220 px.
        table_->resizeColumnToContents(0);
        table_->setColumnWidth(0, table_->columnWidth(0) + 16);
        const int most = std::max(220, table_->viewport()->width() * 11 / 20);
        if (table_->columnWidth(0) > most)
            table_->setColumnWidth(0, most);
    }

    void Rebuild() {
        // The shown list is remembered by its key, so it can be found again among the new nodes.
        const QString keep = current_list_.empty() ? QString() : PathKey(current_list_);
        tree_items_ = host_.Tree();
        tree_->clear();
        AddLists(nullptr, tree_items_, {});
        QTreeWidgetItem* select = nullptr;
        // Searches every node, at any depth, for the remembered key.
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            if ((*it)->data(0, kPathRole).toString() == keep)
                select = *it;
        // When the key is no longer found, and at the first build, the first top-level node is
        // used. With no lists at all, nothing is selected or shown.
        if (!select)
            select = tree_->topLevelItem(0);
        if (select) {
            tree_->setCurrentItem(select);
            // Expands the ancestors so the selected node is visible.
            for (QTreeWidgetItem* up = select->parent(); up; up = up->parent())
                up->setExpanded(true);
            select->setExpanded(true);
            ShowList(PathOf(select->data(0, kPathRole).toString()));
        }
    }

    // Lists become branches; a list that belongs under an earlier one of
    // its level (a skin element under its parent) hangs below that one.
    void AddLists(QTreeWidgetItem* parent, const std::vector<PreferenceItem>& items,
                  const PreferencePath& at) {
        // Holds the ids of the lists already placed at this level. Only an earlier list can take a
        // later one under it, because a later id is not in the map yet.
        std::map<int, QTreeWidgetItem*> by_id;
        for (size_t i = 0; i < items.size(); ++i) {
            const PreferenceItem& item = items[i];
            if (item.kind != PreferenceItem::Kind::List)
                continue;
            // The path keeps the item's index in the host's list, wherever the node is hung in the
            // tree.
            PreferencePath path = at;
            path.push_back(static_cast<int>(i));
            QTreeWidgetItem* holder = parent;
            const int under = ListUnder(item.id);
            // A list whose parent id is 0, or not placed yet at this level, stays at this level.
            if (auto above = by_id.find(under); under != 0 && above != by_id.end())
                holder = above->second;
            // At the top call the holder is null, and the node becomes a top-level node.
            auto* node = holder ? new QTreeWidgetItem(holder) : new QTreeWidgetItem(tree_);
            node->setText(0, ProgramText(item.label));
            node->setToolTip(0, ProgramText(item.label));
            node->setData(0, kPathRole, PathKey(path));
            // For a duplicate id, emplace keeps the first node.
            by_id.emplace(item.id, node);
            // Recurses with this node as the parent, so the list's own child lists appear below
            // it.
            AddLists(node, item.children, path);
        }
    }

    // The entries of a list, then the lists nested under it in the tree.
    void ShowList(const PreferencePath& path) {
        // Stored for Rebuild and Selected.
        current_list_ = path;
        table_->clearContents();
        const PreferenceItem* list = FindPreference(tree_items_, path);
        std::vector<std::pair<PreferencePath, const PreferenceItem*>> entries;
        // The root (an empty path) shows no rows, and neither does a path that no longer resolves.
        if (list && !path.empty()) {
            for (size_t i = 0; i < list->children.size(); ++i) {
                PreferencePath entry = path;
                entry.push_back(static_cast<int>(i));
                entries.emplace_back(std::move(entry), &list->children[i]);
            }
            // The level that holds the shown list: its parent's children, or the top level when
            // the list has no parent.
            const PreferencePath up(path.begin(), path.end() - 1);
            const PreferenceItem* holder = up.empty() ? nullptr : FindPreference(tree_items_, up);
            const std::vector<PreferenceItem>& level = holder ? holder->children : tree_items_;
            // Adds the sibling lists hung under this one, with their real paths, so they open by
            // double-click like the list's own child lists. For example, for a list with id 7, a
            // sibling at index 4 whose ListUnder is 7 gets the path up plus 4.
            for (size_t i = 0; i < level.size(); ++i) {
                const int under = ListUnder(level[i].id);
                if (level[i].kind != PreferenceItem::Kind::List || under == 0 ||
                    under != list->id)
                    continue;
                PreferencePath entry = up;
                entry.push_back(static_cast<int>(i));
                entries.emplace_back(std::move(entry), &level[i]);
            }
        }
        const int rows = static_cast<int>(entries.size());
        table_->setRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            const PreferencePath& entry = entries[static_cast<size_t>(row)].first;
            const PreferenceItem& item = *entries[static_cast<size_t>(row)].second;
            auto* label = new QTableWidgetItem(ProgramText(item.label));
            // The label carries the row's path for the double-click handler and for Selected.
            label->setData(kPathRole, PathKey(entry));
            // The tool tip adds the id, e.g. "Border (#12)".
            label->setToolTip(ProgramText(item.label) + QStringLiteral(" (#%1)").arg(item.id));
            table_->setItem(row, 0, label);
            table_->setCellWidget(row, 1, Editor(entry, item));
        }
        FitLabelColumn();
    }

    // Builds the cell widget for one entry according to its kind. Each edit goes through changed:
    // it looks up the entry by path in tree_items_ when the edit happens, applies it, and passes
    // the updated item to the host's Changed. An edit whose path no longer resolves is dropped.
    QWidget* Editor(const PreferencePath& path, const PreferenceItem& item) {
        auto changed = [this, path](auto&& set) {
            PreferenceItem* target = Mutable(path);
            if (!target)
                return;
            set(*target);
            host_.Changed(path, *target);
        };
        switch (item.kind) {
        case PreferenceItem::Kind::Bool: {
            auto* box = new QCheckBox;
            // The style draws the box's outline a shade darker than the
            // window colour: light enough to be seen on the dark ground.
            QPalette colours = palette();
            colours.setColor(QPalette::Window, QColor(0x9a, 0xa0, 0xa8));
            box->setPalette(colours);
            // Any nonzero number shows as checked.
            box->setChecked(item.number != 0);
            connect(box, &QCheckBox::toggled, this, [changed](bool on) {
                changed([on](PreferenceItem& i) { i.number = on ? 1 : 0; });
            });
            return Padded(box);
        }
        case PreferenceItem::Kind::Integer: {
            auto* spin = new QSpinBox;
            // Takes the full int range; the spin box's default of 0 to 99 would clamp stored
            // values. The stored number is narrowed to int when shown.
            spin->setRange(INT_MIN, INT_MAX);
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
            spin->setValue(static_cast<int>(item.number));
            // valueChanged fires on each keystroke that changes the value, so the host hears every
            // step.
            connect(spin, &QSpinBox::valueChanged, this, [changed](int v) {
                changed([v](PreferenceItem& i) { i.number = v; });
            });
            return Padded(spin);
        }
        case PreferenceItem::Kind::Double: {
            auto* spin = new QDoubleSpinBox;
            // Values outside ±1e9 are clamped when shown, and three decimals are kept.
            spin->setRange(-1e9, 1e9);
            spin->setDecimals(3);
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
            spin->setValue(item.real);
            connect(spin, &QDoubleSpinBox::valueChanged, this, [changed](double v) {
                changed([v](PreferenceItem& i) { i.real = v; });
            });
            return Padded(spin);
        }
        case PreferenceItem::Kind::Text: {
            auto* edit = new QLineEdit(ProgramText(item.text));
            // editingFinished fires on Enter or on losing focus, so the host hears one change per
            // edit and not one per keystroke.
            connect(edit, &QLineEdit::editingFinished, this, [changed, edit] {
                const std::string text = edit->text().toStdString();
                changed([text](PreferenceItem& i) { i.text = text; });
            });
            return Padded(edit);
        }
        case PreferenceItem::Kind::ImageFile: {
            auto* edit = new QLineEdit(ProgramText(item.text));
            // With no text, the placeholder shows the item's filter.
            edit->setPlaceholderText(ProgramText(item.filter));
            connect(edit, &QLineEdit::editingFinished, this, [changed, edit] {
                const std::string text = edit->text().toStdString();
                changed([text](PreferenceItem& i) { i.text = text; });
            });
            auto* browse = new QToolButton;
            browse->setText(QStringLiteral("…"));
            browse->setToolTip(ProgramText(host_.Caption(kPreferencesChangePicture)));
            // Runs the change-picture action on this entry; when the host reports a change, the
            // dialog rebuilds.
            connect(browse, &QToolButton::clicked, this,
                    [this, path] { RunAction(kPreferencesChangePicture, path); });
            return Padded(edit, browse);
        }
        case PreferenceItem::Kind::Color: {
            auto* swatch = new QPushButton;
            swatch->setAutoDefault(false);
            PaintSwatch(swatch, item.number);
            // Starts the colour choice from the number currently stored. A cancelled choice
            // changes nothing.
            connect(swatch, &QPushButton::clicked, this, [this, path, swatch] {
                PreferenceItem* target = Mutable(path);
                if (!target)
                    return;
                ColorRequest request;
                request.title = target->label;
                request.initial = static_cast<ColorRef>(target->number);
                if (std::optional<ColorRef> chosen = desktop_.ChooseColor(request)) {
                    target->number = *chosen;
                    host_.Changed(path, *target);
                    PaintSwatch(swatch, *chosen);
                }
            });
            auto* none = new QToolButton;
            none->setText(QStringLiteral("×"));
            none->setToolTip(Word(kPreferencesRemoveColor));
            connect(none, &QToolButton::clicked, this, [this, path, swatch] {
                PreferenceItem* target = Mutable(path);
                if (!target)
                    return;
                // kNoColor marks an entry without a colour; PaintSwatch shows a word for it
                // instead of a colour.
                target->number = kNoColor;
                host_.Changed(path, *target);
                PaintSwatch(swatch, kNoColor);
            });
            return Padded(swatch, none);
        }
        case PreferenceItem::Kind::List: {
            // Shows the list's child count, e.g. "3 " followed by the host's word. The list opens
            // by double-click.
            auto* open = new QLabel(QStringLiteral("%1 %2").arg(item.children.size()).arg(
                Word(kPreferencesOpenList)));
            open->setObjectName("hint");
            return Padded(open);
        }
        }
        // Gives an empty cell for a kind not handled above.
        return new QWidget;
    }

    void PaintSwatch(QPushButton* swatch, int64_t color) {
        if (color == kNoColor) {
            swatch->setText(Word(kPreferencesNoColor));
            // An empty sheet lets the dialog's style apply to the button again.
            swatch->setStyleSheet({});
            return;
        }
        const QColor c = QtColor(color);
        // The hex name, e.g. "#FF8000".
        swatch->setText(c.name().toUpper());
        // Dark text goes on colours with HSL lightness above 140 of 255, white text on the rest.
        // #FF8000 has lightness (255 + 0) / 2 = 127, so its text is white.
        const QString ink = c.lightness() > 140 ? "#1e1f22" : "#ffffff";
        swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                  .arg(c.name(), ink));
    }

    // The first widget stretches and the second keeps its natural size. The name "page" gives the
    // wrapper kStyle's dialog background.
    static QWidget* Padded(QWidget* a, QWidget* b = nullptr) {
        auto* page = new QWidget;
        page->setObjectName("page");
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(4, 1, 4, 1);
        row->setSpacing(4);
        row->addWidget(a, 1);
        if (b)
            row->addWidget(b);
        return page;
    }

    QString Word(int id) const { return ProgramText(host_.Caption(id)); }
    // Hosts without nesting keep every list at its own level.
    int ListUnder(int list_id) const { return nesting_ ? nesting_->ListUnder(list_id) : 0; }

    // tree_items_ belongs to the dialog and is not const, so removing the const from
    // FindPreference's answer is allowed. Gives null when the path no longer resolves.
    PreferenceItem* Mutable(const PreferencePath& path) {
        return const_cast<PreferenceItem*>(FindPreference(tree_items_, path));
    }

    // The entry chosen in the table, else the list chosen in the tree.
    PreferencePath Selected() const {
        // A row with a label counts as selected; otherwise the shown list is used.
        const int row = table_->currentRow();
        if (row >= 0 && table_->item(row, 0))
            return PathOf(table_->item(row, 0)->data(kPathRole).toString());
        return current_list_;
    }

    // Rebuilds only when the host reports that the action changed the tree.
    void RunAction(int action, const PreferencePath& selected) {
        if (host_.Action(action, selected))
            Rebuild();
    }

    PreferencesHost& host_;
    // Initialised from host_, which is declared earlier and so is already bound. Null when the
    // host does not implement PreferencesNesting.
    const PreferencesNesting* nesting_ = dynamic_cast<const PreferencesNesting*>(&host_);
    QtDesktop& desktop_;
    QTreeWidget* tree_ = nullptr;
    QTableWidget* table_ = nullptr;
    // The dialog's own copy of the host's tree. Every path in the tree nodes, the table labels and
    // the editors indexes into it.
    std::vector<PreferenceItem> tree_items_;
    PreferencePath current_list_;
};

} // namespace

// Returns the dialog unshown; the caller owns it.
std::unique_ptr<QDialog> CreatePreferencesWindow(PreferencesHost& host, QtDesktop& desktop,
                                                 QWidget* owner) {
    return std::make_unique<PreferencesDialog>(host, desktop, owner);
}

bool QtDesktop::ShowPreferences(PreferencesHost& host) {
    // Widgets need a QApplication. With only a core application, or none, the call returns false
    // without showing anything.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    std::unique_ptr<QDialog> window = CreatePreferencesWindow(host, *this, owner());
    // exec is modal. The result is true only when OK closed the dialog.
    return window->exec() == QDialog::Accepted;
}

} // namespace vellum
