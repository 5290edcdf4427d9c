/*
 * A Qt main window that turns Qt's events into numbered window messages and passes them to one
 * WindowHandler through Deliver; the handler's answer decides the result. Impl is the QMainWindow
 * that holds all state, while Client is the widget below the menu bar; it turns pointer, key,
 * drop, resize and paint events into messages and shows the back-buffer Surface that the program
 * draws into. Menus are rebuilt from MenuBarItem lists, and each choice asks the handler, through
 * CommandEnabled, whether the command may run. Timers map program ids to Qt ids. Tasks from any
 * thread go into a locked queue and run one by one on the window's thread.
 */
#include "platform/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimerEvent>
#include <QUrl>
#include <QWidget>

#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/paths.h"

namespace vellum {

namespace {

// Only the left and right buttons and Shift and Control become flag bits; the middle button and
// Alt are not reported.
WParam PointerFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WParam w = 0;
    if (buttons & Qt::LeftButton)
        w |= kMkLButton;
    if (buttons & Qt::RightButton)
        w |= kMkRButton;
    if (modifiers & Qt::ShiftModifier)
        w |= kMkShift;
    if (modifiers & Qt::ControlModifier)
        w |= kMkControl;
    return w;
}

// "&3 film.vpr  (~/projects/)": the number is the entry's key in the menu.
QString RecentEntryText(int index, const std::string& path) {
    // Index 0 with "/home/u/projects/film.vpr" and home "/home/u" gives "&1 film.vpr
    // (~/projects/)". Index 9 gets "1&0 ", so its key is 0, and any later index gets the same
    // prefix. Each "&" in the name or folder is doubled so that Qt does not take it as a key mark.
    QString file = QString::fromStdString(path);
    const int slash = file.lastIndexOf('/');
    QString name = slash < 0 ? file : file.mid(slash + 1);
    QString folder = slash < 0 ? QString() : file.left(slash + 1);
    const QString home = QDir::homePath();
    // A home of "/" is skipped, since otherwise every absolute path would start with "~".
    if (!home.isEmpty() && home != "/" && folder.startsWith(home + "/"))
        folder = "~" + folder.mid(home.size());
    name.replace('&', "&&");
    folder.replace('&', "&&");
    QString text = index < 9 ? QString("&%1 ").arg(index + 1) : QString("1&0 ");
    text += name;
    if (!folder.isEmpty())
        text += "  (" + folder + ")";
    return text;
}

} // namespace

class MainWindow::Impl : public QMainWindow {
public:
    class Client;

    explicit Impl(MainWindow* owner);

    // A missing handler, or one that leaves handled false, gives 0 whatever it returned.
    intptr_t Deliver(uint32_t message, WParam wparam, intptr_t lparam) {
        bool handled = false;
        intptr_t result = 0;
        if (handler_)
            result = handler_->WindowProc(owner_, message, wparam, lparam, &handled);
        return handled ? result : 0;
    }

    // Runs once. Timers are stopped before kMsgDestroy so the handler gets no timer message after
    // it. The window is hidden, not deleted.
    void Destroy() {
        if (destroyed_)
            return;
        destroyed_ = true;
        for (auto& [id, qt_id] : timers_)
            QObject::killTimer(qt_id);
        timers_.clear();
        Deliver(kMsgDestroy, 0, 0);
        hide();
    }

    Surface& BackBuffer();

    // The handler is asked at the moment of the choice, for menu clicks and shortcuts alike; after
    // Destroy, nothing is delivered. index goes out as lparam: a position in the recent list, or
    // 0.
    void Choose(int command, intptr_t index) {
        if (destroyed_)
            return;
        if (handler_ && !handler_->CommandEnabled(command))
            return;
        Deliver(kMsgCommand, static_cast<WParam>(command), index);
    }

