/*
 * Each question pops the front of its own queue under the mutex, records a Question and returns
 * the queued answer, adjusted to what the real dialog could yield, or the default. The queue
 * methods and the record accessors take the same mutex, so a test thread can queue answers and
 * read snapshots while questions are being asked. Records are trimmed to their caps on every
 * append. ShowPreferences alone gives up the lock before answering, because its script re-enters
 * the other question methods.
 */
#include "platform/scripted_desktop.h"

#include <algorithm>
#include <cmath>

namespace vellum {

namespace {

// An empty queue yields nullopt, which callers read as nothing scripted. For queues of optionals
// this nests, so a queued cancel stays distinct from no entry.
template <typename T> std::optional<T> Take(std::deque<T>& queue) {
    if (queue.empty())
        return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

// Appends, then drops from the front. With limit 8, a ninth clipboard picture pushes out the first
// one.
template <typename T> void Keep(std::deque<T>& records, T value, std::size_t limit) {
    records.push_back(std::move(value));
    while (records.size() > limit)
        records.pop_front();
}

// Copies the records, so callers get a snapshot that later questions do not change.
template <typename T> std::vector<T> ToVector(const std::deque<T>& records) {
    return std::vector<T>(records.begin(), records.end());
}

} // namespace

void ScriptedDesktop::QueueMessageAnswer(MessageAnswer answer) {
    std::lock_guard lock(mutex_);
    messages_.push_back(answer);
}

void ScriptedDesktop::QueueFile(std::string path) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(path));
}

void ScriptedDesktop::QueueText(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    texts_.push_back(std::move(text));
}

void ScriptedDesktop::QueueNumber(std::optional<double> value) {
    std::lock_guard lock(mutex_);
    numbers_.push_back(value);
}

void ScriptedDesktop::QueueColor(std::optional<ColorRef> color) {
    std::lock_guard lock(mutex_);
    colors_.push_back(color);
}

void ScriptedDesktop::QueueMenuChoice(int id) {
    std::lock_guard lock(mutex_);
    menu_choices_.push_back(id);
}

void ScriptedDesktop::QueuePreferences(PreferencesScript script) {
    std::lock_guard lock(mutex_);
    preferences_.push_back(std::move(script));
}

bool ScriptedDesktop::ShowPreferences(PreferencesHost& host) {
    // The tree is captured before the script edits through the host, so the record shows what the
    // window first displayed.
    PreferencesRequest request{host.Title(), host.Tree()};
    std::optional<PreferencesScript> script;
    {
        std::lock_guard lock(mutex_);
        script = Take(preferences_);
        // A queued but empty std::function still counts as scripted, yet the window answers false.
        Record(Question{QuestionKind::Preferences, request.title, {}, request, script.has_value()});
    }
    // The script runs without the lock: it asks this desktop its own questions.
    return script && *script && (*script)(host);
}

// Zero after a run means the run asked for every queued answer.
std::size_t ScriptedDesktop::pending_answers() const {
    std::lock_guard lock(mutex_);
    return messages_.size() + files_.size() + texts_.size() + numbers_.size() + colors_.size() +
           menu_choices_.size() + preferences_.size();
}

std::vector<Question> ScriptedDesktop::questions() const {
    std::lock_guard lock(mutex_);
    return ToVector(questions_);
}

CursorShape ScriptedDesktop::cursor() const {
    std::lock_guard lock(mutex_);
    return cursor_;
}

std::vector<CursorShape> ScriptedDesktop::cursor_history() const {
    std::lock_guard lock(mutex_);
    return ToVector(cursor_history_);
}

std::vector<ClipboardPicture> ScriptedDesktop::clipboard() const {
    std::lock_guard lock(mutex_);
    return ToVector(clipboard_);
}

std::vector<std::string> ScriptedDesktop::opened() const {
    std::lock_guard lock(mutex_);
    return ToVector(opened_);
}

void ScriptedDesktop::Record(Question question) {
    Keep(questions_, std::move(question), kMaxRecords);
}

// The current cursor shape is kept; only its history is forgotten.
void ScriptedDesktop::ClearRecords() {
    std::lock_guard lock(mutex_);
    questions_.clear();
    cursor_history_.clear();
    clipboard_.clear();
    opened_.clear();
}

