// The time line: the tempo grid's fields, the make times and the zoom
// buttons on top; then the rulers, the make strip, one lane per track with
// the clip strips, the locators and the time cursor; the scroller and the
// lanes' slider. Every rectangle comes from ComputeTimelineGeometry, which
// the hit tests use too.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/canvas.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "project/clip.h"
#include "project/clip_media.h"
#include "variables/tempo_grid.h"
#include "variables/variable.h"
#include "view/ruler.h"
#include "view/selected_clip_rows.h"
#include "view/theme.h"
#include "view/timeline_geometry.h"
#include "view/timeline_hit.h"
#include "view/timeline_thumbnails.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

constexpr int kIdsShowLocators = 475;
constexpr int kIdsSelected = 920;
constexpr int kIdsColorMakeStrip = 624;
constexpr int kIdsColorRulers = 630;
constexpr int kIdsRightClickToImport = 307;
constexpr int kIdsPointerF1ForHelp = 331;
constexpr int kVarPreEffectOpacity = 554;
constexpr int kVarVolume = 123;

constexpr ColorRef kLaneEven = MakeColorRef(0x26, 0x28, 0x2C);
constexpr ColorRef kLaneOdd = MakeColorRef(0x2B, 0x2D, 0x32);
constexpr ColorRef kVideoStrip = MakeColorRef(0x35, 0x5E, 0x78);
constexpr ColorRef kSoundStrip = MakeColorRef(0x3A, 0x6B, 0x48);
constexpr ColorRef kGeneratedStrip = MakeColorRef(0x61, 0x4E, 0x7C);
constexpr ColorRef kArrangementStrip = MakeColorRef(0x76, 0x5E, 0x36);
constexpr ColorRef kEmptyStrip = MakeColorRef(0x4A, 0x4D, 0x54);
constexpr ColorRef kMuted = MakeColorRef(0x9A, 0x32, 0x32);
constexpr ColorRef kLocator = MakeColorRef(0xE8, 0xB3, 0x3C);
constexpr ColorRef kEnvelope = MakeColorRef(0xF2, 0xD4, 0x6B);

// Halves each channel: the shift carries each byte's low bit into the next byte's top, and the
// mask clears it, so 0x80FF40 shifts to 0x407FA0 and masks to 0x407F20.
ColorRef Darker(ColorRef c) { return static_cast<ColorRef>((static_cast<uint32_t>(c) >> 1) & 0x7F7F7Fu); }

// Halfway between two colours.
ColorRef Mix(ColorRef a, ColorRef b) {
    return MakeColorRef((ColorRefRed(a) + ColorRefRed(b)) / 2, (ColorRefGreen(a) + ColorRefGreen(b)) / 2,
                        (ColorRefBlue(a) + ColorRefBlue(b)) / 2);
}

// A kNoColor answer from the preferences falls back to the given theme colour.
ColorRef Or(ColorRef c, ColorRef fallback) { return c == kNoColor ? fallback : c; }

ColorRef StripColor(const Clip& clip) {
    const int type = clip.GetID();
    // Tested in priority order: arrangement or sub-arrangement, then generator, then video, then
    // audio, then the neutral colour.
    if (clip.is_arrangement() || type == kClipTypeSubArrangement)
        return kArrangementStrip;
    if (clip.generator())
        return kGeneratedStrip;
    if (clip.has_video())
        return kVideoStrip;
    if (clip.has_audio())
        return kSoundStrip;
    return kEmptyStrip;
}

// A filled rectangle with its corners cut round (3 pixels) and a one-pixel
// border.
void RoundedBox(Canvas& canvas, const Rect& r, ColorRef fill, ColorRef border) {
    // Boxes under 5 pixels either way are too small for cut corners and get a plain fill and
    // frame.
    if (r.width() < 5 || r.height() < 5) {
        canvas.FillRect(r, fill);
        canvas.FrameRect(r, border);
        return;
    }
    canvas.FillRect(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, fill);
    // Each side stops 2 pixels short of the corners, and one pixel set diagonally inside each
    // corner closes the rounded cut.
    canvas.DrawLine(r.left + 2, r.top, r.right - 2, r.top, border);
    canvas.DrawLine(r.left + 2, r.bottom - 1, r.right - 2, r.bottom - 1, border);
    canvas.DrawLine(r.left, r.top + 2, r.left, r.bottom - 2, border);
    canvas.DrawLine(r.right - 1, r.top + 2, r.right - 1, r.bottom - 2, border);
    canvas.FillRect(Rect{r.left + 1, r.top + 1, r.left + 2, r.top + 2}, border);
    canvas.FillRect(Rect{r.right - 2, r.top + 1, r.right - 1, r.top + 2}, border);
    canvas.FillRect(Rect{r.left + 1, r.bottom - 2, r.left + 2, r.bottom - 1}, border);
    canvas.FillRect(Rect{r.right - 2, r.bottom - 2, r.right - 1, r.bottom - 1}, border);
}

