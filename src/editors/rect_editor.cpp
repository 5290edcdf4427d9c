/*
 * Edits a rectangle held in four consecutive variables of a VarItem (left, top, right and bottom
 * at `left_id_` and the next three ids), with each edge a fraction of a frame on screen. Free
 * functions do the arithmetic: placements, aspect fitting, text parsing and formatting, handle
 * geometry, and one shared clipboard. RectEditor reads `value_` from the owner at its current time
 * in Refresh, maps it to pixels through `conversion_frame()`, and writes it back only through
 * Place, which checks validity and the variables' limits before Store. A left press snapshots the
 * rectangle and the keyed state of each edge. Each move then recomputes the rectangle from that
 * snapshot in DragTo, and Esc restores the snapshot in CancelDrag. Buttons, the options menu and
 * macros all end in Command and RunCommand.
 */
#include "editors/rect_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/canvas.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "prefs/preferences.h"
#include "editors/edit_gate.h"
#include "ui/popup_menu.h"
#include "variables/var_item.h"

namespace vellum {

namespace {

// Pointer positions and values far outside any screen are held here, so
// every conversion to pixels stays inside an int.
constexpr double kFarPixels = 1e7;
// Pointer coordinates are clamped to plus or minus this (1048576) in DragTo, and SaneFrame refuses
// a frame wider or taller than it.
constexpr int kFarPointer = 1 << 20;
// Colour coding of the current object: the rectangle's frame and handles.
constexpr int kSkinCurrentObject = 621;
constexpr ColorRef kFallbackRectColour = 0x00FFFF;

// NaN and infinity give the fallback; PixelRect uses 0 for a near edge and 1 for a far edge, so a
// broken edge is drawn on the frame's border.
double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// origin + fraction × span, clamped to ±1e7 and then truncated. Example: origin 100, span 640,
// fraction 0.25 gives 260. Origin 0 with fraction −0.001 gives −0.64, which truncates to 0, not
// −1.
int ToPixel(double origin, double span, double fraction) {
    const double p = std::clamp(origin + fraction * span, -kFarPixels, kFarPixels);
    return static_cast<int>(p); // truncation toward zero
}

bool IsFiniteRect(const NormalizedRect& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom);
}

// A w × h rectangle centred in the frame: w 0.5 and h 0.25 give {0.25, 0.375, 0.75, 0.625}.
NormalizedRect Centred(double w, double h) {
    return {0.5 - w / 2, 0.5 - h / 2, 0.5 + w / 2, 0.5 + h / 2};
}

// Scales about the centre. {0.2, 0.2, 0.6, 0.4} at factor 0.5 has centre (0.4, 0.3), half sizes
// 0.1 and 0.05, and becomes {0.3, 0.25, 0.5, 0.35}.
NormalizedRect Scaled(const NormalizedRect& r, double factor) {
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const double hw = (r.right - r.left) / 2 * factor, hh = (r.bottom - r.top) / 2 * factor;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

double SnapTo(double v, double step) { return std::round(v / step) * step; }

NormalizedRect SnapEdges(const NormalizedRect& r, double step) {
    return {SnapTo(r.left, step), SnapTo(r.top, step), SnapTo(r.right, step),
            SnapTo(r.bottom, step)};
}

// Edges within this distance of a frame edge go onto it.
constexpr double kSnapDistance = 0.05;

// Only edges strictly closer than 0.05 move: 0.03 becomes 0, 0.97 becomes 1, and 0.05 stays where
// it is.
double SnapToFrameEdge(double v) {
    if (std::abs(v) < kSnapDistance)
        return 0;
    if (std::abs(v - 1) < kSnapDistance)
        return 1;
    return v;
}

// Layout places the buttons left to right in this order.
constexpr int kButtonIds[3] = {kCmdPreviousKeyFrameRect, kCmdNextKeyFrameRect, kCmdRectOptions};

// What a button shows in its few pixels: the captions do not fit.
const char* ButtonGlyph(int id) {
    switch (id) {
    case kCmdPreviousKeyFrameRect:
        return "\u25C0";
    case kCmdNextKeyFrameRect:
        return "\u25B6";
    default:
        return "\u2261";
    }
}

// This order fixes the index of each entry in `handles_` (see HandleIndex) and the order in which
// Paint walks the handles.
constexpr RectHandle kHandles[kRectHandleCount] = {
    RectHandle::kLeft,      RectHandle::kTop,       RectHandle::kRight,     RectHandle::kBottom,
    RectHandle::kNorth,     RectHandle::kSouth,     RectHandle::kEast,      RectHandle::kWest,
    RectHandle::kNorthWest, RectHandle::kNorthEast, RectHandle::kSouthWest, RectHandle::kSouthEast,
};

// Linear search; kNone and kInside are not in the table, so they give −1 and have no handle
// control.
int HandleIndex(RectHandle handle) {
    for (int i = 0; i < kRectHandleCount; ++i)
        if (kHandles[i] == handle)
            return i;
    return -1;
}

// The constructor also uses this as each handle control's id, so pairs such as kLeft and kWest
// share an id. kInside and kNone both fall to the area topic.
int HandleTopic(RectHandle handle) {
    switch (handle) {
    case RectHandle::kLeft:
    case RectHandle::kWest:
        return kTopicLeftEdge;
    case RectHandle::kTop:
    case RectHandle::kNorth:
        return kTopicTopEdge;
    case RectHandle::kRight:
    case RectHandle::kEast:
        return kTopicRightEdge;
    case RectHandle::kBottom:
    case RectHandle::kSouth:
        return kTopicBottomEdge;
    case RectHandle::kNorthWest:
    case RectHandle::kNorthEast:
    case RectHandle::kSouthWest:
    case RectHandle::kSouthEast:
        return kTopicRectCorners;
    default:
        return kTopicRectArea;
    }
}

// A frame is a picture on screen: one whose size does not even fit an int
// (or lies beyond any screen) is taken as none.
Rect SaneFrame(const Rect& frame) {
    const std::int64_t w = std::int64_t{frame.right} - frame.left;
    const std::int64_t h = std::int64_t{frame.bottom} - frame.top;
    return w > 0 && h > 0 && w <= kFarPointer && h <= kFarPointer ? frame : Rect{};
}

// The square is exactly `size` wide even when `size` is odd, with the spare pixel after the
// centre: size 7 at cx 10 spans from 7 to 14.
Rect SquareAt(int cx, int cy, int size) {
    const int half = size / 2;
    return {cx - half, cy - half, cx - half + size, cy - half + size};
}

} // namespace

// --- Rectangle values ---------------------------------------------------------

bool IsValidRect(const NormalizedRect& r) {
    // Edges outside 0..1 are allowed, because the "beyond" placements put the rectangle off the
    // frame. Only non-finite edges and a zero or negative width or height are refused.
    return IsFiniteRect(r) && r.left < r.right && r.top < r.bottom;
}

// Keeps the width and height; (x, y) becomes the new top-left corner.
NormalizedRect MoveRectTo(const NormalizedRect& r, double x, double y) {
    const double w = r.right - r.left, h = r.bottom - r.top;
    return {x, y, x + w, y + h};
}

// Gives nullopt for any id it does not place, so RunCommand can go on to its other commands. A
// returned rectangle may still be invalid or out of the limits; Place and the menu's `fits` check
// that.
std::optional<NormalizedRect> PlaceRect(const NormalizedRect& r, int command) {
    const double w = r.right - r.left, h = r.bottom - r.top;
    switch (command) {
    case kCmdResetRect:
        return NormalizedRect{0, 0, 1, 1};
    case kCmdLeftToLeft:
        // Example for the "to edge" cases: {0.1, 0.2, 0.5, 0.6} sent to the right edge has w 0.4
        // and becomes {0.6, 0.2, 1.0, 0.6}.
        return MoveRectTo(r, 0, r.top);
    case kCmdTopToTop:
        return MoveRectTo(r, r.left, 0);
    case kCmdRightToRight:
        return MoveRectTo(r, 1 - w, r.top);
    case kCmdBottomToBottom:
        return MoveRectTo(r, r.left, 1 - h);
    // Puts the right edge on 0: w 0.4 gives left −0.4 and right 0.
    case kCmdBeyondLeft:
        return MoveRectTo(r, -w, r.top);
    case kCmdBeyondTop:
        return MoveRectTo(r, r.left, -h);
    case kCmdBeyondRight:
        return MoveRectTo(r, r.right, r.top);
    case kCmdBeyondBottom:
        return MoveRectTo(r, r.left, r.bottom);
    case kCmdBeyondTopLeft:
        return MoveRectTo(r, -w, -h);
    case kCmdBeyondTopRight:
        return MoveRectTo(r, r.right, -h);
    case kCmdBeyondBottomLeft:
        return MoveRectTo(r, -w, r.bottom);
    case kCmdBeyondBottomRight:
        return MoveRectTo(r, r.right, r.bottom);
    // Keeps the size and centres it, even when it is larger than the frame.
    case kCmdToCenter:
        return Centred(w, h);
    // The width becomes the whole frame and the height keeps h/w in fractions, so the pixel shape
    // stays the same: {0.2, 0.2, 0.6, 0.4} gives ratio 0.5 and {0, 0.25, 1, 0.75}. An invalid
    // rectangle comes back unchanged rather than dividing by a zero width.
    case kCmdToWidth: {
        if (!IsValidRect(r))
            return r;
        const double ratio = h / w;
        return NormalizedRect{0, 0.5 - ratio / 2, 1, 0.5 + ratio / 2};
    }
    case kCmdToHeight: {
        if (!IsValidRect(r))
            return r;
        const double ratio = w / h;
        return NormalizedRect{0.5 - ratio / 2, 0, 0.5 + ratio / 2, 1};
    }
    case kCmdHalfSize:
        return Scaled(r, 0.5);
    case kCmdDoubleSize:
        return Scaled(r, 2.0);
    case kCmdSnapEighths:
        return SnapEdges(r, 0.125);
    case kCmdSnapTenths:
        return SnapEdges(r, 0.1);
    case kCmdSnapToFrame:
        return NormalizedRect{SnapToFrameEdge(r.left), SnapToFrameEdge(r.top),
                              SnapToFrameEdge(r.right), SnapToFrameEdge(r.bottom)};
    default:
        return std::nullopt;
    }
}

// `aspect` is a pixel width over height (as a copy stores it), and `frame_aspect` is the frame's
// width over height. The rectangle keeps its width and is centred. Example: w 0.5 in a 640×360
// frame with aspect 1 gives h = 0.5 × 1.7778 = 0.8889, so {0.25, 0.0556, 0.75, 0.9444}, which is
// 320×320 pixels.
std::optional<NormalizedRect> WithAspect(const NormalizedRect& r, double aspect,
                                         double frame_aspect) {
    if (!(aspect > 0) || !std::isfinite(aspect) || !(frame_aspect > 0) ||
        !std::isfinite(frame_aspect))
        return std::nullopt;
    const double w = r.right - r.left;
    // The pixel height of a rectangle `w` wide at that ratio, in fractions of
    // the frame's height.
    const double h = w * frame_aspect / aspect;
    const NormalizedRect placed = Centred(w, h);
    // A zero or negative width gives a zero or negative height here, so such a rectangle ends as
    // nullopt.
    if (!IsValidRect(placed))
        return std::nullopt;
    return placed;
}

// Commas and semicolons count as spaces, so "0, 0; 0.5 0.5" parses as {0, 0, 0.5, 0.5}. The text
// must hold exactly four numbers followed only by spaces or tabs. A fifth number, a missing one,
// an infinite or overflowing one, or an invalid rectangle all give nullopt.
std::optional<NormalizedRect> ParseRectText(std::string_view text) {
    std::string copy(text);
    for (char& c : copy)
        if (c == ',' || c == ';')
            c = ' ';
    double v[4];
    const char* at = copy.c_str();
    for (double& out : v) {
        char* end = nullptr;
        // strtof skips leading whitespace and reads single precision, so each value is rounded to
        // float before it is widened back to double.
        const float f = std::strtof(at, &end);
        if (end == at || !std::isfinite(f))
            return std::nullopt;
        out = f;
        at = end;
    }
    while (*at == ' ' || *at == '\t')
        ++at;
    if (*at)
        return std::nullopt;
    const NormalizedRect r{v[0], v[1], v[2], v[3]};
    if (!IsValidRect(r))
        return std::nullopt;
    return r;
}

// %f writes six decimals, so 0.25 becomes "0.250000"; ParseRectText reads the text back to within
// float precision.
std::string FormatRectText(const NormalizedRect& r) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%f %f %f %f", r.left, r.top, r.right, r.bottom);
    return buffer;
}

