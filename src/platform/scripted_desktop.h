#pragma once
// A desktop without a person: answers come from queues filled in advance (one
// queue per kind of question, taken in order), and every question is
// recorded with what the user would have seen. With nothing queued each
// question gets its default:
//   message box         the default button (the first button unless the
//                       request names another, so "Delete?" with No as its
//                       default answers No)
//   file dialog         cancelled (empty path)
//   text, number, colour cancelled (none)
//   popup menu          dismissed (0)
// A queued menu choice that the menu does not offer as an enabled entry
// cannot be clicked and answers 0, as a person could not have chosen it.
// The clipboard, the cursor and shell opening are recorded, not performed.
// Records keep the most recent entries only (kMaxRecords, and kMaxClipboard
// pictures), so a long headless run does not grow without bound.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/desktop.h"

namespace vellum {

enum class QuestionKind { Message, OpenFile, SaveFile, Text, Number, Color, Menu, Preferences };

// The preferences window as asked: its title and the tree it showed first.
struct PreferencesRequest {
    std::string title;
    std::vector<PreferenceItem> tree;
};

struct Question {
    QuestionKind kind = QuestionKind::Message;
    std::string caption; // caption or title; empty for menus
    std::string text;    // message text or prompt; empty for files, colours, menus
    // The full request as asked.
    std::variant<MessageBoxRequest, FileDialogRequest, TextEntryRequest, NumberEntryRequest,
                 ColorRequest, Menu, PreferencesRequest>
        request;
    bool scripted = false; // answered from a queue rather than by default
};

class ScriptedDesktop : public Desktop {
public:
    static constexpr std::size_t kMaxRecords = 1000;
    static constexpr std::size_t kMaxClipboard = 8;

    void QueueMessageAnswer(MessageAnswer answer);
    void QueueFile(std::string path); // empty: cancel
    void QueueText(std::optional<std::string> text);
    void QueueNumber(std::optional<double> value);
    void QueueColor(std::optional<ColorRef> color);
    void QueueMenuChoice(int id); // 0: dismiss
    // What a person does in the next preferences window: the script edits
    // through the host and answers whether Ok was pressed (it calls
    // Accept itself, as the window does). Unscripted windows are closed
    // without Ok.
    using PreferencesScript = std::function<bool(PreferencesHost& host)>;
    void QueuePreferences(PreferencesScript script);

    // Answers queued but not yet asked for, over all kinds.
    std::size_t pending_answers() const;

    std::vector<Question> questions() const;
    CursorShape cursor() const;
    std::vector<CursorShape> cursor_history() const;
    std::vector<ClipboardPicture> clipboard() const;
    std::vector<std::string> opened() const;
    // Forgets the records (not the queued answers).
    void ClearRecords();

    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    std::string ChooseFile(const FileDialogRequest& request) override;
    std::optional<std::string> AskText(const TextEntryRequest& request) override;
    std::optional<double> AskNumber(const NumberEntryRequest& request) override;
    std::optional<ColorRef> ChooseColor(const ColorRequest& request) override;
    int ShowPopupMenu(const Menu& menu, const MenuAnchor& anchor = {}) override;
    void SetCursor(CursorShape shape) override;
    bool SetClipboardPicture(const ClipboardPicture& picture) override;
    bool OpenExternally(const std::string& target) override;
    bool ShowPreferences(PreferencesHost& host) override;

private:
    void Record(Question question); // with the mutex held

    mutable std::mutex mutex_;
    std::deque<MessageAnswer> messages_;
    std::deque<std::string> files_;
    std::deque<std::optional<std::string>> texts_;
    std::deque<std::optional<double>> numbers_;
    std::deque<std::optional<ColorRef>> colors_;
    std::deque<int> menu_choices_;
    std::deque<PreferencesScript> preferences_;

    std::deque<Question> questions_;
    CursorShape cursor_ = CursorShape::Arrow;
    std::deque<CursorShape> cursor_history_;
    std::deque<ClipboardPicture> clipboard_;
    std::deque<std::string> opened_;
};

} // namespace vellum