MessageAnswer ScriptedDesktop::ShowMessage(const MessageBoxRequest& request) {
    std::lock_guard lock(mutex_);
    const std::optional<MessageAnswer> queued = Take(messages_);
    // The default is computed first and used only when nothing is queued.
    MessageAnswer answer = DefaultAnswer(request);
    if (queued) {
        // A button the box does not show cannot be pressed; the box is closed instead.
        const std::vector<MessageAnswer> offered = ButtonsOf(request.buttons);
        answer = std::find(offered.begin(), offered.end(), *queued) != offered.end()
                     ? *queued
                     : DismissAnswer(request.buttons);
    }
    Record(Question{QuestionKind::Message, request.caption, request.text, request,
                    queued.has_value()});
    return answer;
}

std::string ScriptedDesktop::ChooseFile(const FileDialogRequest& request) {
    std::lock_guard lock(mutex_);
    std::optional<std::string> queued = Take(files_);
    // Every mode other than Save is recorded as OpenFile.
    const QuestionKind kind =
        request.mode == FileDialogMode::Save ? QuestionKind::SaveFile : QuestionKind::OpenFile;
    Record(Question{kind, request.title, {}, request, queued.has_value()});
    // A queued empty path is returned as is, which callers treat like a cancel.
    return queued ? std::move(*queued) : std::string();
}

std::optional<std::string> ScriptedDesktop::AskText(const TextEntryRequest& request) {
    std::lock_guard lock(mutex_);
    // The outer optional says whether an entry was queued, and the inner one whether that entry
    // typed text or cancelled.
    std::optional<std::optional<std::string>> queued = Take(texts_);
    Record(
        Question{QuestionKind::Text, request.title, request.prompt, request, queued.has_value()});
    return queued ? std::move(*queued) : std::nullopt;
}

std::optional<double> ScriptedDesktop::AskNumber(const NumberEntryRequest& request) {
    std::lock_guard lock(mutex_);
    const std::optional<std::optional<double>> queued = Take(numbers_);
    Record(
        Question{QuestionKind::Number, request.title, request.prompt, request, queued.has_value()});
    // A queued NaN or infinity counts as a cancel. Within a range of 1 to 100, a queued 250
    // becomes 100.
    if (!queued || !*queued || !std::isfinite(**queued))
        return std::nullopt;
    // The entry field refuses what lies outside its range.
    return std::clamp(**queued, request.minimum, request.maximum);
}

std::optional<ColorRef> ScriptedDesktop::ChooseColor(const ColorRequest& request) {
    std::lock_guard lock(mutex_);
    const std::optional<std::optional<ColorRef>> queued = Take(colors_);
    Record(Question{QuestionKind::Color, request.title, {}, request, queued.has_value()});
    // Masking drops the top byte, so 0xFF123456 comes back as 0x00123456.
    if (!queued || !*queued)
        return std::nullopt;
    // A chooser only ever yields a real colour.
    return **queued & 0x00FFFFFF;
}

int ScriptedDesktop::ShowPopupMenu(const Menu& menu, const MenuAnchor&) {
    std::lock_guard lock(mutex_);
    // Nothing is taken from the queue here, so the choice waits for the next menu that has
    // commands.
    if (!menu.HasCommands())
        return 0; // never shown, so nothing was asked
    const std::optional<int> queued = Take(menu_choices_);
    Record(Question{QuestionKind::Menu, {}, {}, menu, queued.has_value()});
    // The queued choice is used up even when the menu refuses it.
    return queued && menu.CanChoose(*queued) ? *queued : 0;
}

void ScriptedDesktop::SetCursor(CursorShape shape) {
    std::lock_guard lock(mutex_);
    cursor_ = shape;
    Keep(cursor_history_, shape, kMaxRecords);
}

// Always reports success; only the newest kMaxClipboard pictures are kept.
bool ScriptedDesktop::SetClipboardPicture(const ClipboardPicture& picture) {
    std::lock_guard lock(mutex_);
    Keep(clipboard_, picture, kMaxClipboard);
    return true;
}

// The target is stored exactly as passed, with no URL conversion.
bool ScriptedDesktop::OpenExternally(const std::string& target) {
    std::lock_guard lock(mutex_);
    Keep(opened_, target, kMaxRecords);
    return true;
}

} // namespace vellum