// One function-local static is shared by every editor, so a copy in one rectangle editor can be
// pasted into another. It is built on first use.
RectClipboard& TheRectClipboard() {
    static RectClipboard clipboard;
    return clipboard;
}

// --- Handles ------------------------------------------------------------------

int HandleCompass(RectHandle handle) {
    switch (handle) {
    case RectHandle::kLeft:
    case RectHandle::kWest:
        return kCompassWest;
    case RectHandle::kRight:
    case RectHandle::kEast:
        return kCompassEast;
    case RectHandle::kTop:
    case RectHandle::kNorth:
        return kCompassNorth;
    case RectHandle::kBottom:
    case RectHandle::kSouth:
        return kCompassSouth;
    case RectHandle::kNorthWest:
        return kCompassNorth | kCompassWest;
    case RectHandle::kNorthEast:
        return kCompassNorth | kCompassEast;
    case RectHandle::kSouthWest:
        return kCompassSouth | kCompassWest;
    case RectHandle::kSouthEast:
        return kCompassSouth | kCompassEast;
    default:
        return 0;
    }
}

bool IsCornerHandle(RectHandle handle) {
    return handle == RectHandle::kNorthWest || handle == RectHandle::kNorthEast ||
           handle == RectHandle::kSouthWest || handle == RectHandle::kSouthEast;
}

