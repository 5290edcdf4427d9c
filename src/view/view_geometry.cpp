/*
 * Computes pixel rectangles for the workspace's controls: the tool row, the detail panel, the
 * preview panel, the parameters panel and the progress strip. The tool row is first planned by
 * PlanRow, which decides which groups to show and how wide each button is. PlaceToolRow then lays
 * the left groups from the left edge and the right and spare groups back from the right edge,
 * while ToolRowSeparators recomputes the same plan so its lines fall between the placed groups.
 * The panels stack fixed-height rows from the top, cutting every rectangle to its region with
 * Within. PlaceViewControls collects all of these as id and rectangle pairs, ApplyPlacement writes
 * the non-empty ones into the clip's controls, and IsPlaced checks a control against that result.
 */
#include "view/view_geometry.h"

#include <algorithm>
#include <cmath>

#include "project/clip_controls.h"
#include "view/theme.h"

namespace vellum {

namespace {

constexpr int kButtonHeight = 28;
constexpr int kRowHeight = 24;
constexpr int kSmallRow = 20;
constexpr int kGroupGap = 2 * theme::kGap + 1; // a separator line between two gaps
constexpr int kInGroupGap = theme::kInset;
constexpr int kMinButton = 40;
constexpr int kScaleSliderWidth = 150;
constexpr int kPanelHeading = 22; // PaintPanel's heading

// The tool row's groups from the left, and the right end's.
const std::vector<std::vector<int>>& LeftGroups() {
    // Built once on first use; each inner vector is one group, and a separator is drawn between
    // neighbouring groups.
    static const std::vector<std::vector<int>> groups{
        {1, 387}, {342, 343}, {360, 139}, {356, 358, 370}};
    return groups;
}
const std::vector<int>& RightGroup() {
    static const std::vector<int> group{477, 591};
    return group;
}
// Shown at the right end only where the row has room for them.
const std::vector<int>& SpareGroup() {
    static const std::vector<int> group{479, 224, 120, 592};
    return group;
}

// When the insets exceed the rectangle, this returns an empty default Rect rather than an inverted
// one, so callers can simply test empty().
Rect Deflate(const Rect& r, int dx, int dy) {
    Rect out{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
    return out.empty() ? Rect{} : out;
}

// A rectangle cut to the region, never negative.
Rect Within(const Rect& r, const Rect& region) { return Intersect(r, region); }

// Records which groups are laid, the padding added to every caption and a factor applied to every
// button width. PlaceToolRow and ToolRowSeparators each rebuild it from the same row and width
// function, which is why their positions line up.
struct RowPlan {
    std::vector<std::vector<int>> left;
    std::vector<int> spare;
    std::vector<int> right;
    int padding = 0;
    double shrink = 1.0;
};

// Each button is its caption width plus padding, or 60 plus padding when there is no width
// function; the scale slider is fixed at kScaleSliderWidth. The result is scaled by shrink,
// truncated and floored at kMinButton. For example, captions of 50 and 70 with padding 24 and
// shrink 0.5 give 37, raised to 40, and 47.
int GroupWidth(const std::vector<int>& group, const CaptionWidth& width, int padding,
               double shrink) {
    int total = 0;
    for (size_t i = 0; i < group.size(); ++i) {
        int w = group[i] == kCtlScaleWorkspaceOutput ? kScaleSliderWidth
                                                     : (width ? width(group[i]) : 60) + padding;
        w = std::max(kMinButton, static_cast<int>(w * shrink));
        total += w + (i ? kInGroupGap : 0);
    }
    return total;
}

// Mirrors the order PlaceToolRow uses: an outer gap at each end, left groups joined by kGroupGap,
// then a gap before the right group and another before the spare group when it is kept.
int PlanWidth(const RowPlan& plan, const CaptionWidth& width) {
    int total = theme::kGap;
    for (size_t g = 0; g < plan.left.size(); ++g)
        total += GroupWidth(plan.left[g], width, plan.padding, plan.shrink) + (g ? kGroupGap : 0);
    total += kGroupGap + GroupWidth(plan.right, width, plan.padding, plan.shrink);
    if (!plan.spare.empty())
        total += kGroupGap + GroupWidth(plan.spare, width, plan.padding, plan.shrink);
    return total + theme::kGap;
}

// Drops the spare group, then narrows the padding, then shrinks every button
// alike, until the row fits.
RowPlan PlanRow(const Rect& row, const CaptionWidth& width) {
    // Starts with a padding of 24, falling back to 12, and no shrinking.
    RowPlan plan{LeftGroups(), SpareGroup(), RightGroup(), 2 * 12, 1.0};
    if (PlanWidth(plan, width) <= row.width())
        return plan;
    plan.spare.clear();
    if (PlanWidth(plan, width) <= row.width())
        return plan;
    plan.padding = 2 * 6;
    const int needed = PlanWidth(plan, width);
    // The shrink factor is the available width over the needed width, for example 600 / 800 =
    // 0.75, and never goes below 0.3. Because of that floor and the kMinButton minimum, the row
    // can still overflow; PlaceToolRow then drops the left controls that run into the right end.
    // The needed > 0 test avoids dividing by zero.
    if (needed > row.width() && needed > 0)
        plan.shrink = std::max(0.3, static_cast<double>(row.width()) / needed);
    return plan;
}

// Measures each control on its own through GroupWidth, so it gets the same padding, shrink and
// minimum as the planned total. A control that runs past the row gets a clipped or empty rectangle
// from Within.
void PlaceGroup(const std::vector<int>& group, int* x, int top, const RowPlan& plan,
                const CaptionWidth& width, const Rect& row, std::vector<PlacedControl>* out) {
    for (size_t i = 0; i < group.size(); ++i) {
        const int w = GroupWidth({group[i]}, width, plan.padding, plan.shrink);
        if (i)
            *x += kInGroupGap;
        out->push_back({group[i], Within(Rect{*x, top, *x + w, top + kButtonHeight}, row)});
        *x += w;
    }
}

} // namespace

std::vector<PlacedControl> PlaceToolRow(const Rect& row, CaptionWidth width) {
    std::vector<PlacedControl> out;
    if (row.empty())
        return out;
    const RowPlan plan = PlanRow(row, width);
    // Centres the buttons vertically; in a row shorter than kButtonHeight they start at the top
    // and are cut at the bottom.
    const int top = row.top + std::max(0, (row.height() - kButtonHeight) / 2);
    int x = row.left + theme::kGap;
    for (size_t g = 0; g < plan.left.size(); ++g) {
        if (g)
            x += kGroupGap;
        PlaceGroup(plan.left[g], &x, top, plan, width, row, &out);
    }
    // The right end, laid from the right edge back; a control from the left
    // that would run into it is left out rather than drawn under it.
    int right_x = row.right - theme::kGap - GroupWidth(plan.right, width, plan.padding, plan.shrink);
    // Removes left controls whose right edge comes within kGap of the right group.
    std::erase_if(out, [&](const PlacedControl& p) { return p.rect.right > right_x - theme::kGap; });
    int rx = right_x;
    PlaceGroup(plan.right, &rx, top, plan, width, row, &out);
    // The spare group survives planning only when the full unshrunk plan fits, so it cannot
    // overlap the left groups.
    if (!plan.spare.empty()) {
        int sx = right_x - kGroupGap - GroupWidth(plan.spare, width, plan.padding, plan.shrink);
        PlaceGroup(plan.spare, &sx, top, plan, width, row, &out);
    }
    return out;
}

// Repeats the left-group walk of PlaceToolRow. After each group except the last, it adds a line
// kGap past that group's end, inside the kGroupGap before the next group. It does not consider
// controls removed by PlaceToolRow's overlap check.
std::vector<int> ToolRowSeparators(const Rect& row, CaptionWidth width) {
    std::vector<int> xs;
    if (row.empty())
        return xs;
    const RowPlan plan = PlanRow(row, width);
    int x = row.left + theme::kGap;
    for (size_t g = 0; g < plan.left.size(); ++g) {
        if (g) {
            xs.push_back(x + theme::kGap);
            x += kGroupGap;
        }
        x += GroupWidth(plan.left[g], width, plan.padding, plan.shrink);
    }
    const int right_x =
        row.right - theme::kGap - GroupWidth(plan.right, width, plan.padding, plan.shrink);
    if (!plan.spare.empty())
        xs.push_back(right_x - theme::kGap - 1);
    return xs;
}

// Stacks rows downward from the cursor y; every row spans the full inner width.
DetailGeometry ComputeDetailGeometry(const Rect& detail) {
    DetailGeometry g;
    const Rect in = Deflate(detail, theme::kGap + 1, theme::kGap + 1);
    if (in.empty())
        return g;
    int y = in.top;
    // A row that does not fit whole is left out, not squeezed.
    auto take = [&](int h) {
        // Moving y to the bottom makes every later take fail as well, so no row ever appears below
        // a missing one.
        if (y + h > in.bottom) {
            y = in.bottom;
            return Rect{};
        }
        Rect r{in.left, y, in.right, y + h};
        y += h;
        return r.empty() ? Rect{} : r;
    };
    auto halves = [&](const Rect& r, Rect* a, Rect* b) {
        if (r.empty())
            return;
        // The halves are (width - kGap) / 2 wide, truncated, so any remainder goes to the right
        // half.
        const int mid = r.left + (r.width() - theme::kGap) / 2;
        *a = Within(Rect{r.left, r.top, mid, r.bottom}, r);
        *b = Within(Rect{mid + theme::kGap, r.top, r.right, r.bottom}, r);
    };

    // Everything but the frame and the effect list has a fixed height; the
    // frame takes what is left up to its 4:3 height, the list the rest.
    const int times_height = 14 + kSmallRow;
    // Totals the rows and gaps taken below, apart from the frame and the effect list.
    const int fixed = kRowHeight + theme::kGap + theme::kGap + kRowHeight + theme::kGap +
                      times_height + theme::kGap + 3 * kSmallRow + 2 * theme::kInset +
                      theme::kGap + kRowHeight + theme::kInset + theme::kInset + kRowHeight;
    const int min_list = 2 * g.effect_row_height;
    const int flexible = std::max(0, in.height() - fixed);
    // The frame gets what remains after the fixed rows and two effect rows, capped at three
    // quarters of the width. With an inner width of 320 the cap is 240, so a flexible height of
    // 400 gives the frame 240 whenever min_list is at most 160.
    const int frame_height =
        std::clamp(flexible - min_list, 0, std::max(0, in.width() * 3 / 4));

    g.heading = take(kRowHeight);
    if (!g.heading.empty()) {
        const int s = g.heading.height();
        g.type_icon = Within(Rect{g.heading.left, g.heading.top, g.heading.left + s, g.heading.bottom},
                             g.heading);
        // The information button only where it clears the icon.
        if (g.heading.width() >= 2 * s + 2 * theme::kGap)
            g.info = Within(
                Rect{g.heading.right - s, g.heading.top, g.heading.right, g.heading.bottom},
                g.heading);
        // The name fills the space between the icon and the information button, or runs to the
        // heading's right edge when there is no button.
        g.name = Within(Rect{g.type_icon.right + theme::kGap, g.heading.top,
                             (g.info.empty() ? g.heading.right : g.info.left - theme::kGap),
                             g.heading.bottom},
                        g.heading);
    }
    y += theme::kGap;
    g.frame_area = take(frame_height);
    y += theme::kGap;
    halves(take(kRowHeight), &g.mute_audio, &g.mute_video);
    y += theme::kGap;
    g.times = take(times_height);
    if (!g.times.empty()) {
        // Three equal thirds with a gap between them; pixels left over from the division stay
        // unused on the right.
        const int third = (g.times.width() - 2 * theme::kGap) / 3;
        int x = g.times.left;
        for (Rect* r : {&g.start_time, &g.size, &g.offset}) {
            *r = Within(Rect{x, g.times.top, x + third, g.times.bottom}, g.times);
            x += third + theme::kGap;
        }
    }
    y += theme::kGap;
    // The caption column is 88 wide, or a third of the width if that is less; the value rectangle
    // starts after it.
    const int caption = std::min(88, in.width() / 3);
    for (auto [row, value] : {std::pair{&g.title, &g.title_value},
                              std::pair{&g.author, &g.author_value},
                              std::pair{&g.copyright, &g.copyright_value}}) {
        *row = take(kSmallRow);
        if (!row->empty())
            *value = Within(Rect{row->left + caption, row->top, row->right, row->bottom}, *row);
        y += theme::kInset;
    }
    // Replaces the inset after the last small row with a full gap.
    y += theme::kGap - theme::kInset;
    // The effects: tabs, at least one row of the list, and the add buttons,
    // all or nothing.
    if (y + 2 * kRowHeight + g.effect_row_height + 2 * theme::kInset > in.bottom)
        return g;
    halves(take(kRowHeight), &g.audio_tab, &g.video_tab);
    // The add buttons are pinned to the bottom, so the list absorbs whatever height the frame did
    // not take.
    const int list_bottom = in.bottom - kRowHeight - theme::kInset;
    g.effect_list = Within(Rect{in.left, y, in.right, list_bottom}, in);
    y = list_bottom + theme::kInset;
    halves(take(kRowHeight), &g.add_audio_effect, &g.add_video_effect);
    return g;
}

PreviewGeometry ComputePreviewGeometry(const Rect& preview) {
    PreviewGeometry g;
    const Rect in{preview.left + 1, preview.top + kPanelHeading, preview.right - 1,
                  preview.bottom - 1};
    if (in.empty())
        return g;
    // The transport strip is pinned to the bottom; the stage fills the space above it, or the
    // whole inner area when the strip is empty.
    const int transport_height = kButtonHeight + 2 * theme::kInset;
    g.transport = Within(Rect{in.left, in.bottom - transport_height - theme::kInset, in.right,
                              in.bottom - theme::kInset},
                         in);
    g.stage = Within(Rect{in.left + theme::kGap, in.top, in.right - theme::kGap,
                          g.transport.empty() ? in.bottom : g.transport.top},
                     in);
    if (!g.transport.empty()) {
        const int button = 44;
        const int time = 120;
        const int total = button + theme::kGap + time + theme::kGap + button;
        // Centres backward, time and forward as one block. In a strip narrower than the block,
        // left falls before the strip and Within cuts the outer buttons.
        const int left = g.transport.left + (g.transport.width() - total) / 2;
        const int top = g.transport.top + (g.transport.height() - kButtonHeight) / 2;
        g.backward = Within(Rect{left, top, left + button, top + kButtonHeight}, g.transport);
        const int tl = left + button + theme::kGap;
        g.global_time = Within(Rect{tl, top, tl + time, top + kButtonHeight}, g.transport);
        const int fl = tl + time + theme::kGap;
        g.forward = Within(Rect{fl, top, fl + button, top + kButtonHeight}, g.transport);
    }
    if (!g.stage.empty()) {
        // Corner squares are at most 16 wide, and no more than a quarter of the stage's width or
        // height; when s is 0 the corners stay empty.
        const int s = std::min({16, g.stage.width() / 4, g.stage.height() / 4});
        const Rect& st = g.stage;
        if (s > 0) {
            g.corners[0] = Rect{st.left, st.top, st.left + s, st.top + s};
            g.corners[1] = Rect{st.right - s, st.top, st.right, st.top + s};
            g.corners[2] = Rect{st.left, st.bottom - s, st.left + s, st.bottom};
            g.corners[3] = Rect{st.right - s, st.bottom - s, st.right, st.bottom};
        }
    }
    return g;
}

Rect OutputFrameScreenRect(const Rect& stage, int width, int height, double scale) {
    if (stage.empty() || width <= 0 || height <= 0)
        return Rect{};
    // Fitted inside a margin, so the corner items never cover the picture.
    const Rect inner = Deflate(stage, 18, 18).empty() ? stage : Deflate(stage, 18, 18);
    const long long aw = inner.width(), ah = inner.height();
    // Fits the frame's aspect ratio inside the inner area, using long long so that aw * height
    // cannot overflow. For an inner area of 400×400 and a 640×480 frame, w = 400 and h = 300; a
    // scale of 0.5 gives 200×150, placed at left + 100, top + 125.
    long long w = aw, h = aw * height / width;
    if (h > ah) {
        h = ah;
        w = ah * width / height;
    }
    // The scale only reduces the size; values of 1 or more, and values of 0 or less, leave the
    // fitted size unchanged.
    if (scale < 1.0 && scale > 0.0) {
        w = std::llround(w * scale);
        h = std::llround(h * scale);
    }
    // Keeps at least one pixel, so the result is never empty once the inputs are valid.
    w = std::max<long long>(w, 1);
    h = std::max<long long>(h, 1);
    const int left = inner.left + static_cast<int>((aw - w) / 2);
    const int top = inner.top + static_cast<int>((ah - h) / 2);
    return Rect{left, top, left + static_cast<int>(w), top + static_cast<int>(h)};
}

ParametersGeometry ComputeParametersGeometry(const Rect& params) {
    ParametersGeometry g;
    const Rect in{params.left + 1 + theme::kGap, params.top + kPanelHeading,
                  params.right - 1 - theme::kGap, params.bottom - 1 - theme::kGap};
    if (in.empty())
        return g;
    // A heading row, then the list from just below it to the bottom.
    g.heading = Within(Rect{in.left, in.top, in.right, in.top + kRowHeight}, in);
    g.list = Within(Rect{in.left, g.heading.bottom + theme::kInset, in.right, in.bottom}, in);
    return g;
}

Rect ProgressStopRect(const Rect& progress) {
    if (progress.empty())
        return Rect{};
    // The stop button sits at the right end, 56 wide or a third of the strip if that is less.
    const int w = std::min(56, progress.width() / 3);
    return Within(Rect{progress.right - theme::kGap - w, progress.top + 3,
                       progress.right - theme::kGap, progress.bottom - 3},
                  progress);
}

// The bar fills the space left of the stop button, and is empty whenever the stop button is.
Rect ProgressBarRect(const Rect& progress) {
    const Rect stop = ProgressStopRect(progress);
    if (stop.empty())
        return Rect{};
    return Within(Rect{progress.left + theme::kGap, progress.top + 7, stop.left - theme::kGap,
                       progress.bottom - 7},
                  progress);
}

// Tool row first, then the detail, transport and corner controls. Rectangles may be empty here;
// ApplyPlacement filters them out.
std::vector<PlacedControl> PlaceViewControls(const WorkspaceLayout& layout, CaptionWidth width) {
    std::vector<PlacedControl> out = PlaceToolRow(layout.tool_row, std::move(width));
    const DetailGeometry d = ComputeDetailGeometry(layout.detail);
    const std::pair<int, Rect> detail[] = {
        {207, d.type_icon},  {367, d.info},          {368, d.mute_audio},
        {369, d.mute_video}, {344, d.start_time},    {345, d.size},
        {382, d.offset},     {544, d.title_value},   {545, d.author_value},
        {363, d.copyright_value}, {361, d.audio_tab}, {362, d.video_tab},
        {365, d.add_audio_effect}, {366, d.add_video_effect},
    };
    for (const auto& [id, rect] : detail)
        out.push_back({id, rect});
    const PreviewGeometry p = ComputePreviewGeometry(layout.preview);
    out.push_back({347, p.backward});
    out.push_back({346, p.global_time});
    out.push_back({348, p.forward});
    for (int i = 0; i < 4; ++i)
        out.push_back({497 + i, p.corners[i]});
    return out;
}

std::vector<PlacedControl> ApplyPlacement(ClipControls& controls,
                                          const std::vector<PlacedControl>& placed) {
    // A control the window is too small for keeps the place it had; it is
    // neither painted nor found by the pointer.
    std::vector<PlacedControl> shown;
    for (const PlacedControl& p : placed) {
        if (p.rect.empty())
            continue;
        // Ids with no control in the clip are skipped as well, so the returned list holds only
        // controls that were actually moved.
        if (UIControl* control = controls.find(p.id)) {
            control->set_rect(p.rect);
            shown.push_back(p);
        }
    }
    return shown;
}

// The first entry with the id decides the result, and an empty rectangle never counts as placed.
bool IsPlaced(const std::vector<PlacedControl>& placed, int id, const Rect& rect) {
    for (const PlacedControl& p : placed)
        if (p.id == id)
            return p.rect == rect && !rect.empty();
    return false;
}

} // namespace vellum