void Button(Canvas& canvas, const Rect& r, const std::string& text, ColorRef fill, ColorRef ink) {
    if (r.empty())
        return;
    RoundedBox(canvas, r, fill, theme::kBorder);
    canvas.DrawText(text, r, kTextCenter | kTextVCenter | kTextSingleLine | kTextEndEllipsis,
                    theme::SmallFont(), TextStyle{ink});
}

// A control under the pointer is lit a little.
ColorRef Lit(ColorRef c) {
    // Adds 24 to each channel, capped at 255, so 0xF0 becomes 0xFF.
    return MakeColorRef(std::min(255, ColorRefRed(c) + 24), std::min(255, ColorRefGreen(c) + 24),
                        std::min(255, ColorRefBlue(c) + 24));
}

void PaintHeader(Canvas& canvas, const TimelineGeometry& g, const Clip& root, const TimelineState& state) {
    const PreferenceStore& store = Preferences();
    // The tempo grid's five fields, in the clip-time colours of the skin.
    const TempoGridValues& tempo = root.tempo_grid().values();
    char text[64];
    for (int k = 0; k < kTempoFieldCount; ++k) {
        const int id = kTempoFieldIds[k];
        std::string label;
        switch (id) {
        case 336:
            // Shown with three decimals.
            std::snprintf(text, sizeof text, "%01.3f", tempo.beats_per_minute);
            label = text;
            break;
        case 337: label = std::to_string(tempo.units_per_bar); break;
        case 338: label = std::to_string(tempo.unit_size); break;
        case 339: {
            const QuantizeMode* mode = FindQuantizeMode(tempo.quantize);
            label = mode ? StringById(mode->id) : StringById(kQuantizeOff);
            break;
        }
        default: label = "/"; break;
        }
        const Rect& r = g.tempo_fields[k];
        // Id 635 falls to the default label "/" and is drawn as plain dim text, with no button and
        // no hover light.
        if (id == 635) {
            canvas.DrawText(label, r, kTextCenter | kTextVCenter | kTextSingleLine, theme::SmallFont(),
                            TextStyle{theme::kDimText});
            continue;
        }
        const ColorRef fill = Or(store.BackgroundFor(id), theme::kRaised);
        // A pixel apart, so neighbouring fields read as fields of their own.
        Button(canvas, Rect{r.left + 1, r.top, r.right - 1, r.bottom}, label,
               state.hover_id == id ? Lit(fill) : fill, Or(store.ForegroundFor(id), theme::kText));
    }

    // The make times, in the make strip's colours.
    if (!g.make_start_time.empty()) {
        // The label is right-aligned to end 4 pixels before the start box.
        canvas.DrawText(StringById(771),
                        Rect{g.make_times.left, g.make_times.top, g.make_start_time.left - 4, g.make_times.bottom},
                        kTextRight | kTextVCenter | kTextSingleLine, theme::SmallFont(),
                        TextStyle{theme::kDimText});
        const ColorRef ink = Or(store.ForegroundFor(kIdsColorMakeStrip), theme::kText);
        const ColorRef fill = Or(store.BackgroundFor(kIdsColorMakeStrip), theme::kRaised);
        FormatSeconds(root.header().make_start, text, sizeof text);
        Button(canvas, g.make_start_time, text, state.hover_id == 351 ? Lit(fill) : fill, ink);
        canvas.DrawText("-", Rect{g.make_start_time.right, g.make_times.top, g.make_end_time.left, g.make_times.bottom},
                        kTextCenter | kTextVCenter | kTextSingleLine, theme::SmallFont(),
                        TextStyle{theme::kDimText});
        FormatSeconds(root.header().make_end, text, sizeof text);
        Button(canvas, g.make_end_time, text, state.hover_id == 352 ? Lit(fill) : fill, ink);
    }

    // In the order of kZoomButtonIds, since both are indexed by k.
    static const char* const kZoomGlyphs[kZoomButtonCount] = {"H+", "H-", "V+", "V-", "F"};
    for (int k = 0; k < kZoomButtonCount; ++k)
        Button(canvas, g.zoom[k], kZoomGlyphs[k],
               state.hover_id == kZoomButtonIds[k] ? Lit(theme::kRaised) : theme::kRaised, theme::kText);
}