// Case-insensitive, for macro names through FindObject; the corners have only two-letter names.
RectHandle HandleByName(std::string_view name) {
    struct Named {
        std::string_view name;
        RectHandle handle;
    };
    static constexpr Named kNames[] = {
        {"l", RectHandle::kLeft},       {"left", RectHandle::kLeft},
        {"t", RectHandle::kTop},        {"top", RectHandle::kTop},
        {"r", RectHandle::kRight},      {"right", RectHandle::kRight},
        {"b", RectHandle::kBottom},     {"bottom", RectHandle::kBottom},
        {"n", RectHandle::kNorth},      {"north", RectHandle::kNorth},
        {"s", RectHandle::kSouth},      {"south", RectHandle::kSouth},
        {"e", RectHandle::kEast},       {"east", RectHandle::kEast},
        {"w", RectHandle::kWest},       {"west", RectHandle::kWest},
        {"nw", RectHandle::kNorthWest}, {"ne", RectHandle::kNorthEast},
        {"sw", RectHandle::kSouthWest}, {"se", RectHandle::kSouthEast},
    };
    for (const Named& n : kNames)
        if (EqualsNoCase(n.name, name))
            return n.handle;
    return RectHandle::kNone;
}

CursorShape HandleCursor(RectHandle handle) {
    switch (handle) {
    case RectHandle::kNorthWest:
    case RectHandle::kSouthEast:
        return CursorShape::SizeNWSE;
    case RectHandle::kNorthEast:
    case RectHandle::kSouthWest:
        return CursorShape::SizeNESW;
    case RectHandle::kLeft:
    case RectHandle::kRight:
    case RectHandle::kWest:
    case RectHandle::kEast:
        return CursorShape::SizeWE;
    case RectHandle::kTop:
    case RectHandle::kBottom:
    case RectHandle::kNorth:
    case RectHandle::kSouth:
        return CursorShape::SizeNS;
    case RectHandle::kInside:
        return CursorShape::SizeAll;
    default:
        return CursorShape::Arrow;
    }
}

// --- The buttons --------------------------------------------------------------

// A key-frame or options button: a press runs the editor's command of the
// button's id; skin editing and help as on any control.
class RectEditor::Button : public UIControl {
public:
    // Parented to the editor so it sits in the editor's control tree; its id is the command a
    // press runs.
    Button(RectEditor* editor, int id) : editor_(editor) {
        SetID(id);
        set_parent(editor);
    }

    ResultFlags ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                            WParam wparam) override {
        // A glyph says little: the status line names what a press does.
        if (message == kMsgMouseMove && rect().contains(x, y)) {
            ShowStatusById(GetID(), rect());
            return 0;
        }
        // A Control-press falls through to the base control below, so it never runs the command.
        if (message == kMsgLButtonDown && rect().contains(x, y) && !(wparam & kMkControl)) {
            ResultFlags flags = 0;
            editor_->Command(window, GetID(), &flags);
            // kResultHandled is added because a command that changes nothing returns 0 but has
            // still taken the press.
            return flags | kResultHandled;
        }
        return UIControl::ItemMessage(window, message, x, y, wparam);
    }

private:
    RectEditor* editor_;
};

// --- The editor ---------------------------------------------------------------

RectEditor::RectEditor() {
    // The editor's own id is the options command, which RunCommand takes as "show the menu" and
    // EnterValues uses for its prompt.
    SetID(kCmdRectOptions);
    for (int i = 0; i < kRectHandleCount; ++i) {
        handles_[i].SetID(HandleTopic(kHandles[i]));
        handles_[i].set_parent(this);
    }
    for (int i = 0; i < 3; ++i)
        buttons_[i] = std::make_unique<Button>(this, kButtonIds[i]);
}

RectEditor::~RectEditor() = default;

// `left_id` is the id of the left-edge variable; top, right and bottom are the three ids after it.
// A drag in progress is dropped without restoring the values it already stored.
void RectEditor::Bind(VarItem* owner, int left_id) {
    owner_ = owner;
    left_id_ = left_id;
    drag_ = RectHandle::kNone;
    Refresh();
}

// `value_` keeps the last rectangle, but Refresh, Store and the commands do nothing while unbound.
void RectEditor::Unbind() {
    owner_ = nullptr;
    left_id_ = 0;
    drag_ = RectHandle::kNone;
}

// Reads all four edges at the owner's current time and lays the handles out again; an unbound
// editor keeps its old value.
void RectEditor::Refresh() {
    if (!owner_)
        return;
    const VariableTable& v = owner_->variables();
    const int t = owner_->time();
    value_ = {v.value(left_id_, t), v.value(left_id_ + 1, t), v.value(left_id_ + 2, t),
              v.value(left_id_ + 3, t)};
    LayoutHandles();
}

// Changes only what is shown and hit-tested; nothing is written to the owner until Place or Store.
bool RectEditor::set_value(const NormalizedRect& r) {
    if (!IsValidRect(r))
        return false;
    value_ = r;
    LayoutHandles();
    return true;
}

void RectEditor::SetFrameRect(const Rect& frame) {
    // A frame refused by SaneFrame is stored empty, which makes conversion_frame fall back to the
    // editor's own rectangle.
    frame_ = SaneFrame(frame);
    LayoutHandles();
}

