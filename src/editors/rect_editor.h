#pragma once
// The rectangle editor: one placement rectangle of a clip or an effect (four
// key-framed edge variables, fractions of a frame) shown over the frame it
// places, with handles to drag its edges and corners, key-frame buttons and a
// menu of exact placements.
//
// Two coordinate systems meet here. The value is in frame fractions
// (0 = left or top edge of the frame, 1 = right or bottom); the screen shows
// it over the frame's pixel rectangle, which whoever draws the frame sets
// with SetFrameRect. Fractions become pixels by truncation toward zero;
// drags work in pixels and go back to fractions before they are stored.
//
//       nw ----- t ----- n ----- t ----- ne
//       |                                 |
//       l                                 r
//       w          (inside: move)         e
//       l                                 r
//       |                                 |
//       sw ----- b ----- s ----- b ----- se
//
// Every edit keeps the rectangle valid (left < right, top < bottom); a drag
// never lets an edge pass its opposite one.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "item/item.h"
#include "platform/desktop.h"
#include "render/effect.h"

namespace vellum {

class VarItem;

// Commands of the editor and its options menu (string ids of their captions).
inline constexpr int kCmdRectCopy = 221;
inline constexpr int kCmdRectPaste = 222;
inline constexpr int kCmdRectPasteAspect = 262;
inline constexpr int kCmdRectGotoNext = 263;
inline constexpr int kCmdRectGotoPrevious = 264;
inline constexpr int kCmdUseStartToEnd = 265;
inline constexpr int kCmdDeleteKeyFrame = 36;
inline constexpr int kCmdDeletePreviousValues = 233;
inline constexpr int kCmdDeleteFollowingValues = 234;
inline constexpr int kCmdResetRect = 57;
inline constexpr int kCmdLeftToLeft = 58;
inline constexpr int kCmdTopToTop = 59;
inline constexpr int kCmdRightToRight = 60;
inline constexpr int kCmdBottomToBottom = 61;
inline constexpr int kCmdBeyondLeft = 62;
inline constexpr int kCmdBeyondTop = 63;
inline constexpr int kCmdBeyondRight = 64;
inline constexpr int kCmdBeyondBottom = 65;
inline constexpr int kCmdBeyondTopLeft = 66;
inline constexpr int kCmdBeyondTopRight = 67;
inline constexpr int kCmdBeyondBottomLeft = 68;
inline constexpr int kCmdBeyondBottomRight = 69;
inline constexpr int kCmdToCenter = 474;
inline constexpr int kCmdToWidth = 156;
inline constexpr int kCmdToHeight = 157;
inline constexpr int kCmdRectOptions = 375;
inline constexpr int kCmdNextKeyFrameRect = 612;
inline constexpr int kCmdPreviousKeyFrameRect = 613;
// Submenus of the options menu.
inline constexpr int kMenuRectEdit = 224;
inline constexpr int kMenuRectSnap = 70;
inline constexpr int kMenuRectMoveOutside = 71;
// The entries of the Edit and Snap submenus.
inline constexpr int kCmdEnterRectValues = 790;
inline constexpr int kCmdHalfSize = 791;
inline constexpr int kCmdDoubleSize = 792;
inline constexpr int kCmdSnapEighths = 793;
inline constexpr int kCmdSnapTenths = 794;
inline constexpr int kCmdSnapToFrame = 795;

// Status texts and help topics.
inline constexpr int kStatusResizeRect = 201;
inline constexpr int kStatusReshapeRect = 217;
inline constexpr int kStatusRectOptions = 238;
inline constexpr int kTopicLeftEdge = 376;
inline constexpr int kTopicRightEdge = 377;
inline constexpr int kTopicTopEdge = 378;
inline constexpr int kTopicBottomEdge = 379;
inline constexpr int kTopicRectCorners = 380;
inline constexpr int kTopicRectArea = 381;

// Compass bits: which edges a handle (or a keyboard compass mode) moves.
inline constexpr int kCompassWest = 0x01;
inline constexpr int kCompassEast = 0x02;
inline constexpr int kCompassNorth = 0x10;
inline constexpr int kCompassSouth = 0x20;

// --- Rectangle values ---------------------------------------------------------

bool IsValidRect(const NormalizedRect& r);
// Keeps width and height; the top-left corner goes to (x, y).
NormalizedRect MoveRectTo(const NormalizedRect& r, double x, double y);
// The placements of the options menu that need nothing but the rectangle
// (reset, the edge and beyond moves, centre, to width/height, half and
// double size, the snaps); none for any other command. To Width and To
// Height leave an invalid rectangle as it is.
std::optional<NormalizedRect> PlaceRect(const NormalizedRect& r, int command);
// A rectangle of that pixel aspect ratio (width / height) over a frame of
// `frame_aspect`, as wide as `r` and centred; none for a ratio that is not
// a positive finite number.
std::optional<NormalizedRect> WithAspect(const NormalizedRect& r, double aspect,
                                         double frame_aspect);
// Four numbers "left top right bottom" (commas or blanks between); none
// unless all four are finite and they make a valid rectangle.
std::optional<NormalizedRect> ParseRectText(std::string_view text);
std::string FormatRectText(const NormalizedRect& r);

// --- The process-wide rectangle clipboard ------------------------------------

struct RectClipboard {
    bool full = false;
    NormalizedRect rect;
    Rect pixels;
    double aspect = 0; // pixel width / pixel height; 0 when unknown
};

RectClipboard& TheRectClipboard();

// --- Handles ------------------------------------------------------------------

enum class RectHandle {
    kNone,
    kLeft,
    kTop,
    kRight,
    kBottom,
    kNorth,
    kSouth,
    kEast,
    kWest,
    kNorthWest,
    kNorthEast,
    kSouthWest,
    kSouthEast,
    kInside,
};

inline constexpr int kRectHandleCount = 12;

// The edges a handle moves (kCompass* bits); 0 for inside and none.
int HandleCompass(RectHandle handle);
bool IsCornerHandle(RectHandle handle);
// A handle by its macro name: "l"/"left", "t"/"top", ..., "nw", "se";
// letters A-Z in any case. kNone for any other name.
RectHandle HandleByName(std::string_view name);
CursorShape HandleCursor(RectHandle handle);

// --- The editor ---------------------------------------------------------------

class RectEditor : public UIControl {
public:
    // Handle squares and buttons, in pixels.
    static constexpr int kHandleSize = 7;
    static constexpr int kButtonSize = 16;