// Extra labels between the ruler's two end labels, at a step that leaves
// room for them, so a time can be read anywhere along the lanes.
void PaintRulerLabels(Canvas& canvas, const Rect& ruler, const TimeRange& range, ColorRef ink) {
    // The smallest step whose labels fall 72 or more pixels apart wins: a 10000 ms view on a
    // 400-pixel ruler gives 40 pixels at 1 s and 80 at 2 s, so labels go every 2 seconds; if even
    // 3600 s is too close, none are drawn.
    static constexpr int kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
    const Font font = theme::SmallFont();
    const int end_label = MeasureText(font, kRulerLabelSample).width + 4;
    const long long span = static_cast<long long>(range.end) - range.start;
    if (span <= 0 || ruler.width() <= 2 * end_label)
        return;
    int step = 0;
    for (int s : kSteps)
        if (static_cast<long long>(s) * 1000 * ruler.width() / span >= 72) {
            step = s;
            break;
        }
    if (!step)
        return;
    // The first whole multiple of the step above the start's whole second, with negative starts
    // read as 0: start 4500 with step 2 gives 4500 / 1000 / 2 = 2, so the first label sits at 6 s.
    const long long first = (std::max(range.start, 0) / 1000 / step + 1) * step;
    for (long long sec = first; sec * 1000 < range.end; sec += step) {
        const int x = TimeToX(static_cast<int>(sec * 1000), range.start, range.end, ruler.left, ruler.right);
        char text[32];
        // From a minute up labels read m:ss, so 125 becomes 2:05; below, 45 reads 45s.
        if (sec >= 60)
            std::snprintf(text, sizeof text, "%lld:%02lld", sec / 60, sec % 60);
        else
            std::snprintf(text, sizeof text, "%llds", sec);
        const Rect box{x + 3, ruler.top, x + 3 + 56, ruler.bottom};
        // A label that would reach into either end label's width is skipped instead of drawn over
        // it.
        if (box.left < ruler.left + end_label + 2 || box.left + MeasureText(font, text).width > ruler.right - end_label - 2)
            continue;
        canvas.DrawText(text, box, kTextLeft | kTextVCenter | kTextSingleLine, font, TextStyle{ink});
    }
}

void PaintEnvelope(Canvas& canvas, const TimelineGeometry& g, const Clip& clip, const Rect& body,
                   int envelope_view) {
    const Variable* var = nullptr;
    // Opacities read the clip's own variable; volumes take the first audio effect that has the
    // volume variable.
    if (envelope_view == kEnvelopeOpacities) {
        var = clip.variables().find_by_id(kVarPreEffectOpacity);
    } else if (envelope_view == kEnvelopeVolumes && clip.has_audio()) {
        for (int i = 0; i < clip.audio_effect_count() && !var; ++i)
            var = clip.audio_effect(i)->variables().find_by_id(kVarVolume);
    }
    if (!var || body.height() < 6)
        return;
    const double low = std::min(var->minimum(), var->maximum());
    const double high = std::max(var->minimum(), var->maximum());
    // Ordering the bounds lets a reversed range still scale, and the negated test also returns on
    // equal bounds or NaN.
    if (!(high > low))
        return;
    const Rect band{body.left, body.top + 2, body.right, body.bottom - 2};
    const Rect shown = Intersect(band, g.lanes);
    if (shown.empty())
        return;
    int last_y = 0;
    // Sampled every second column of the part inside the lanes; each column's time becomes
    // clip-local (lane time minus clip start plus offset) before the value is read, and the low
    // bound maps to band.bottom - 1, the high bound to band.top.
    for (int x = shown.left; x < shown.right; x += 2) {
        const int local = g.XTime(x) - clip.GetStart() + clip.offset();
        const double v = std::clamp(var->value_at(local), low, high);
        const int y = band.bottom - 1 - static_cast<int>((v - low) / (high - low) * (band.height() - 1));
        if (x > shown.left)
            canvas.DrawLine(x - 2, last_y, x, y, kEnvelope);
        last_y = y;
    }
}