Rect RectEditor::conversion_frame() const { return frame_.empty() ? SaneFrame(rect()) : frame_; }

// 1.0 when no usable frame exists; a 640×360 frame gives 1.7778.
double RectEditor::frame_aspect() const {
    const Rect f = conversion_frame();
    return f.empty() ? 1.0 : static_cast<double>(f.width()) / f.height();
}

// Example: frame {100, 50, 740, 410} and value {0.25, 0.25, 0.75, 0.75} give {260, 140, 580, 320}.
Rect RectEditor::PixelRect() const {
    const Rect f = conversion_frame();
    const double w = f.width(), h = f.height();
    return {ToPixel(f.left, w, Finite(value_.left, 0)), ToPixel(f.top, h, Finite(value_.top, 0)),
            ToPixel(f.left, w, Finite(value_.right, 1)),
            ToPixel(f.top, h, Finite(value_.bottom, 1))};
}

// An invalid result leaves `value_` as it was; nothing is stored in either case.
void RectEditor::MoveTo(double x, double y) {
    const NormalizedRect moved = MoveRectTo(value_, x, y);
    if (IsValidRect(moved))
        value_ = moved;
    LayoutHandles();
}

// Index 0..3 is left, top, right, bottom. An edge whose variable is missing, or whose minimum
// exceeds its maximum, stays unbounded at ±infinity.
RectEditor::Bounds RectEditor::EdgeBounds() const {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Bounds b{{-kInf, -kInf, -kInf, -kInf}, {kInf, kInf, kInf, kInf}};
    if (!owner_)
        return b;
    for (int i = 0; i < 4; ++i) {
        const Variable* var = owner_->variables().find_by_id(left_id_ + i);
        if (var && var->minimum() <= var->maximum()) {
            b.minimum[i] = var->minimum();
            b.maximum[i] = var->maximum();
        }
    }
    return b;
}

// Both limits are inclusive. A NaN edge passes here, so callers check IsValidRect first, as Place
// does.
bool RectEditor::Fits(const NormalizedRect& r) const {
    const Bounds b = EdgeBounds();
    const double edges[4] = {r.left, r.top, r.right, r.bottom};
    for (int i = 0; i < 4; ++i)
        if (edges[i] < b.minimum[i] || edges[i] > b.maximum[i])
            return false;
    return true;
}

// A refused rectangle leaves `value_` untouched and returns 0.
ResultFlags RectEditor::Place(const NormalizedRect& r) {
    if (!IsValidRect(r) || !Fits(r))
        return 0;
    value_ = r;
    return Store();
}

// The handles are laid out first, so they follow `value_` even when nothing can be stored.
ResultFlags RectEditor::Store() {
    LayoutHandles();
    if (!owner_ || !IsValidRect(value_))
        return 0;
    OwnerEdit edit(owner_);
    VariableTable& v = owner_->variables();
    const int t = owner_->time();
    const double edges[4] = {value_.left, value_.top, value_.right, value_.bottom};
    bool any = false;
    for (int i = 0; i < 4; ++i)
        any = v.set_value(left_id_ + i, t, edges[i]) || any;
    return any ? owner_->HandleResult(kResultChanged) : 0;
}

// The eight point handles are squares centred on the corners and mid-edges. The edge strips run
// between the corner squares, starting one pixel past the first corner's half size and stopping
// half a square before the second corner. kInside is the whole pixel rectangle.
Rect RectEditor::HandleRect(RectHandle handle) const {
    const Rect p = PixelRect();
    const int s = kHandleSize, half = kHandleSize / 2;
    const int mx = p.left + p.width() / 2, my = p.top + p.height() / 2;
    switch (handle) {
    case RectHandle::kNorthWest:
        return SquareAt(p.left, p.top, s);
    case RectHandle::kNorthEast:
        return SquareAt(p.right, p.top, s);
    case RectHandle::kSouthWest:
        return SquareAt(p.left, p.bottom, s);
    case RectHandle::kSouthEast:
        return SquareAt(p.right, p.bottom, s);
    case RectHandle::kNorth:
        return SquareAt(mx, p.top, s);
    case RectHandle::kSouth:
        return SquareAt(mx, p.bottom, s);
    case RectHandle::kWest:
        return SquareAt(p.left, my, s);
    case RectHandle::kEast:
        return SquareAt(p.right, my, s);
    // The edge strips run between the corner squares.
    case RectHandle::kLeft:
        return {p.left - half, p.top + half + 1, p.left - half + s, p.bottom - half};
    case RectHandle::kRight:
        return {p.right - half, p.top + half + 1, p.right - half + s, p.bottom - half};
    case RectHandle::kTop:
        return {p.left + half + 1, p.top - half, p.right - half, p.top - half + s};
    case RectHandle::kBottom:
        return {p.left + half + 1, p.bottom - half, p.right - half, p.bottom - half + s};
    case RectHandle::kInside:
        return p;
    default:
        return {};
    }
}

// Keeps the handle controls, which FindObject hands out, in step with the geometry that HandleAt
// tests directly.
void RectEditor::LayoutHandles() {
    for (int i = 0; i < kRectHandleCount; ++i)
        handles_[i].set_rect(HandleRect(kHandles[i]));
}

// Points just outside the pixel rectangle can still hit a handle, since the squares and strips
// stick out by half a handle.
RectHandle RectEditor::HandleAt(int x, int y) const {
    // Corners over the middle squares over the edge strips over the inside:
    // the smaller target wins where they overlap.
    static constexpr RectHandle kOrder[] = {
        RectHandle::kNorthWest, RectHandle::kNorthEast, RectHandle::kSouthWest,
        RectHandle::kSouthEast, RectHandle::kNorth,     RectHandle::kSouth,
        RectHandle::kWest,      RectHandle::kEast,      RectHandle::kLeft,
        RectHandle::kRight,     RectHandle::kTop,       RectHandle::kBottom,
        RectHandle::kInside,
    };
    for (RectHandle h : kOrder)
        if (HandleRect(h).contains(x, y))
            return h;
    return RectHandle::kNone;
}