    // Rebuilds the whole bar. Items are grouped by their menu name; menus appear in the order
    // their names first occur, and entries in the order given.
    void SetMenuBar(const std::vector<MenuBarItem>& items) {
        menuBar()->clear();
        actions_.clear();
        titles_.clear();
        recent_menu_ = nullptr;
        std::map<std::string, QMenu*> menus;
        QString keys; // the Alt keys the titles took so far
        for (const MenuBarItem& item : items) {
            // The reference into the map creates a null entry the first time a name is seen, and
            // the new menu is stored through it.
            QMenu*& menu = menus[item.menu];
            if (!menu) {
                menu = menuBar()->addMenu(WithMnemonic(QString::fromStdString(item.menu), &keys));
                titles_.push_back({item.menu, menu->menuAction()});
                QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { Refresh(menu); });
                // Closed menus keep every entry enabled, so a shortcut is
                // never refused on an old answer; a choice is asked again.
                QObject::connect(menu, &QMenu::aboutToHide, this, [menu] {
                    for (QAction* action : menu->actions())
                        if (!action->menu())
                            action->setEnabled(true);
                });
            }
            if (item.recent_list) {
                // Only the last item marked recent_list keeps the recent submenu and its command.
                recent_menu_ = menu->addMenu(Escaped(item.caption));
                recent_command_ = item.command;
                FillRecentMenu();
                continue;
            }
            // Command 0 marks a separator.
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(Escaped(item.caption));
            if (!item.shortcut.empty())
                action->setShortcut(QKeySequence::fromString(QString::fromStdString(item.shortcut),
                                                             QKeySequence::PortableText));
            // Refresh reads the command back from the action's data; separators keep data 0 and
            // are left alone.
            action->setData(item.command);
            const int command = item.command;
            QObject::connect(action, &QAction::triggered, this, [this, command] { Choose(command, 0); });
            // When two items share a command, the later one's entry is the one that MenuShortcut
            // and the trigger calls reach.
            actions_[command] = action;
        }
    }

    void Refresh(QMenu* menu) {
        for (QAction* action : menu->actions()) {
            // The non-null check matters: plain entries have no submenu, so with no recent menu
            // their null menu() would compare equal to it.
            if (action->menu() == recent_menu_ && recent_menu_) {
                action->setEnabled(!recent_paths_.empty() &&
                                   (!handler_ || handler_->CommandEnabled(recent_command_)));
                continue;
            }
            const int command = action->data().toInt();
            if (command != 0 && handler_)
                action->setEnabled(handler_->CommandEnabled(command));
        }
    }

    void FillRecentMenu() {
        if (!recent_menu_)
            return;
        recent_menu_->clear();
        for (size_t i = 0; i < recent_paths_.size(); ++i) {
            // Every entry sends the same command, with its position in the list as the index.
            QAction* action = recent_menu_->addAction(RecentEntryText(static_cast<int>(i),
                                                                      recent_paths_[i]));
            action->setToolTip(QString::fromStdString(recent_paths_[i]));
            const int command = recent_command_;
            const intptr_t index = static_cast<intptr_t>(i);
            QObject::connect(action, &QAction::triggered, this,
                             [this, command, index] { Choose(command, index); });
        }
        // An empty list greys out the submenu itself.
        recent_menu_->menuAction()->setEnabled(!recent_paths_.empty());
    }

    // A caption shows its "&" as such, not as the mark of a key.
    static QString Escaped(const std::string& caption) {
        return QString::fromStdString(caption).replace('&', "&&");
    }
    // Alt and the first letter of the title not taken by an earlier one
    // opens its menu.
    static QString WithMnemonic(const QString& title, QString* taken) {
        QString text = title;
        text.replace('&', "&&");
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i].toLower();
            if (!c.isLetterOrNumber() || taken->contains(c))
                continue;
            taken->append(c);
            text.insert(i, '&');
            break;
        }
        return text;
    }

    MainWindow* owner_;
    Client* client_ = nullptr;
    // Kept so that MenuTitles and PopUpMenu can find menus by their names as given, before
    // mnemonics were added.
    std::vector<std::pair<std::string, QAction*>> titles_; // as given, in bar order
    WindowHandler* handler_ = nullptr;
    std::unique_ptr<Surface> back_;
    std::map<int, int> timers_; // program id -> Qt timer id
    // Tasks posted from any thread, in order. They pass through a mutex of
    // our own rather than only through Qt's event queue, whose locking the
    // thread sanitizer cannot see: what a task captured on another thread is
    // then visibly handed over.
    std::mutex tasks_lock_;
    // Filled by PostTask on any thread and drained on the window's thread, always under
    // tasks_lock_.
    std::deque<std::function<void()>> tasks_;
    std::map<int, QAction*> actions_; // command -> its entry
    QMenu* recent_menu_ = nullptr;
    int recent_command_ = 0;
    std::vector<std::string> recent_paths_;
    // Set only by Destroy; after it, choices are ignored and a close does not ask the handler.
    bool destroyed_ = false;

