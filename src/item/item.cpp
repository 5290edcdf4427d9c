#include "item/item.h"

#include "platform/pointer_capture.h"
#include "platform/text.h"

namespace vellum {

UIItem::~UIItem() = default;

UIItem* UIItem::Root() {
    UIItem* item = this;
    while (item->parent_)
        item = item->parent_;
    return item;
}

const UIItem* UIItem::Root() const { return const_cast<UIItem*>(this)->Root(); }

// Only the root shows status texts; a root that does not override this has
// nowhere to show them.
bool UIItem::ShowStatus(std::string_view text, const Rect& where) {
    UIItem* root = Root();
    return root != this && root->ShowStatus(text, where);
}

bool UIItem::ShowStatusById(int id, const Rect& where) {
    UIItem* root = Root();
    return root != this && root->ShowStatusById(id, where);
}

int UIItem::Save(std::FILE*) { return 0; }
int UIItem::Load(std::FILE*) { return 0; }
int UIItem::Paint(Canvas*, const PaintArgs&) { return 0; }
Rect UIItem::Layout(const Rect& area) { return area; }

bool UIItem::Command(MainWindow*, int, ResultFlags* out_flags) {
    if (out_flags)
        *out_flags = 0;
    return false;
}

ResultFlags UIItem::ItemMessage(MainWindow*, uint32_t, int, int, WParam) { return 0; }

ResultFlags UIItem::HandleResult(ResultFlags flags) {
    if (flags & kResultRelease) {
        ReleasePointerCapture();
        capture_ = nullptr;
        flags |= kResultHandled;
    }
    if (flags & kResultChanged) {
        dirty_ = 1;
        flags |= kResultHandled;
    }
    return flags;
}

ResultFlags UIItem::DispatchTo(UIItem* capture_candidate, UIItem* child, MainWindow* window,
                               uint32_t message, int x, int y, WParam wparam) {
    ResultFlags result = child ? child->ItemMessage(window, message, x, y, wparam) : 0;
    if (result & kResultCapture)
        capture_ = capture_candidate;
    else if (result & kResultRelease)
        capture_ = nullptr;
    return HandleResult(result);
}

int UIItem::AddChild(UIItem*) { return 0; }

int UIItem::ShowHelp(int topic_id) {
    UIItem* root = Root();
    if (root != this)
        root->ShowHelp(topic_id);
    return topic_id;
}

ResultFlags UIItem::SetGlobalTime(int t) {
    Root()->SetTime(t);
    return kResultHandled;
}

ResultFlags UIItem::MoveGlobalTime(int delta) {
    UIItem* root = Root();
    root->SetTime(SaturatedTime(std::int64_t{root->time()} + delta));
    return kResultHandled;
}

ResultFlags UIItem::SetTime(int t) {
    current_time_ = LocalTimeAt(t);
    return kResultHandled;
}

int UIItem::CompareTime(const UIItem& other) const {
    return SaturatedTime(std::int64_t{current_time_} - other.current_time_);
}

ResultFlags UIItem::SetRange(int start, int length) {
    SetStart(start >= 0 ? start : 0);
    SetLength(length >= 1 ? length : 1);
    return kResultChanged;
}

ResultFlags UIItem::SetStart(int t) {
    start_ = t;
    return kResultChanged;
}

int UIItem::GetStart() const { return start_; }

ResultFlags UIItem::SetLength(int n) {
    length_ = n;
    return kResultChanged;
}

int UIItem::GetLength() const { return length_; }
Surface* UIItem::GetSurface() { return nullptr; }

void UIControl::SetID(int id) { id_ = id; }
int UIControl::GetID() const { return id_; }

bool UIControl::Init(UIItem* parent, MediaEngine* engine, AppFrame* frame, int id,
                     int second_id) {
    if (!parent || !engine || !frame || id == 0 || second_id == 0) {
        initialised_ = false;
        return false;
    }
    set_parent(parent);
    set_engine(engine);
    set_frame(frame);
    SetID(id);
    second_id_ = second_id;
    // The skin picture for the id is loaded by the skin layer when it exists;
    // until then no picture is loaded here.
    skin_picture_loaded_ = false;
    initialised_ = true;
    parent->AddChild(this);
    return true;
}

bool UIControl::MacroCommand(std::string_view verb, std::string* result) {
    std::vector<std::string> words = SplitWords(verb, kMaxMacroWords);
    std::string answer;
    bool known = false;
    if (words.size() == 1 && EqualsNoCase(words[0], "GetID")) {
        answer = std::to_string(GetID());
        known = true;
    } else if (words.size() == 1 && EqualsNoCase(words[0], "GetType")) {
        answer = "UIItem";
        known = true;
    }
    if (result)
        *result = answer;
    return known;
}

UIItem* UIControl::FindObject(std::string_view) { return nullptr; }
int UIControl::DrawContents(Canvas*) { return 0; }

int UIControl::Paint(Canvas* canvas, const PaintArgs&) {
    if (rect().empty())
        return 0;
    DrawContents(canvas);
    return 1;
}

} // namespace vellum