void PaintInfoBox(Canvas& canvas, const Rect& r, const char* letter, bool present, bool muted) {
    if (r.empty())
        return;
    // An absent stream gets the ground colour and no letter; a muted one gets the mute colour.
    const ColorRef fill = !present ? theme::kGround : muted ? kMuted : theme::kRaised;
    canvas.FillRect(r, fill);
    canvas.FrameRect(r, theme::kBorder);
    if (present)
        canvas.DrawText(letter, r, kTextCenter | kTextVCenter | kTextSingleLine, theme::SmallFont(),
                        TextStyle{theme::kText});
}

void PaintClipStrip(Canvas& canvas, const TimelineGeometry& g, const Clip& root, const Clip& clip,
                    const ViewContext& view, bool boxes) {
    const ClipStripGeometry s = ClipStrip(g, clip, boxes, clip.has_video());
    // Strips outside the view, or scrolled wholly out of the lanes, are skipped.
    if (s.strip.empty() || Intersect(s.strip, g.lanes).empty())
        return;
    const bool current = root.current_clip() == &clip;
    const int coding = SelectionColorId(root, clip);
    const bool lit = view.timeline && view.timeline->hover_clip == &clip;
    const ColorRef fill = lit ? Lit(StripColor(clip)) : StripColor(clip);
    RoundedBox(canvas, s.strip, fill, Darker(fill));
    const Rect& body = s.body;
    if (body.empty())
        return;
    // A selected clip carries the colour coding of its selection along its top.
    if (coding != 623) {
        const ColorRef mark = Or(Preferences().BackgroundFor(coding), theme::kAccent);
        canvas.FillRect(Rect{body.left + 1, body.top, body.right - 1, std::min(body.bottom, body.top + 3)}, mark);
    }
    if (!s.thumbnail.empty()) {
        Surface* picture = view.thumbnails ? view.thumbnails->Find(&clip) : nullptr;
        if (picture) {
            const Rect fit = FitRect(s.thumbnail, picture->width(), picture->height());
            canvas.FillRect(s.thumbnail, 0);
            canvas.Stretch(*picture, Rect{0, 0, picture->width(), picture->height()}, fit);
        } else {
            // Without a kept copy, the box holds the darker strip colour as a placeholder.
            canvas.FillRect(s.thumbnail, Darker(fill));
        }
        canvas.FrameRect(s.thumbnail, Darker(fill));
    }
    PaintEnvelope(canvas, g, clip, body, root.view().envelope_view);
    const ClipHeader& h = clip.header();
    PaintInfoBox(canvas, s.info, "i", true, false);
    PaintInfoBox(canvas, s.audio_mute, "A", clip.has_audio(), h.audio_mute != 0);
    PaintInfoBox(canvas, s.video_mute, "V", clip.has_video(), h.video_mute != 0);
    // A name box narrower than a letter and its ellipsis would show only dots.
    if (s.name.width() >= 16) {
        // The header name is a fixed array that need not end in a terminator, so strnlen bounds
        // its length; an empty name falls back to the string for the clip's type id.
        std::string name(h.name, strnlen(h.name, sizeof h.name));
        if (name.empty())
            name = StringById(clip.GetID());
        canvas.DrawText(name, s.name, kTextLeft | kTextVCenter | kTextSingleLine | kTextEndEllipsis,
                        theme::SmallFont(), TextStyle{theme::kText});
    }
    if (current) {
        // The current clip gets a 2-pixel frame, and each grip gets a tick over its middle third;
        // a clip of the extended selection (622) gets a one-pixel frame.
        canvas.FrameRect(s.strip, theme::kAccent, 2);
        for (const Rect& grip : {s.left_grip, s.right_grip})
            if (!grip.empty()) {
                canvas.FillRect(grip, theme::kAccent);
                const int mid = grip.left + grip.width() / 2;
                canvas.DrawLine(mid, grip.top + grip.height() / 3, mid, grip.bottom - grip.height() / 3,
                                theme::kText);
            }
    } else if (coding == 622) {
        canvas.FrameRect(s.strip, theme::kAccent);
    }
}

