#pragma once
// The step-by-step undo history of the desktop program: each edit the user
// makes is one step that can be undone and redone in turn. A step is a pair
// of actions that put the document into the state before and after the edit;
// the edit itself has already been done when it is recorded.
//
// The history also knows the state that was last saved (the clean state):
// undoing back to it makes the document unchanged again, and the window's
// changed mark follows that.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vellum {

class UndoHistory {
public:
    // The oldest steps are forgotten beyond this many.
    static constexpr int kDefaultLimit = 100;

    explicit UndoHistory(int limit = kDefaultLimit);
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Records an edit that is already done. Any steps that were undone are
    // dropped; they can no longer be redone.
    void Push(const std::string& text, std::function<void()> undo, std::function<void()> redo);

    bool CanUndo() const;
    bool CanRedo() const;
    // False when there is nothing to undo or redo.
    bool Undo();
    bool Redo();
    // The texts of the steps that Undo and Redo would take; empty when none.
    std::string UndoText() const;
    std::string RedoText() const;

    // Steps held, and how many of them are done.
    int count() const;
    int index() const;
    int limit() const;

    // The document as it is now is the saved one.
    void SetClean();
    bool IsClean() const;
    // Forgets every step; the document as it is now counts as saved.
    void Clear();

    // Told whenever the document turns changed or unchanged.
    void SetChangedCallback(std::function<void(bool changed)> callback);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What a step keeps of a document is often large and mostly alike (a
// project's record is mostly zero bytes): packed, a hundred steps of a big
// project fit in memory. Unpack gives none for bytes that Pack did not make
// (and for the packing of nothing).
std::string PackBytes(std::string_view bytes);
std::optional<std::string> UnpackBytes(std::string_view packed);

} // namespace vellum