// A point handle or strip under the pointer wins. Otherwise the nearest of the eight point handles
// is chosen by straight-line distance from the pixel points, so this fallback never returns a
// strip. On a tie, the earlier entry wins because the test is strict.
RectHandle RectEditor::NearestHandle(int x, int y) const {
    const RectHandle under = HandleAt(x, y);
    if (under != RectHandle::kNone && under != RectHandle::kInside)
        return under;
    const Rect p = PixelRect();
    const double mx = p.left + p.width() / 2.0, my = p.top + p.height() / 2.0;
    struct Point {
        double x, y;
        RectHandle handle;
    };
    const Point points[] = {
        {double(p.left), double(p.top), RectHandle::kNorthWest},
        {double(p.right), double(p.top), RectHandle::kNorthEast},
        {double(p.left), double(p.bottom), RectHandle::kSouthWest},
        {double(p.right), double(p.bottom), RectHandle::kSouthEast},
        {mx, double(p.top), RectHandle::kNorth},
        {mx, double(p.bottom), RectHandle::kSouth},
        {double(p.left), my, RectHandle::kWest},
        {double(p.right), my, RectHandle::kEast},
    };
    RectHandle best = RectHandle::kNone;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const Point& point : points) {
        const double d = std::hypot(point.x - x, point.y - y);
        if (d < best_distance) {
            best_distance = d;
            best = point.handle;
        }
    }
    return best;
}

// Null for kInside, kNone and any handle without a control.
UIControl* RectEditor::handle_control(RectHandle handle) {
    const int index = HandleIndex(handle);
    return index < 0 ? nullptr : &handles_[index];
}

UIControl* RectEditor::button(int id) {
    for (auto& b : buttons_)
        if (b->GetID() == id)
            return b.get();
    return nullptr;
}

// Outside every handle this gives the rectangle-area topic, through HandleTopic's default.
int RectEditor::HelpTopicAt(int x, int y) const { return HandleTopic(HandleAt(x, y)); }

Rect RectEditor::Layout(const Rect& area) {
    set_rect(area);
    // The buttons sit in a row along the area's top edge, just right of the
    // north-west corner, whose handle stays free to take.
    for (int i = 0; i < 3; ++i) {
        // The buttons are one pixel apart: button i starts at area.left + kHandleSize + 1 + i ×
        // (kButtonSize + 1). An empty area gives empty buttons, so they cannot be hit.
        const int left = area.left + kHandleSize + 1 + i * (kButtonSize + 1);
        buttons_[i]->set_rect(area.empty() ? Rect{}
                                           : Rect{left, area.top, left + kButtonSize,
                                                  area.top + kButtonSize});
    }
    LayoutHandles();
    return area;
}

int RectEditor::Paint(Canvas* canvas, const PaintArgs& args) {
    if (rect().empty() || !canvas || !*canvas)
        return 0;
    // Outside a drag the rectangle is re-read, so it follows the owner's time; during a drag
    // `value_` already holds what the drag stored.
    if (!dragging())
        Refresh();
    // The colour-coding elements carry their colour as their background.
    ColorRef colour = Preferences().BackgroundFor(kSkinCurrentObject);
    if (colour == kNoColor)
        colour = kFallbackRectColour;
    const Rect p = PixelRect();
    canvas->FrameRect(p, colour);
    // Only the corners and mid-edge squares are filled. The edge strips are hit targets only, and
    // the frame line marks the edge.
    for (RectHandle h : kHandles)
        if (IsCornerHandle(h) || h == RectHandle::kNorth || h == RectHandle::kSouth ||
            h == RectHandle::kEast || h == RectHandle::kWest)
            canvas->FillRect(HandleRect(h), colour);
    for (auto& b : buttons_) {
        b->set_override_text(ButtonGlyph(b->GetID()));
        b->Paint(canvas, args);
    }
    return 1;
}

// --- Commands -----------------------------------------------------------------

Menu RectEditor::OptionsMenu() const {
    if (!owner_)
        return {};
    const RectClipboard& clipboard = TheRectClipboard();
    // Alignment items are judged in pixels, so an edge within a pixel of the frame's edge counts
    // as already there and is not offered.
    const Rect p = PixelRect(), f = conversion_frame();
    // A placement is offered only where the edge variables can hold its
    // result: a source rectangle cannot leave its frame.
    auto fits = [&](int id) {
        const std::optional<NormalizedRect> placed = PlaceRect(value_, id);
        return placed && IsValidRect(*placed) && Fits(*placed);
    };
    auto add = [&](PopupMenuList& list, int id) {
        if (fits(id))
            list.AddMenuItem(static_cast<uint32_t>(id));
    };
    PopupMenuList edit;
    edit.AddMenuItem(kCmdEnterRectValues);
    add(edit, kCmdHalfSize);
    add(edit, kCmdDoubleSize);
    PopupMenuList snap;
    add(snap, kCmdSnapEighths);
    add(snap, kCmdSnapTenths);
    add(snap, kCmdSnapToFrame);
    // Every way out of the frame, also for a rectangle that covers it (where
    // the main list leaves them out): the start of a slide in or out.
    PopupMenuList outside;
    for (int id : {kCmdBeyondLeft, kCmdBeyondRight, kCmdBeyondTop, kCmdBeyondBottom})
        add(outside, id);
    outside.AddMenuItem(kMenuSeparator);
    for (int id : {kCmdBeyondTopLeft, kCmdBeyondTopRight, kCmdBeyondBottomLeft,
                   kCmdBeyondBottomRight})
        add(outside, id);

    PopupMenuList menu;
    menu.AddMenuItem(kCmdRectCopy);
    // Pasting is offered only after a copy in any editor, since the clipboard is shared.
    if (clipboard.full) {
        menu.AddMenuItem(kCmdRectPaste);
        menu.AddMenuItem(kCmdRectPasteAspect);
    }
    menu.AddMenuItem(kMenuSeparator);
    menu.AddMenuItem(kCmdRectGotoPrevious);
    menu.AddMenuItem(kCmdRectGotoNext);
    menu.AddMenuItem(kMenuSeparator);
    menu.AddMenuItem(kCmdUseStartToEnd);
    // Only the left variable's key count decides whether the delete items appear, although the
    // deletes act on all four edges.
    const Variable* left = owner_->variables().find_by_id(left_id_);
    if (left && left->key_count() > 0) {
        menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(kCmdDeleteKeyFrame);
        menu.AddMenuItem(kCmdDeletePreviousValues);
        menu.AddMenuItem(kCmdDeleteFollowingValues);
    }
    if (p.left != f.left)
        add(menu, kCmdLeftToLeft);
    if (p.right != f.right)
        add(menu, kCmdRightToRight);
    if (p.top != f.top)
        add(menu, kCmdTopToTop);
    if (p.bottom != f.bottom)
        add(menu, kCmdBottomToBottom);
    menu.AddMenuItem(kMenuSeparator);
    add(menu, kCmdToCenter);
    menu.AddMenuItem(kMenuSeparator);
    add(menu, kCmdToWidth);
    add(menu, kCmdToHeight);
    // A rectangle exactly covering the frame in pixels gets the "beyond" items only in the outside
    // submenu.
    if (!(p == f)) {
        for (int id : {kCmdBeyondLeft, kCmdBeyondRight, kCmdBeyondTop, kCmdBeyondBottom})
            add(menu, id);
        menu.AddMenuItem(kMenuSeparator);
        for (int id : {kCmdBeyondTopLeft, kCmdBeyondTopRight, kCmdBeyondBottomLeft,
                       kCmdBeyondBottomRight})
            add(menu, id);
    }
    menu.AddMenuItem(kCmdResetRect);
    menu.AddMenuItem(kMenuSeparator);
    menu.AddMenuItem(kMenuRectEdit, &edit);
    menu.AddMenuItem(kMenuSeparator);
    menu.AddMenuItem(kMenuRectSnap, &snap);
    menu.AddMenuItem(kMenuRectMoveOutside, &outside);
    return menu.Build();
}