void PaintLanes(Canvas& canvas, const TimelineGeometry& g, const Clip& root, const ViewContext& view) {
    const Rect& lanes = g.lanes;
    if (lanes.empty())
        return;
    canvas.FillRect(lanes, kLaneEven);
    canvas.FillRect(g.heads, theme::kPanel);
    canvas.DrawLine(g.heads.right - 1, g.heads.top, g.heads.right - 1, g.heads.bottom, theme::kBorder);
    for (int track = 0; track < g.lane_count; ++track) {
        const Rect lane = g.LaneRect(track);
        // Lanes scrolled wholly above or below the lanes rectangle are skipped; partly shown ones
        // are drawn clipped.
        if (lane.bottom <= lanes.top || lane.top >= lanes.bottom)
            continue;
        const Rect shown = Intersect(lane, lanes);
        canvas.FillRect(shown, track % 2 ? kLaneOdd : kLaneEven);
        // The separator on a lane's last row is drawn only while that row is inside the lanes.
        if (lane.bottom - 1 < lanes.bottom)
            canvas.DrawLine(lanes.left, lane.bottom - 1, lanes.right, lane.bottom - 1, theme::kBorder);
        const Rect head = Intersect(Rect{g.heads.left, lane.top, g.heads.right - 1, lane.bottom}, g.heads);
        if (head.empty())
            continue;
        if (lane.bottom - 1 < lanes.bottom)
            canvas.DrawLine(head.left, lane.bottom - 1, head.right, lane.bottom - 1, theme::kBorder);
        const int middle = lane.top + lane.height() / 2;
        // The last lane is the empty drop lane and gets no name; names are string 770 with the
        // 1-based track number, drawn only while the lane's middle is inside the heads column.
        if (track < g.lane_count - 1 && middle >= g.heads.top && middle < g.heads.bottom) {
            const std::string text = StringById(770) + " " + std::to_string(track + 1);
            canvas.DrawText(text, Intersect(Rect{head.left + theme::kGap, lane.top, head.right - 4, lane.bottom}, head),
                            kTextLeft | kTextVCenter | kTextSingleLine | kTextEndEllipsis,
                            theme::SmallFont(), TextStyle{theme::kDimText});
        }
    }
    // The view's seconds, faintly, behind the clips.
    int columns[1024];
    // The count is capped at the buffer's 1024 entries.
    const int count = std::min(RulerSecondColumns(lanes, g.range.start, g.range.end, columns, 1024), 1024);
    const ColorRef grid = MakeColorRef(0x33, 0x35, 0x3B);
    for (int i = 0; i < count; ++i)
        canvas.DrawLine(columns[i], lanes.top, columns[i], lanes.bottom, grid);

    const bool boxes = ShowsClipInfoBoxes();
    const Clip* current = root.current_clip();
    // The current clip is painted after all the others so it lies on top, the order the hit test
    // walks backwards.
    for (int i = 0; i < root.clip_count(); ++i)
        if (root.clip(i) != current)
            PaintClipStrip(canvas, g, root, *root.clip(i), view, boxes);
    if (current && root.IndexOfClip(current) >= 0)
        PaintClipStrip(canvas, g, root, *current, view, boxes);

    // An empty arrangement shows two centred hint lines, one above and one below the lanes'
    // middle.
    if (root.clip_count() == 0) {
        const int mid = lanes.top + lanes.height() / 2;
        canvas.DrawText(StringById(kIdsRightClickToImport), Rect{lanes.left, mid - 22, lanes.right, mid},
                        kTextCenter | kTextVCenter | kTextSingleLine, theme::UiFont(),
                        TextStyle{theme::kDimText});
        canvas.DrawText(StringById(kIdsPointerF1ForHelp), Rect{lanes.left, mid, lanes.right, mid + 22},
                        kTextCenter | kTextVCenter | kTextSingleLine, theme::SmallFont(),
                        TextStyle{theme::kDimText});
    }
}

void PaintMakeStrip(Canvas& canvas, const TimelineGeometry& g, const Clip& root) {
    if (g.make_strip.empty())
        return;
    canvas.FillRect(g.make_strip, theme::kGround);
    const PreferenceStore& store = Preferences();
    const ColorRef coding = Or(store.BackgroundFor(kIdsColorMakeStrip), theme::kAccent);
    const MakeStripGeometry m = MakeStrip(g, root);
    // The bar takes a half mix of the coding colour and the panel, and the handles the full coding
    // colour; both are clipped to the strip, since a pinned end can reach past it.
    canvas.FillRect(Intersect(m.bar, g.make_strip), Mix(coding, theme::kPanel));
    for (const Rect& handle : {m.start_handle, m.end_handle})
        if (!handle.empty())
            canvas.FillRect(Intersect(handle, g.make_strip), coding);
    // The label sits in the heads column, left of the strip.
    canvas.DrawText(StringById(771), Rect{g.heads.left + theme::kGap, g.make_strip.top, g.make_strip.left - 4, g.make_strip.bottom},
                    kTextLeft | kTextVCenter | kTextSingleLine, theme::SmallFont(), TextStyle{theme::kDimText});
}