protected:
    void changeEvent(QEvent* e) override;
    // A Qt timer that is not in the map, which can happen after KillTimer, produces no message.
    void timerEvent(QTimerEvent* e) override {
        for (auto& [id, qt_id] : timers_) {
            if (qt_id == e->timerId()) {
                Deliver(kMsgTimer, static_cast<WParam>(id), 0);
                return;
            }
        }
    }
    void closeEvent(QCloseEvent* e) override {
        // The handler can refuse a close through MayClose; once the window is destroyed, closing
        // goes through without asking.
        if (!destroyed_ && handler_ && !handler_->MayClose()) {
            e->ignore();
            return;
        }
        Destroy();
        e->accept();
    }
};

// The client area: everything below the menu bar. Its events are the window's
// messages, in its own coordinates.
class MainWindow::Impl::Client : public QWidget {
public:
    explicit Client(Impl* window) : QWidget(window), window_(window) {
        // Both attributes hold because paintEvent covers the whole area, with the back buffer or
        // with black.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // Tracking delivers moves with no button held; StrongFocus lets the widget receive keys;
        // drops stay off until SetAcceptDrops turns them on.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(false);
    }

    void DeliverPointer(uint32_t message, QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        // lparam carries the point packed in client coordinates, and wparam the button and
        // modifier flags.
        window_->Deliver(message, PointerFlags(e->buttons(), e->modifiers()),
                         PackPoint(p.x(), p.y()));
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override { DeliverPointer(kMsgMouseMove, e); }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            DeliverPointer(kMsgLButtonDown, e);
        else if (e->button() == Qt::RightButton)
            DeliverPointer(kMsgRButtonDown, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            DeliverPointer(kMsgLButtonUp, e);
        else if (e->button() == Qt::RightButton)
            DeliverPointer(kMsgRButtonUp, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            DeliverPointer(kMsgLButtonDblClk, e);
        else if (e->button() == Qt::RightButton)
            DeliverPointer(kMsgRButtonDown, e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // A press only records the key; key messages go to the handler on release.
        pressed_.insert(e->key());
        QWidget::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        // Auto-repeat releases are skipped, so each physical press yields at most one kMsgKeyUp.
        if (e->isAutoRepeat())
            return;
        // A press that a menu shortcut took never came here: its release is
        // the shortcut's too, and must not act a second time.
        if (pressed_.erase(e->key()) == 0)
            return;
        // Keys without a virtual code send nothing. lparam is the cursor position at the time of
        // the release, read through CursorPos.
        const int vk = VirtualKeyFromQtKey(e->key());
        if (!vk)
            return;
        int x = 0, y = 0;
        window_->owner_->CursorPos(&x, &y);
        window_->Deliver(kMsgKeyUp, static_cast<WParam>(vk), PackPoint(x, y));
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        // files lives on the stack and wparam points to it, so the handler must copy the paths
        // during the call. Non-local URLs are dropped, and a drop with no local file is not
        // accepted.
        DroppedFiles files;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile())
                files.paths.push_back(url.toLocalFile().toStdString());
        if (files.paths.empty())
            return;
        e->acceptProposedAction();
        // Where the files were let go, not where the pointer is by the time
        // the message is handled.
        const QPoint p = e->position().toPoint();
        window_->Deliver(kMsgDropFiles, reinterpret_cast<WParam>(&files), PackPoint(p.x(), p.y()));
    }
    void resizeEvent(QResizeEvent*) override {
        // kSizeMinimized when the window is minimised; otherwise 0 with the new client size.
        const WParam kind = window_->isMinimized() ? kSizeMinimized : 0;
        window_->Deliver(kMsgSize, kind, PackPoint(width(), height()));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const std::unique_ptr<Surface>& back = window_->back_;
        if (!back) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        // The QImage below wraps the locked pixels without copying them, so the lock must outlive
        // drawImage; it is held until the function returns.
        SurfaceLock lock(*back);
        if (!lock) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        // pitch counts 32-bit pixels, so the bytes per line are pitch * 4. The image is drawn at
        // the top-left, unscaled.
        const QImage image(reinterpret_cast<const uchar*>(lock.pixels()), back->width(),
                           back->height(), back->pitch() * 4, QImage::Format_RGB32);
        painter.drawImage(0, 0, image);
    }

private:
    Impl* window_;
    std::set<int> pressed_; // keys pressed while the client had the focus
};

// The menu bar and its menus in the window's own dark look (the painted
// area's ground and text, the accent of the selection), whatever the
// desktop's theme; dialogs keep the desktop's.
constexpr char kMenuStyle[] = R"(
QMenuBar { background: #1E1F22; color: #DADCE0; border-bottom: 1px solid #3A3D44; }
QMenuBar::item { background: transparent; padding: 4px 10px; }
QMenuBar::item:selected, QMenuBar::item:pressed { background: #3B74D6; color: #FFFFFF; }
QMenu { background: #2B2D31; color: #DADCE0; border: 1px solid #3A3D44; padding: 4px 0px; }
QMenu::item { padding: 5px 28px 5px 24px; }
QMenu::item:selected { background: #3B74D6; color: #FFFFFF; }
QMenu::item:disabled { color: #70747C; }
QMenu::separator { height: 1px; background: #3A3D44; margin: 4px 8px; }
QMenu::right-arrow { width: 8px; height: 8px; }
)";

MainWindow::Impl::Impl(MainWindow* owner) : owner_(owner) {
    // The client widget is owned by the window as its Qt child.
    client_ = new Client(this);
    setCentralWidget(client_);
    menuBar()->setStyleSheet(kMenuStyle);
    // Until a placement is known the window fills the work area of the
    // primary screen, with or without a window manager to maximise it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
}

Surface& MainWindow::Impl::BackBuffer() {
    // Sizes are at least 1, so a zero-size client still gets a 1x1 surface. A size change replaces
    // the surface, and its old contents are lost.
    const int w = std::max(1, client_->width());
    const int h = std::max(1, client_->height());
    if (!back_ || back_->width() != w || back_->height() != h)
        back_ = Surface::Create(w, h);
    return *back_;
}

void MainWindow::Impl::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange) {
        // wparam holds the active state in its low word and a minimised flag in its high word; an
        // inactive minimised window gives kWaInactive | 0x10000.
        const WParam state = isActiveWindow() ? kWaActive : kWaInactive;
        const WParam minimised = isMinimized() ? 1 : 0;
        Deliver(kMsgActivate, state | (minimised << 16), 0);
    } else if (e->type() == QEvent::WindowStateChange) {
        const WParam kind = isMinimized() ? kSizeMinimized : 0;
        // Minimising and restoring send a size message as well, with the client's current size.
        Deliver(kMsgSize, kind, PackPoint(client_->width(), client_->height()));
    }
    QMainWindow::changeEvent(e);
}

std::unique_ptr<MainWindow> MainWindow::Create(const std::string& caption) {
    // Returns null when there is no QApplication. The MainWindow is built first with no Impl, so
    // that Impl can keep its owner pointer.
    if (!qApp)
        return nullptr;
    auto window = std::unique_ptr<MainWindow>(new MainWindow(nullptr));
    window->impl_ = std::make_unique<Impl>(window.get());
    window->SetCaption(caption);
    window->impl_->setWindowIcon(QIcon(QString::fromStdString(ProgramFolder() + "vellum.png")));
    // Visible from the start so that start-up progress can be seen.
    window->impl_->show();
    return window;
}

MainWindow::MainWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MainWindow::~MainWindow() = default;

void MainWindow::SetHandler(WindowHandler* handler) { impl_->handler_ = handler; }
WindowHandler* MainWindow::handler() const { return impl_->handler_; }

void MainWindow::SetCaption(const std::string& caption) {
    impl_->setWindowTitle(QString::fromStdString(caption));
}

std::string MainWindow::Caption() const { return impl_->windowTitle().toStdString(); }

void MainWindow::ShowMaximized() {
    impl_->showMaximized();
    impl_->activateWindow();
    impl_->client_->setFocus();
}

bool MainWindow::IsMinimized() const { return impl_->isMinimized(); }
void MainWindow::SetAcceptDrops(bool accept) { impl_->client_->setAcceptDrops(accept); }

// The wrapper first rebuilds the menus, then updates the layout.
void MainWindow::SetMenuBar(const std::vector<MenuBarItem>& items) {
    impl_->SetMenuBar(items);
    // The client area shrinks now, not at the next turn of the event loop.
    impl_->layout()->activate();
}

void MainWindow::SetRecentProjects(const std::vector<std::string>& paths) {
    // The list is stored even when no recent submenu exists yet; a later SetMenuBar fills the
    // submenu from it.
    impl_->recent_paths_ = paths;
    impl_->FillRecentMenu();
}

std::vector<std::string> MainWindow::MenuTitles() const {
    std::vector<std::string> titles;
    for (const auto& [title, action] : impl_->titles_)
        titles.push_back(title);
    return titles;
}

// Empty for an unknown command or an entry without a shortcut.
std::string MainWindow::MenuShortcut(int command) const {
    auto it = impl_->actions_.find(command);
    if (it == impl_->actions_.end())
        return {};
    return it->second->shortcut().toString(QKeySequence::PortableText).toStdString();
}

// The texts as shown, key marks and doubled "&" included.
std::vector<std::string> MainWindow::RecentMenuEntries() const {
    std::vector<std::string> entries;
    if (impl_->recent_menu_)
        for (QAction* action : impl_->recent_menu_->actions())
            entries.push_back(action->text().toStdString());
    return entries;
}

// Closed menus keep their entries enabled, so every menu on the bar is refreshed from the handler
// first; the command's entry then shows its real state. Unknown commands give false.
bool MainWindow::RefreshMenuCommand(int command) {
    auto it = impl_->actions_.find(command);
    if (it == impl_->actions_.end())
        return false;
    for (QAction* action : impl_->menuBar()->actions())
        if (QMenu* menu = action->menu())
            impl_->Refresh(menu);
    return it->second->isEnabled();
}

bool MainWindow::TriggerMenuCommand(int command) {
    auto it = impl_->actions_.find(command);
    if (it == impl_->actions_.end())
        return false;
    // trigger goes through Choose, which still asks CommandEnabled; true means only that the entry
    // exists.
    it->second->trigger();
    return true;
}

// The index is checked against the entries now in the submenu, not against the stored paths.
bool MainWindow::TriggerRecentProject(int index) {
    if (!impl_->recent_menu_ || index < 0 ||
        index >= static_cast<int>(impl_->recent_menu_->actions().size()))
        return false;
    impl_->recent_menu_->actions().at(index)->trigger();
    return true;
}

int MainWindow::MenuBarHeight() const {
    // What lies above the client area is the bar (none when the desktop
    // shows menus outside the window).
    impl_->layout()->activate();
    return impl_->client_->y();
}

// Titles are matched as they were given, before any mnemonic mark was added; false when none
// matches.
bool MainWindow::PopUpMenu(const std::string& title) {
    for (const auto& [given, action] : impl_->titles_) {
        if (given == title) {
            impl_->menuBar()->setActiveAction(action);
            return true;
        }
    }
    return false;
}

WindowPlacement MainWindow::Placement() const {
    WindowPlacement placement;
    placement.maximized = impl_->isMaximized();
    // A maximised window reports its normal geometry, the one that restoring returns to; if that
    // is empty, the current geometry is used.
    QRect normal = placement.maximized ? impl_->normalGeometry() : impl_->geometry();
    if (normal.isEmpty())
        normal = impl_->geometry();
    placement.normal = Rect{normal.left(), normal.top(), normal.left() + normal.width(),
                            normal.top() + normal.height()};
    return placement;
}

void MainWindow::Place(const WindowPlacement& placement) {
    // Out of any maximised state first, so the rectangle is the one it
    // goes back to.
    if (impl_->isMaximized() || impl_->isMinimized() || impl_->isFullScreen())
        impl_->showNormal();
    const Rect& r = placement.normal;
    // An empty rectangle keeps the current geometry and only sets the state.
    if (!r.empty())
        impl_->setGeometry(r.left, r.top, r.width(), r.height());
    if (placement.maximized)
        impl_->showMaximized();
    else
        impl_->show();
    impl_->activateWindow();
    impl_->client_->setFocus();
}

std::vector<Rect> MainWindow::ScreenAreas() const {
    std::vector<Rect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The work areas of all screens, with the primary one always first.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->availableGeometry();
        const Rect area{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        if (screen == primary)
            areas.insert(areas.begin(), area);
        else
            areas.push_back(area);
    }
    return areas;
}

Rect MainWindow::ClientRect() const {
    return Rect{0, 0, impl_->client_->width(), impl_->client_->height()};
}

void MainWindow::CursorPos(int* x, int* y) const {
    // Relative to the client area, so the point may lie outside it and have negative coordinates.
    const QPoint p = impl_->client_->mapFromGlobal(QCursor::pos());
    *x = SignExtend16(static_cast<uint32_t>(p.x()));
    *y = SignExtend16(static_cast<uint32_t>(p.y()));
}

Surface& MainWindow::BackBuffer() { return impl_->BackBuffer(); }

void MainWindow::Present() {
    QWidget* client = impl_->client_;
    // A repaint must run on the widget's thread: there it paints at once; from any other thread,
    // an update is queued to that thread.
    if (QThread::currentThread() == impl_->thread())
        client->repaint();
    else
        QMetaObject::invokeMethod(client, [client] { client->update(); }, Qt::QueuedConnection);
}

void MainWindow::PostTask(std::function<void()> task) {
    Impl* impl = impl_.get();
    {
        std::lock_guard<std::mutex> lock(impl->tasks_lock_);
        impl->tasks_.push_back(std::move(task));
    }
    // One call per task, each running the oldest: the order and the number of
    // calls are those of the posts. The widget as the context: Qt drops the
    // call if it is gone by then, and its tasks go with it.
    QMetaObject::invokeMethod(
        impl,
        [impl] {
            std::function<void()> next;
            {
                std::lock_guard<std::mutex> lock(impl->tasks_lock_);
                if (impl->tasks_.empty())
                    return;
                next = std::move(impl->tasks_.front());
                impl->tasks_.pop_front();
            }
            if (next)
                next();
        },
        Qt::QueuedConnection);
}

void MainWindow::SetTimer(int id, int ms) {
    // Setting an id that is already running restarts it with the new interval.
    KillTimer(id);
    impl_->timers_[id] = impl_->startTimer(ms);
}

void MainWindow::KillTimer(int id) {
    auto it = impl_->timers_.find(id);
    if (it == impl_->timers_.end())
        return;
    // Unknown ids are ignored, so killing twice is harmless.
    impl_->killTimer(it->second);
    impl_->timers_.erase(it);
}

void MainWindow::Destroy() { impl_->Destroy(); }
bool MainWindow::destroyed() const { return impl_->destroyed_; }
// The QMainWindow, while client_widget is the drawing area below the bar.
QWidget* MainWindow::widget() const { return impl_.get(); }
QWidget* MainWindow::client_widget() const { return impl_->client_; }

intptr_t MainWindow::Send(uint32_t message, WParam wparam, intptr_t lparam) {
    // Calls the handler directly on the calling thread; nothing is queued.
    return impl_->Deliver(message, wparam, lparam);
}

void PostQuitMessage(int code) {
    // Queued, so the loop exits after the current event finishes; without an application, nothing
    // happens.
    if (qApp)
        QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); },
                                  Qt::QueuedConnection);
}

int VirtualKeyFromQtKey(int key) {
    // Letters map to upper-case ASCII codes, digits to '0' to '9', and F1 to F12 to consecutive
    // codes from kVkF1. Keys not listed give 0, and keyReleaseEvent drops them.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return kVkF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return kVkBack;
    case Qt::Key_Tab: return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_Control: return kVkControl;
    case Qt::Key_Alt: return kVkMenu;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return kVkDelete;
    // These characters map to the codes named after the numeric keypad, whichever key produced
    // them.
    case Qt::Key_Plus: return kVkAdd;
    case Qt::Key_Minus: return kVkSubtract;
    case Qt::Key_Asterisk: return kVkMultiply;
    case Qt::Key_Slash: return kVkDivide;
    case Qt::Key_Period: return kVkDecimal;
    default: return 0;
    }
}

} // namespace vellum