// Returns 0 for an empty menu or a dismissed one; otherwise the chosen command's flags plus
// kResultHandled.
ResultFlags RectEditor::ShowOptions(MainWindow* window) {
    const Menu menu = OptionsMenu();
    if (!menu.HasCommands())
        return 0;
    const int chosen = CurrentDesktop().ShowPopupMenu(menu);
    if (!chosen)
        return 0;
    ResultFlags flags = 0;
    Command(window, chosen, &flags);
    return flags | kResultHandled;
}

// An id that RunCommand does not know goes to the base control. `out_flags` may be null.
bool RectEditor::Command(MainWindow* window, int command_id, ResultFlags* out_flags) {
    bool handled = true;
    const ResultFlags flags = RunCommand(window, command_id, &handled);
    if (!handled)
        return UIControl::Command(window, command_id, out_flags);
    if (out_flags)
        *out_flags = flags;
    return true;
}

// Placement ids are tried through PlaceRect before the switch. A placement that Place refuses
// still counts as handled and returns 0.
ResultFlags RectEditor::RunCommand(MainWindow* window, int command_id, bool* handled) {
    if (command_id == kCmdRectOptions) {
        const ResultFlags flags = owner_ ? ShowOptions(window) : 0;
        // Choosing nothing is not handling the command.
        *handled = flags != 0;
        return flags;
    }
    // Act on the rectangle as it is now: the time may have moved since it
    // was last read.
    if (!dragging())
        Refresh();
    if (std::optional<NormalizedRect> placed = PlaceRect(value_, command_id))
        return Place(*placed);
    RectClipboard& clipboard = TheRectClipboard();
    switch (command_id) {
    case kCmdRectCopy: {
        const Rect p = PixelRect();
        clipboard.full = true;
        clipboard.rect = value_;
        clipboard.pixels = p;
        // The pixel aspect is stored for PasteAspect. A zero pixel height stores 0, which
        // WithAspect refuses, so such a copy pastes no aspect.
        clipboard.aspect = p.height() > 0 ? static_cast<double>(p.width()) / p.height() : 0.0;
        return 0;
    }
    case kCmdRectPaste:
        return clipboard.full ? Place(clipboard.rect) : 0;
    case kCmdRectPasteAspect:
        return PasteAspect();
    case kCmdRectGotoNext:
    case kCmdNextKeyFrameRect:
    case kCmdRectGotoPrevious:
    case kCmdPreviousKeyFrameRect: {
        if (!owner_)
            return 0;
        // Both the menu ids and the button ids step by the key frames of the left-edge variable
        // only; the button ids also ask for a redraw.
        const bool next = command_id == kCmdRectGotoNext || command_id == kCmdNextKeyFrameRect;
        ResultFlags flags =
            next ? owner_->GoToNextKeyFrame(left_id_) : owner_->GoToPreviousKeyFrame(left_id_);
        Refresh();
        if (command_id == kCmdNextKeyFrameRect || command_id == kCmdPreviousKeyFrameRect)
            flags |= kResultRedraw;
        return flags;
    }
    case kCmdDeleteKeyFrame:
    case kCmdDeletePreviousValues:
    case kCmdDeleteFollowingValues:
        return KeyFrameEdit(command_id);
    case kCmdUseStartToEnd:
        return UseStartToEnd();
    case kCmdEnterRectValues:
        return EnterValues();
    default:
        *handled = false;
        return 0;
    }
}

// Keeps the current width and centre position and takes the copied pixel shape, through
// WithAspect; nothing happens without a copy.
ResultFlags RectEditor::PasteAspect() {
    const RectClipboard& clipboard = TheRectClipboard();
    if (!clipboard.full)
        return 0;
    const std::optional<NormalizedRect> placed =
        WithAspect(value_, clipboard.aspect, frame_aspect());
    return placed ? Place(*placed) : 0;
}

// The same delete runs on all four edges, the flags are combined, and the owner gets one
// HandleResult for the lot.
ResultFlags RectEditor::KeyFrameEdit(int command_id) {
    if (!owner_)
        return 0;
    OwnerEdit edit(owner_);
    ResultFlags flags = 0;
    for (int i = 0; i < 4; ++i) {
        const int id = left_id_ + i;
        if (command_id == kCmdDeleteKeyFrame)
            flags |= owner_->DeleteKeyFrame(id);
        else if (command_id == kCmdDeletePreviousValues)
            flags |= owner_->DeletePreviousValues(id);
        else
            flags |= owner_->DeleteFollowingValues(id);
    }
    Refresh();
    return owner_->HandleResult(flags);
}

// The rectangle as it is now, held from the owner's start to its end: the
// four curves become two key frames each, at the local times where the
// owner begins and ends on its parent's line.
ResultFlags RectEditor::UseStartToEnd() {
    // Every edge variable must exist, and that is checked before any is changed, so a missing one
    // leaves all four untouched.
    if (!owner_ || !IsValidRect(value_))
        return 0;
    OwnerEdit edit(owner_);
    VariableTable& v = owner_->variables();
    for (int i = 0; i < 4; ++i)
        if (!v.find_by_id(left_id_ + i))
            return 0;
    const int begin = owner_->offset();
    // The end is computed in 64 bits and saturated. Offset 100 with length 50 gives keys at 100
    // and 150; length 0 gives one key.
    const int end = SaturatedTime(std::int64_t{owner_->offset()} + owner_->GetLength());
    const double edges[4] = {value_.left, value_.top, value_.right, value_.bottom};
    for (int i = 0; i < 4; ++i) {
        // Every earlier key frame of the edge is cleared, so only these one or two keys remain.
        v.clear_key_frames(left_id_ + i);
        v.set_value(left_id_ + i, begin, edges[i]);
        if (end != begin)
            v.set_value(left_id_ + i, end, edges[i]);
    }
    Refresh();
    return owner_->HandleResult(kResultChanged);
}