// The rows of the selected clips under the lanes: each in its colour
// coding, lightened along the lanes' columns, with its boxes, its picture
// at its time and its name.
void PaintSelectedRows(Canvas& canvas, const TimelineGeometry& g, const Clip& root, const ViewContext& view) {
    const Rect& band = g.selected_rows;
    if (band.empty())
        return;
    // The fill reaches area.right - 1, covering the slider column beside the rows as well.
    canvas.FillRect(Rect{band.left, band.top, g.area.right - 1, band.bottom}, theme::kPanel);
    // The rows end in the lane heads' column with their boxes and a tab of
    // their full colour; along the lanes they are lightened, so the name
    // (in the grey of the colour coding) reads on them.
    constexpr int kTab = 4;
    SelectedRowsLayout layout;
    layout.row_height = kSelectedRowHeight;
    layout.info_boxes = ShowsClipInfoBoxes();
    const int boxes = layout.info_boxes ? 3 * layout.row_height : 0;
    // With boxes shown, the list starts three row heights plus the tab left of the lanes, 3 * 18 +
    // 4 = 58 pixels, but never left of the band.
    layout.list = Rect{std::max(band.left, g.lanes.left - kTab - boxes), band.top, band.right, band.bottom};
    layout.detail = Rect{g.lanes.left, band.top, g.lanes.right, band.bottom};
    PaintSelectedClipRows(canvas, layout, root, view.thumbnails, nullptr);
    const Rect caption{band.left + theme::kGap, band.top, layout.list.left - 4, band.top + kSelectedRowHeight};
    const std::string text = StringById(kIdsSelected);
    // The caption takes what is left of the heads column before the list and is drawn only if it
    // fits whole.
    if (MeasureText(theme::SmallFont(), text).width <= caption.width())
        canvas.DrawText(text, caption, kTextLeft | kTextVCenter | kTextSingleLine, theme::SmallFont(),
                        TextStyle{theme::kDimText});
    canvas.DrawLine(band.left, band.top, g.area.right - 1, band.top, theme::kBorder);
}

void PaintScrollers(Canvas& canvas, const TimelineGeometry& g) {
    for (const Rect& track : {g.scroller, g.slider})
        if (!track.empty())
            canvas.FillRect(track, theme::kGround);
    const Rect thumb = ScrollerThumb(g);
    if (!thumb.empty())
        RoundedBox(canvas, thumb, theme::kRaised, theme::kBorder);
    const Rect slider = SliderThumb(g);
    if (!slider.empty())
        RoundedBox(canvas, slider, theme::kRaised, theme::kBorder);
}

void PaintLocators(Canvas& canvas, const TimelineGeometry& g, const Clip& root, bool lines) {
    if (!Preferences().LayoutFlag(kIdsShowLocators))
        return;
    const ClipHeader& h = root.header();
    for (int k = 0; k < kLocatorCount; ++k) {
        const int t = h.locators[k];
        // Times of 0 or below count as unset and are skipped, as are those outside the range.
        if (t <= 0 || t < g.range.start || t > g.range.end)
            continue;
        const int x = g.TimeX(t);
        if (lines) {
            // Dashed: 3 pixels drawn, 3 skipped, down the lanes.
            for (int y = g.lanes.top; y < g.lanes.bottom; y += 6)
                canvas.DrawLine(x, y, x, std::min(y + 3, g.lanes.bottom), kLocator);
            continue;
        }
        // Otherwise a 12x11 flag at the top of the ruler, numbered from 1.
        const Rect flag{x, g.top_ruler.top, x + 12, g.top_ruler.top + 11};
        canvas.FillRect(Intersect(flag, g.top_ruler), kLocator);
        char text[4];
        std::snprintf(text, sizeof text, "%d", k + 1);
        canvas.DrawText(text, flag, kTextCenter | kTextVCenter | kTextSingleLine, theme::SmallFont(),
                        TextStyle{theme::kGround});
    }
}

