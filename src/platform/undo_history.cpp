#include "platform/undo_history.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUndoCommand>
#include <QUndoStack>

namespace vellum {

namespace {

// QUndoStack runs redo() when a command is pushed; the edit is already done
// then, so the first call does nothing.
class Step final : public QUndoCommand {
public:
    Step(const std::string& text, std::function<void()> undo, std::function<void()> redo)
        : QUndoCommand(QString::fromStdString(text)), undo_(std::move(undo)),
          redo_(std::move(redo)) {}

    void undo() override {
        if (undo_)
            undo_();
    }
    void redo() override {
        if (pushed_) {
            if (redo_)
                redo_();
        }
        pushed_ = true;
    }

private:
    std::function<void()> undo_;
    std::function<void()> redo_;
    bool pushed_ = false;
};

} // namespace

struct UndoHistory::Impl {
    QUndoStack stack;
    std::function<void(bool)> changed;
};

UndoHistory::UndoHistory(int limit) : impl_(std::make_unique<Impl>()) {
    impl_->stack.setUndoLimit(limit > 0 ? limit : kDefaultLimit);
    QObject::connect(&impl_->stack, &QUndoStack::cleanChanged, [impl = impl_.get()](bool clean) {
        if (impl->changed)
            impl->changed(!clean);
    });
}

UndoHistory::~UndoHistory() {
    impl_->changed = nullptr;
}

void UndoHistory::Push(const std::string& text, std::function<void()> undo,
                       std::function<void()> redo) {
    impl_->stack.push(new Step(text, std::move(undo), std::move(redo)));
}

bool UndoHistory::CanUndo() const {
    return impl_->stack.canUndo();
}

bool UndoHistory::CanRedo() const {
    return impl_->stack.canRedo();
}

bool UndoHistory::Undo() {
    if (!impl_->stack.canUndo())
        return false;
    impl_->stack.undo();
    return true;
}

bool UndoHistory::Redo() {
    if (!impl_->stack.canRedo())
        return false;
    impl_->stack.redo();
    return true;
}

std::string UndoHistory::UndoText() const {
    return impl_->stack.undoText().toStdString();
}

std::string UndoHistory::RedoText() const {
    return impl_->stack.redoText().toStdString();
}

int UndoHistory::count() const {
    return impl_->stack.count();
}

int UndoHistory::index() const {
    return impl_->stack.index();
}

int UndoHistory::limit() const {
    return impl_->stack.undoLimit();
}

void UndoHistory::SetClean() {
    impl_->stack.setClean();
}

bool UndoHistory::IsClean() const {
    return impl_->stack.isClean();
}

void UndoHistory::Clear() {
    // clear() makes the stack clean; a stack that was changed says so.
    impl_->stack.clear();
}

void UndoHistory::SetChangedCallback(std::function<void(bool changed)> callback) {
    impl_->changed = std::move(callback);
}

std::string PackBytes(std::string_view bytes) {
    // The fastest level: the zeros are what counts, and a step is recorded
    // while the user waits.
    const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(bytes.data()),
                                        static_cast<qsizetype>(bytes.size()), 1);
    return std::string(packed.constData(), static_cast<std::size_t>(packed.size()));
}

std::optional<std::string> UnpackBytes(std::string_view packed) {
    const QByteArray bytes = qUncompress(reinterpret_cast<const uchar*>(packed.data()),
                                         static_cast<qsizetype>(packed.size()));
    // qUncompress answers empty for damaged input, and for the packing of
    // nothing, which a document step never is.
    if (bytes.isEmpty())
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace vellum
