#pragma once
// The item classes every object of the program derives from.
//
// Items form a tree through their parent reference; the root is the root clip.
// Times are signed 32-bit milliseconds, and every item keeps its own local
// time: local = parent time - start + offset. Operations that react to input
// or change state answer a set of result flags (below) that the caller hands
// up through HandleResult.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "platform/window_messages.h"

namespace vellum {

class AppFrame;
class Canvas;
class MainWindow;
class MediaEngine;
class Surface;

using ResultFlags = uint32_t;
inline constexpr ResultFlags kResultCapture = 0x001;    // the answering child takes the capture
inline constexpr ResultFlags kResultRelease = 0x002;    // release the pointer capture
inline constexpr ResultFlags kResultChanged = 0x010;    // content changed: redraw needed
inline constexpr ResultFlags kResultRedraw = 0x040;     // redraw now
inline constexpr ResultFlags kResultHandled = 0x080;    // handled; redraw now
inline constexpr ResultFlags kResultClearMarks = 0x200; // clear every clip's mark, then redraw

inline constexpr int kDefaultItemLength = 10000;

// A time worked out from times a project file gave: start, length and offset
// may each be anywhere in 32 bits, so their sums are formed in 64 and held at
// the ends of the 32-bit range rather than wrapping round.
inline constexpr int SaturatedTime(std::int64_t t) {
    return t < INT32_MIN ? INT32_MIN : t > INT32_MAX ? INT32_MAX : static_cast<int>(t);
}

// The free arguments that Paint passes through to the views that use them.
struct PaintArgs {
    int values[6] = {};
};

class UIItem {
public:
    UIItem() = default;
    virtual ~UIItem();
    UIItem(const UIItem&) = delete;
    UIItem& operator=(const UIItem&) = delete;

    // 0..21, in this order in every derived class.
    virtual bool ShowStatus(std::string_view text, const Rect& where);
    virtual bool ShowStatusById(int id, const Rect& where);
    virtual int Save(std::FILE* stream);
    virtual int Load(std::FILE* stream);
    virtual int Paint(Canvas* canvas, const PaintArgs& args);
    virtual Rect Layout(const Rect& area);
    virtual bool Command(MainWindow* owner, int command_id, ResultFlags* out_flags);
    virtual ResultFlags ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                                    WParam wparam);
    virtual ResultFlags HandleResult(ResultFlags flags);
    virtual ResultFlags DispatchTo(UIItem* capture_candidate, UIItem* child, MainWindow* window,
                                   uint32_t message, int x, int y, WParam wparam);
    virtual int AddChild(UIItem* item);
    virtual int ShowHelp(int topic_id);
    virtual ResultFlags SetGlobalTime(int t);
    virtual ResultFlags MoveGlobalTime(int delta);
    virtual ResultFlags SetTime(int t);
    virtual int CompareTime(const UIItem& other) const;
    virtual ResultFlags SetRange(int start, int length);
    virtual ResultFlags SetStart(int t);
    virtual int GetStart() const;
    virtual ResultFlags SetLength(int n);
    virtual int GetLength() const;
    virtual Surface* GetSurface();

    // The item reached by following parents until none is left.
    UIItem* Root();
    const UIItem* Root() const;

    UIItem* parent() const { return parent_; }
    void set_parent(UIItem* parent) { parent_ = parent; }
    MainWindow* window() const { return window_; }
    void set_window(MainWindow* window) { window_ = window; }
    MediaEngine* engine() const { return engine_; }
    void set_engine(MediaEngine* engine) { engine_ = engine; }
    AppFrame* frame() const { return frame_; }
    void set_frame(AppFrame* frame) { frame_ = frame; }

    const Rect& rect() const { return rect_; }
    void set_rect(const Rect& r) { rect_ = r; }
    UIItem* capture() const { return capture_; }
    void set_capture(UIItem* item) { capture_ = item; }
    bool dirty() const { return dirty_ != 0; }
    void set_dirty(bool dirty) { dirty_ = dirty ? 1 : 0; }

    int time() const { return current_time_; }
    // The item's own time when its parent is at `parent_time`: what SetTime
    // would make it, without setting it (a render at a time of its own).
    int LocalTimeAt(int parent_time) const {
        return SaturatedTime(std::int64_t{parent_time} - start_ + offset_);
    }
    int offset() const { return offset_; }
    int End() const { return SaturatedTime(std::int64_t{start_} + length_); }

protected:
    void set_current_time(int t) { current_time_ = t; }
    void set_offset_field(int offset) { offset_ = offset; }

private:
    int32_t dirty_ = 1;
    MainWindow* window_ = nullptr;
    UIItem* parent_ = nullptr;
    int32_t current_time_ = 0;
    int32_t start_ = 0;
    int32_t length_ = kDefaultItemLength;
    Rect rect_;
    UIItem* capture_ = nullptr;
    MediaEngine* engine_ = nullptr;
    AppFrame* frame_ = nullptr;
    int32_t offset_ = 0;
};

class UIControl : public UIItem {
public:
    // 22..27, appended after the UIItem operations.
    virtual void SetID(int id);
    virtual int GetID() const;
    virtual bool Init(UIItem* parent, MediaEngine* engine, AppFrame* frame, int id, int second_id);
    virtual bool MacroCommand(std::string_view verb, std::string* result);
    virtual UIItem* FindObject(std::string_view name);
    virtual int DrawContents(Canvas* canvas);

    // A control with a rectangle draws its contents; one without is invisible.
    int Paint(Canvas* canvas, const PaintArgs& args) override;
    // Skin editing on any control: Ctrl + right press opens the skin menu,
    // Ctrl + double click edits the text, F1 shows the help of the label, a
    // dropped file becomes the picture.
    ResultFlags ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                            WParam wparam) override;
    // The skin commands (608, 609, 618, 619, 557-559, 637, 89, 572, 570,
    // 482) on the control's skin element; any other id is not handled here.
    bool Command(MainWindow* owner, int command_id, ResultFlags* out_flags) override;

    bool initialised() const { return initialised_; }
    int second_id() const { return second_id_; }
    // The skin element the control is drawn from: its second id, else its id.
    int skin_id() const { return second_id_ ? second_id_ : GetID(); }
    bool skin_picture_loaded() const { return skin_picture_loaded_; }

    // A text shown by the next paint instead of the label, then cleared.
    void set_override_text(std::string text) { override_text_ = std::move(text); }
    const std::string& override_text() const { return override_text_; }
    // The attention flash: the next `count` paints draw shrinking frames.
    void Flash(int count) { flash_count_ = count > 0 ? count : 0; }
    int flash_count() const { return flash_count_; }

    // Macro verbs split into at most this many words.
    static constexpr std::size_t kMaxMacroWords = 64;

private:
    bool initialised_ = false;
    int32_t id_ = 0;
    int32_t second_id_ = 0;
    bool skin_picture_loaded_ = false;
    std::string override_text_;
    int32_t flash_count_ = 0;

    // Loads the control's own skin picture into the engine unless it is
    // there; the application background is the window's, not the control's.
    void LoadOwnSkinPicture();
    // A new picture file for the control's element: stored and loaded;
    // false when it did not load.
    bool ChangePicture(const std::string& path);
    ResultFlags SkinMenu(MainWindow* window);
};

} // namespace vellum