void PaintTimeCursor(Canvas& canvas, const TimelineGeometry& g, const Clip& root) {
    const int t = root.time();
    if (t < g.range.start || t > g.range.end || g.lanes.empty())
        return;
    // Two pixels wide; at the very end it stays inside the lanes.
    const int x = std::min(g.TimeX(t), g.lanes.right - 2);
    // The line runs from the top ruler's top to the bottom ruler's bottom, or to the lanes' edge
    // where a ruler is empty.
    const int top = g.top_ruler.empty() ? g.lanes.top : g.top_ruler.top;
    const int bottom = g.bottom_ruler.empty() ? g.lanes.bottom : g.bottom_ruler.bottom;
    canvas.FillRect(Rect{x, top, x + 2, bottom}, theme::kAccent);
    // A head on the top ruler.
    for (int row = 0; row < 6 && !g.top_ruler.empty(); ++row)
        canvas.FillRect(Rect{x - 5 + row, top + row, x + 7 - row, top + row + 1}, theme::kAccent);
}

} // namespace

void PaintTimeline(Canvas& canvas, const Rect& area, const ViewContext& view) {
    if (area.empty())
        return;
    canvas.FillRect(area, theme::kPanel);
    canvas.FrameRect(area, theme::kBorder);
    const TimelineState fallback;
    // Without kept state, a default state with no scroll and no hover is used.
    const TimelineState& state = view.timeline ? *view.timeline : fallback;
    const Clip& root = view.root;
    const TimelineGeometry g = ComputeTimelineGeometry(area, root, state);

    // The lanes first: strips reaching past them (scrolled, or tall) are
    // covered by the rulers, the make strip and the scroller painted after.
    PaintLanes(canvas, g, root, view);
    // Locator lines go over the strips but under the rulers; their flags come near the end, over
    // the top ruler.
    PaintLocators(canvas, g, root, /*lines=*/true);
    // Painted after the lanes, covering strips that reach into the band.
    PaintSelectedRows(canvas, g, root, view);

    canvas.FillRect(g.header, theme::kPanel);
    PaintHeader(canvas, g, root, state);
    canvas.DrawLine(area.left, g.header.bottom - 1, area.right, g.header.bottom - 1, theme::kBorder);

    const PreferenceStore& store = Preferences();
    const ColorRef ruler_ink = Or(store.ForegroundFor(kIdsColorRulers), theme::kText);
    const ColorRef ruler_ground = Or(store.BackgroundFor(kIdsColorRulers), theme::kRaised);
    PaintRuler(canvas, g.top_ruler, g.range.start, g.range.end, ruler_ink, ruler_ground);
    PaintRulerLabels(canvas, g.top_ruler, g.range, ruler_ink);
    PaintRuler(canvas, g.bottom_ruler, g.range.start, g.range.end, ruler_ink, ruler_ground);

    // The current time left of the top ruler.
    if (!g.time_display.empty()) {
        char text[32];
        FormatSeconds(root.time(), text, sizeof text);
        canvas.FillRect(g.time_display, theme::kGround);
        canvas.DrawText(text, Rect{g.time_display.left + theme::kGap, g.time_display.top, g.time_display.right - 4, g.time_display.bottom},
                        kTextLeft | kTextVCenter | kTextSingleLine, theme::TitleFont(),
                        TextStyle{theme::kAccent});
    }
    // The column left of the make strip, the bottom ruler and the scroller.
    const Rect make_head{g.time_display.left, g.make_strip.top, g.make_strip.left, g.make_strip.bottom};
    // The lanes went first, so these fills cover strip parts that reach into the columns beside
    // the make strip, bottom ruler and scroller.
    if (!make_head.empty())
        canvas.FillRect(make_head, theme::kPanel);
    if (!g.bottom_ruler.empty())
        canvas.FillRect(Rect{g.area.left + 1, g.bottom_ruler.top, g.bottom_ruler.left, g.area.bottom - 1}, theme::kPanel);
    // The corner below the slider, beside the bottom ruler and scroller.
    if (!g.slider.empty())
        canvas.FillRect(Rect{g.slider.left, g.bottom_ruler.top, g.area.right - 1, g.area.bottom - 1}, theme::kPanel);
    PaintMakeStrip(canvas, g, root);
    PaintScrollers(canvas, g);
    PaintLocators(canvas, g, root, /*lines=*/false);
    // Painted last, so the cursor and its head lie over everything else.
    PaintTimeCursor(canvas, g, root);
}

} // namespace vellum
