#include "platform/main_window.h"

#include <QApplication>
#include <QCloseEvent>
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

#include <map>

namespace vellum {

namespace {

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

} // namespace

class MainWindow::Impl : public QWidget {
public:
    explicit Impl(MainWindow* owner) : owner_(owner) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // Half the desktop, a quarter in from the top left, before maximising.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->geometry();
            setGeometry(desk.width() / 4, desk.height() / 4, desk.width() / 2,
                        desk.height() / 2);
        }
    }

    intptr_t Deliver(uint32_t message, WParam wparam, intptr_t lparam) {
        bool handled = false;
        intptr_t result = 0;
        if (handler_)
            result = handler_->WindowProc(owner_, message, wparam, lparam, &handled);
        return handled ? result : 0;
    }

    void DeliverPointer(uint32_t message, QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        Deliver(message, PointerFlags(e->buttons(), e->modifiers()), PackPoint(p.x(), p.y()));
    }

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

    Surface& BackBuffer() {
        const int w = std::max(1, width());
        const int h = std::max(1, height());
        if (!back_ || back_->width() != w || back_->height() != h)
            back_ = Surface::Create(w, h);
        return *back_;
    }

    MainWindow* owner_;
    WindowHandler* handler_ = nullptr;
    std::unique_ptr<Surface> back_;
    std::map<int, int> timers_; // program id -> Qt timer id
    bool destroyed_ = false;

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
    void keyReleaseEvent(QKeyEvent* e) override {
        if (e->isAutoRepeat())
            return;
        const int vk = VirtualKeyFromQtKey(e->key());
        if (!vk)
            return;
        int x = 0, y = 0;
        owner_->CursorPos(&x, &y);
        Deliver(kMsgKeyUp, static_cast<WParam>(vk), PackPoint(x, y));
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        DroppedFiles files;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile())
                files.paths.push_back(url.toLocalFile().toStdString());
        if (files.paths.empty())
            return;
        e->acceptProposedAction();
        int x = 0, y = 0;
        owner_->CursorPos(&x, &y);
        Deliver(kMsgDropFiles, reinterpret_cast<WParam>(&files), PackPoint(x, y));
    }
    void resizeEvent(QResizeEvent*) override {
        const WParam kind = isMinimized() ? kSizeMinimized : 0;
        Deliver(kMsgSize, kind, PackPoint(width(), height()));
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::ActivationChange) {
            const WParam state = isActiveWindow() ? kWaActive : kWaInactive;
            const WParam minimised = isMinimized() ? 1 : 0;
            Deliver(kMsgActivate, state | (minimised << 16), 0);
        } else if (e->type() == QEvent::WindowStateChange) {
            const WParam kind = isMinimized() ? kSizeMinimized : 0;
            Deliver(kMsgSize, kind, PackPoint(width(), height()));
        }
        QWidget::changeEvent(e);
    }
    void timerEvent(QTimerEvent* e) override {
        for (auto& [id, qt_id] : timers_) {
            if (qt_id == e->timerId()) {
                Deliver(kMsgTimer, static_cast<WParam>(id), 0);
                return;
            }
        }
    }
    void closeEvent(QCloseEvent* e) override {
        Destroy();
        e->accept();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!back_) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        SurfaceLock lock(*back_);
        if (!lock) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        const QImage image(reinterpret_cast<const uchar*>(lock.pixels()), back_->width(),
                           back_->height(), back_->pitch() * 4, QImage::Format_RGB32);
        painter.drawImage(0, 0, image);
    }
};

std::unique_ptr<MainWindow> MainWindow::Create(const std::string& caption) {
    if (!qApp)
        return nullptr;
    auto window = std::unique_ptr<MainWindow>(new MainWindow(nullptr));
    window->impl_ = std::make_unique<Impl>(window.get());
    window->SetCaption(caption);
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
    impl_->setFocus();
}

bool MainWindow::IsMinimized() const { return impl_->isMinimized(); }
void MainWindow::SetAcceptDrops(bool accept) { impl_->setAcceptDrops(accept); }

Rect MainWindow::ClientRect() const { return Rect{0, 0, impl_->width(), impl_->height()}; }

void MainWindow::CursorPos(int* x, int* y) const {
    const QPoint p = impl_->mapFromGlobal(QCursor::pos());
    *x = SignExtend16(static_cast<uint32_t>(p.x()));
    *y = SignExtend16(static_cast<uint32_t>(p.y()));
}

Surface& MainWindow::BackBuffer() { return impl_->BackBuffer(); }

void MainWindow::Present() {
    if (QThread::currentThread() == impl_->thread())
        impl_->repaint();
    else
        QMetaObject::invokeMethod(impl_.get(), [w = impl_.get()] { w->update(); },
                                  Qt::QueuedConnection);
}

void MainWindow::PostTask(std::function<void()> task) {
    // The widget as the context: Qt drops the call if it is gone by then.
    QMetaObject::invokeMethod(impl_.get(), std::move(task), Qt::QueuedConnection);
}

void MainWindow::SetTimer(int id, int ms) {
    KillTimer(id);
    impl_->timers_[id] = impl_->startTimer(ms);
}

void MainWindow::KillTimer(int id) {
    auto it = impl_->timers_.find(id);
    if (it == impl_->timers_.end())
        return;
    impl_->killTimer(it->second);
    impl_->timers_.erase(it);
}

void MainWindow::Destroy() { impl_->Destroy(); }
bool MainWindow::destroyed() const { return impl_->destroyed_; }
QWidget* MainWindow::widget() const { return impl_.get(); }

intptr_t MainWindow::Send(uint32_t message, WParam wparam, intptr_t lparam) {
    return impl_->Deliver(message, wparam, lparam);
}

void PostQuitMessage(int code) {
    if (qApp)
        QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); },
                                  Qt::QueuedConnection);
}

int VirtualKeyFromQtKey(int key) {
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
    case Qt::Key_Plus: return kVkAdd;
    case Qt::Key_Minus: return kVkSubtract;
    case Qt::Key_Asterisk: return kVkMultiply;
    case Qt::Key_Slash: return kVkDivide;
    case Qt::Key_Period: return kVkDecimal;
    default: return 0;
    }
}

} // namespace vellum