// The dialog starts from FormatRectText of the current value. Cancelling, unparsable text, or a
// rectangle outside the limits all return 0 without a message.
ResultFlags RectEditor::EnterValues() {
    TextEntryRequest request;
    request.title = StringById(kCmdEnterRectValues);
    request.prompt = StringById(GetID());
    request.initial = FormatRectText(value_);
    const std::optional<std::string> text = CurrentDesktop().AskText(request);
    if (!text)
        return 0;
    const std::optional<NormalizedRect> parsed = ParseRectText(*text);
    return parsed ? Place(*parsed) : 0;
}

// Nudges the edges named in `compass` by whole pixels of the frame: in a 640-wide frame, dx −3
// moves a west edge by 3/640.
ResultFlags RectEditor::MoveEdges(int compass, int dx, int dy) {
    const Rect f = conversion_frame();
    if (f.empty() || !(compass & (kCompassWest | kCompassEast | kCompassNorth | kCompassSouth)))
        return 0;
    if (!dragging())
        Refresh();
    const double px = 1.0 / f.width(), py = 1.0 / f.height();
    NormalizedRect r = value_;
    // Each moved edge stays at least one pixel from its opposite edge.
    if (compass & kCompassWest)
        r.left = std::min(r.left + dx * px, r.right - px);
    if (compass & kCompassEast)
        r.right = std::max(r.right + dx * px, r.left + px);
    if (compass & kCompassNorth)
        r.top = std::min(r.top + dy * py, r.bottom - py);
    if (compass & kCompassSouth)
        r.bottom = std::max(r.bottom + dy * py, r.top + py);
    const Bounds b = EdgeBounds();
    // The upper limit is raised to the lower one where needed, because std::clamp requires lo ≤
    // hi. Clamping can still make the rectangle invalid; Place then refuses it.
    r.left = std::clamp(r.left, b.minimum[0], std::max(b.minimum[0], b.maximum[0]));
    r.top = std::clamp(r.top, b.minimum[1], std::max(b.minimum[1], b.maximum[1]));
    r.right = std::clamp(r.right, b.minimum[2], std::max(b.minimum[2], b.maximum[2]));
    r.bottom = std::clamp(r.bottom, b.minimum[3], std::max(b.minimum[3], b.maximum[3]));
    // An unchanged rectangle is not stored and gives 0.
    if (r == value_)
        return 0;
    return Place(r);
}

// --- Pointer ------------------------------------------------------------------

void RectEditor::Hover(int x, int y) {
    // kInside and kNone have no compass bits, so they show the options status; corners say resize
    // and single edges say reshape.
    const RectHandle h = HandleAt(x, y);
    int status = kStatusRectOptions;
    if (IsCornerHandle(h))
        status = kStatusResizeRect;
    else if (HandleCompass(h) != 0)
        status = kStatusReshapeRect;
    ShowStatusById(status, conversion_frame());
    CurrentDesktop().SetCursor(HandleCursor(h));
}

ResultFlags RectEditor::DragTo(int x, int y) {
    const Rect f = conversion_frame();
    if (f.empty())
        return 0;
    x = std::clamp(x, -kFarPointer, kFarPointer);
    y = std::clamp(y, -kFarPointer, kFarPointer);
    const double W = f.width(), H = f.height();
    // Computed from the pointer and the rectangle at the press (`pressed_`), not from `value_`, so
    // each move starts again from the press.
    const double fx = (x - f.left) / W, fy = (y - f.top) / H;
    const double px = 1.0 / W, py = 1.0 / H; // one pixel, in fractions
    const NormalizedRect& p = pressed_;
    const Bounds b = EdgeBounds();
    NormalizedRect r = p;
    if (IsCornerHandle(drag_)) {
        // Symmetric about the centre at the press, keeping the shape it had,
        // and no larger than the edge variables can hold.
        const double cx = (p.left + p.right) / 2, cy = (p.top + p.bottom) / 2;
        // Half sizes in pixels from the press centre, at least half a pixel, and capped so the
        // left and top edges stay above their minimums and the right and bottom edges stay below
        // their maximums.
        double hw = std::max(std::abs(x - (f.left + cx * W)), 0.5);
        double hh = std::max(std::abs(y - (f.top + cy * H)), 0.5);
        hw = std::min({hw, (cx - b.minimum[0]) * W, (b.maximum[2] - cx) * W});
        hh = std::min({hh, (cy - b.minimum[1]) * H, (b.maximum[3] - cy) * H});
        // A limit at or past the centre leaves no room; the move is then ignored and is not even
        // reported as handled.
        if (!(hw > 0) || !(hh > 0))
            return 0;
        const double pw = (p.right - p.left) * W, ph = (p.bottom - p.top) * H;
        // The larger half size shrinks to the pressed shape. Example: 640×360 frame, pressed
        // {0.25, 0.25, 0.75, 0.75} (320×180, ratio 1.778), pointer at (500, 200): hw 180 and hh
        // 20, so hw becomes 35.6 and the result is {0.444, 0.444, 0.556, 0.556}.
        if (pw > 0 && ph > 0) {
            const double ratio = pw / ph;
            if (hw / hh > ratio)
                hw = hh * ratio;
            else
                hh = hw / ratio;
        }
        r = {cx - hw / W, cy - hh / H, cx + hw / W, cy + hh / H};
    } else if (drag_ == RectHandle::kInside) {
        // Shifted as far as the pointer went, or as far as the variables go.
        auto limit = [](double d, double low, double high) {
            // A pressed rectangle already beyond its limits gives an inverted range, and then the
            // shift is 0 rather than a clamp with lo > hi.
            return low <= high ? std::clamp(d, low, high) : 0.0;
        };
        const double dx = limit((x - press_x_) / W, b.minimum[0] - p.left, b.maximum[2] - p.right);
        const double dy = limit((y - press_y_) / H, b.minimum[1] - p.top, b.maximum[3] - p.bottom);
        r = {p.left + dx, p.top + dy, p.right + dx, p.bottom + dy};
    } else {
        const int compass = HandleCompass(drag_);
        auto hold = [&](double v, int edge) {
            // The pointer's fraction, held within this edge's limits.
            return std::max(b.minimum[edge], std::min(v, b.maximum[edge]));
        };
        // The one-pixel gap to the opposite edge is applied after the limits, so it can push past
        // a limit; Place then refuses and the stored rectangle stays.
        if (compass & kCompassWest)
            r.left = std::min(hold(fx, 0), p.right - px);
        if (compass & kCompassEast)
            r.right = std::max(hold(fx, 2), p.left + px);
        if (compass & kCompassNorth)
            r.top = std::min(hold(fy, 1), p.bottom - py);
        if (compass & kCompassSouth)
            r.bottom = std::max(hold(fy, 3), p.top + py);
    }
    // Even a refused rectangle reports the move as handled, so the drag keeps the pointer.
    return Place(r) | kResultHandled;
}