    RectEditor();
    ~RectEditor() override;

    // Binds the editor to four edge variables of `owner` (left, top, right,
    // bottom = left_id .. left_id + 3) and reads them at the owner's time.
    // The owner must outlive the binding (Unbind before it goes).
    void Bind(VarItem* owner, int left_id);
    void Unbind();
    bool bound() const { return owner_ != nullptr; }
    VarItem* owner() const { return owner_; }
    int edge_id(int index) const { return left_id_ + index; }

    // Reads the rectangle from the variables at the owner's current time
    // (after the time moved or a variable changed elsewhere).
    void Refresh();
    const NormalizedRect& value() const { return value_; }
    // Ignored unless valid and finite.
    bool set_value(const NormalizedRect& r);

    // Where the frame the rectangle is drawn over lies on screen.
    void SetFrameRect(const Rect& frame);
    const Rect& frame_rect() const { return frame_; }
    // The value in screen pixels over the frame.
    Rect PixelRect() const;

    // Keeps width and height; left = x, top = y.
    void MoveTo(double x, double y);
    // Writes the value into the edge variables at the owner's current time.
    ResultFlags Store();

    // The options menu as it would be offered now (empty when unbound).
    Menu OptionsMenu() const;

    // Moves the edges of `compass` by whole pixels of the frame (the
    // keyboard's compass manipulation), keeping the rectangle valid; stores.
    ResultFlags MoveEdges(int compass, int dx, int dy);
    // The handle under the point, else the nearest edge or corner.
    RectHandle NearestHandle(int x, int y) const;
    RectHandle HandleAt(int x, int y) const;
    Rect HandleRect(RectHandle handle) const;
    UIControl* handle_control(RectHandle handle);
    UIControl* button(int id);
    int HelpTopicAt(int x, int y) const;

    bool dragging() const { return drag_ != RectHandle::kNone; }
    // Puts back the edge variables as they were at the press and ends the drag.
    ResultFlags CancelDrag();

    // --- Item operations ---
    Rect Layout(const Rect& area) override;
    int Paint(Canvas* canvas, const PaintArgs& args) override;
    bool Command(MainWindow* owner, int command_id, ResultFlags* out_flags) override;
    ResultFlags ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                            WParam wparam) override;
    // A handle by name, or a button by id ("375", "#612").
    UIItem* FindObject(std::string_view name) override;
    // The base verbs, "GetRect" (the four edges, %f) and "SetRect l t r b".
    bool MacroCommand(std::string_view verb, std::string* result) override;

private:
    class Button;
    struct EdgeBefore {
        bool keyed = false;
        double value = 0;
    };

    // What the edge variables can hold (left, top, right, bottom); unbounded
    // when unbound.
    struct Bounds {
        std::array<double, 4> minimum;
        std::array<double, 4> maximum;
    };
    Bounds EdgeBounds() const;
    // Whether the variables can hold the rectangle as it is: a placement
    // they would clamp (a source rectangle moved out of its frame) is
    // refused rather than stored distorted.
    bool Fits(const NormalizedRect& r) const;
    // Takes a valid rectangle that fits and stores it; anything else
    // changes nothing.
    ResultFlags Place(const NormalizedRect& r);

    ResultFlags RunCommand(MainWindow* window, int command_id, bool* handled);
    ResultFlags ShowOptions(MainWindow* window);
    ResultFlags KeyFrameEdit(int command_id);
    ResultFlags UseStartToEnd();
    ResultFlags PasteAspect();
    ResultFlags EnterValues();
    ResultFlags DragTo(int x, int y);
    void Hover(int x, int y);
    void LayoutHandles();
    double frame_aspect() const;
    // The frame in pixels used for conversions (the editor's own rectangle
    // when no frame was set).
    Rect conversion_frame() const;

    VarItem* owner_ = nullptr;
    int left_id_ = 0;
    NormalizedRect value_;
    Rect frame_;
    std::array<UIControl, kRectHandleCount> handles_;
    std::array<std::unique_ptr<Button>, 3> buttons_;

    // The drag in progress.
    // Drags work from the value at the press, so an edge that is not dragged
    // keeps its exact fraction rather than a pixel-rounded one.
    RectHandle drag_ = RectHandle::kNone;
    NormalizedRect pressed_;
    int press_x_ = 0;
    int press_y_ = 0;
    int press_time_ = 0;
    std::array<EdgeBefore, 4> before_{};
};

} // namespace vellum