ResultFlags RectEditor::CancelDrag() {
    if (!dragging())
        return 0;
    drag_ = RectHandle::kNone;
    if (owner_) {
        OwnerEdit edit(owner_);
        VariableTable& v = owner_->variables();
        for (int i = 0; i < 4; ++i) {
            Variable* var = v.find_by_id(left_id_ + i);
            if (!var)
                continue;
            // An edge keyed at the press time gets its old value back; an edge that was not keyed
            // loses the key the drag created there.
            if (before_[i].keyed)
                var->put_value(press_time_, before_[i].value);
            else
                var->delete_key(press_time_);
        }
        Refresh();
        owner_->HandleResult(kResultChanged);
    }
    // Release and changed are returned even when unbound, so the capture ends either way.
    return kResultRelease | kResultChanged;
}

ResultFlags RectEditor::ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                                    WParam wparam) {
    // The buttons first, also while one of them holds the pointer.
    for (auto& b : buttons_) {
        UIControl* button = b.get();
        // A button gets the message while it holds the capture, or when nothing holds it, no drag
        // is running and the pointer is over it.
        if (capture() == button || (!capture() && !dragging() && button->rect().contains(x, y)))
            return DispatchTo(button, button, window, message, x, y, wparam);
    }
    // With no rectangle of its own laid out, the editor answers within the frame instead.
    const Rect area = rect().empty() ? conversion_frame() : rect();
    if (message == kMsgKeyUp) {
        const int key = static_cast<int>(wparam);
        if (key == kVkEscape && dragging())
            return CancelDrag();
        if (key == kVkF1 && area.contains(x, y)) {
            ShowHelp(HelpTopicAt(x, y));
            return kResultHandled;
        }
        return 0;
    }
    // During a drag only moves and the release count; the release stores nothing more, because
    // each move has already stored its result through Place.
    if (dragging()) {
        switch (message) {
        case kMsgMouseMove:
            return DragTo(x, y);
        case kMsgLButtonUp:
            drag_ = RectHandle::kNone;
            return kResultRelease | kResultHandled;
        default:
            return 0;
        }
    }
    const RectHandle under = HandleAt(x, y);
    // Handles can stick out past the area by half a square, so hits on them are kept.
    if (!area.contains(x, y) && under == RectHandle::kNone)
        return 0;
    switch (message) {
    case kMsgMouseMove:
        Hover(x, y);
        return 0;
    case kMsgRButtonDown:
        // Control with a right click is left to the base control.
        if (wparam & kMkControl)
            return UIControl::ItemMessage(window, message, x, y, wparam);
        return ShowOptions(window);
    case kMsgLButtonDown: {
        if (!owner_ || (wparam & kMkControl))
            return 0;
        // Re-read first, so `pressed_` and the snapshot match the owner at the press time.
        Refresh();
        const RectHandle h = HandleAt(x, y);
        if (h == RectHandle::kNone)
            return 0;
        drag_ = h;
        pressed_ = value_;
        press_x_ = x;
        press_y_ = y;
        press_time_ = owner_->time();
        for (int i = 0; i < 4; ++i) {
            const Variable* var = owner_->variables().find_by_id(left_id_ + i);
            // For each edge, whether it has a key at the press time and that key's value, which is
            // what CancelDrag restores.
            before_[i].keyed = var && var->key_at(press_time_);
            before_[i].value = before_[i].keyed ? var->value_at(press_time_) : 0.0;
        }
        // The capture keeps the following moves and the release coming here until the release or
        // Esc.
        return kResultCapture | kResultHandled;
    }
    case kMsgLButtonUp:
        return 0; // a release without a press of ours
    default:
        return UIControl::ItemMessage(window, message, x, y, wparam);
    }
}

// --- Macros -------------------------------------------------------------------

UIItem* RectEditor::FindObject(std::string_view name) {
    // Handle names are tried first, then ids, which can name only the three buttons.
    const RectHandle handle = HandleByName(name);
    if (handle != RectHandle::kNone)
        return handle_control(handle);
    if (const std::optional<int> id = ParseNameId(name))
        return button(*id);
    return nullptr;
}

bool RectEditor::MacroCommand(std::string_view verb, std::string* result) {
    // The base control's verbs come first; `result` is cleared only for this editor's own verbs.
    if (UIControl::MacroCommand(verb, result))
        return true;
    if (result)
        result->clear();
    const std::vector<std::string> words = SplitWords(verb, kMaxMacroWords);
    // Outside a drag the value is re-read, so the macro sees the owner's current time.
    if (words.size() == 1 && EqualsNoCase(words[0], "GetRect")) {
        if (!dragging())
            Refresh();
        if (result)
            *result = FormatRectText(value_);
        return true;
    }
    if (words.size() == 5 && EqualsNoCase(words[0], "SetRect")) {
        const std::optional<NormalizedRect> r =
            ParseRectText(words[1] + " " + words[2] + " " + words[3] + " " + words[4]);
        // True only when Place stored a change, so setting the current rectangle again reports
        // false.
        return r && Place(*r) != 0;
    }
    if (words.size() == 2 && EqualsNoCase(words[0], "Command")) {
        const std::optional<int> id = ParseNameId(words[1]);
        // The options command is refused here, since it would open a menu. Other ids run with no
        // window.
        if (!id || *id == kCmdRectOptions)
            return false;
        ResultFlags flags = 0;
        return Command(nullptr, *id, &flags);
    }
    return false;
}

} // namespace vellum
