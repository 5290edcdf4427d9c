// The clip detail: the current clip's picture with room for its source
// rectangle editor, its kind, name and mutes, its times, the project's
// title, author and copyright, and the clip's effect lists.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/canvas.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "view/control_view.h"
#include "view/theme.h"
#include "view/view_geometry.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

// String-table ids for this view's own texts; the bare numbers handed to PointerState and
// PaintViewControl below are control ids, and for the three time fields the same id also fetches
// the caption through StringById.
constexpr int kIdsAudioEffectsTab = 780;
constexpr int kIdsVideoEffectsTab = 781;
constexpr int kIdsAddAudioShort = 782;
constexpr int kIdsAddVideoShort = 783;
constexpr int kIdsNoClip = 784;
constexpr int kIdsNoEffects = 785;
constexpr int kIdsSoundOnly = 786;

// "0:01.250": minutes, seconds and milliseconds.
std::string ClockText(int ms) {
    // The sign is taken off first and the magnitude is widened to long long before llabs, so the
    // three fields only ever see a non-negative value; for example -61250 gives v = 61250, 61250 /
    // 60000 = 1 minute, (61250 / 1000) % 60 = 1 second and 61250 % 1000 = 250, hence "-1:01.250".
    // Minutes do not wrap at an hour, so 3600000 shows as "60:00.000".
    const bool negative = ms < 0;
    const long long v = std::llabs(static_cast<long long>(ms));
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", negative ? "-" : "", v / 60000,
                  (v / 1000) % 60, v % 1000);
    return text;
}

// A letter for the clip's kind on the type icon.
std::string KindLetter(const Clip& clip) {
    // The clip's own id is checked first, so those three kinds keep their letter whatever media
    // they carry; after that, a clip with both picture and sound shows "V", since video is tested
    // before audio.
    switch (clip.GetID()) {
    case kClipTypeSubArrangement:
        return "S";
    case kClipTypeText:
        return "T";
    case kClipTypeGradient:
        return "G";
    default:
        break;
    }
    if (clip.has_video())
        return "V";
    if (clip.has_audio())
        return "A";
    return "?";
}

// A 14-pixel caption strip sits on top and the filled field takes the rest; a value wider than the
// field minus both insets drops the mono font to 11 pixels rather than being cut at once.
void PaintCaptionedValue(Canvas& canvas, const Rect& r, const std::string& caption,
                         const std::string& value) {
    // An empty rectangle means the geometry found no room for this row, so nothing at all is drawn
    // for it.
    if (r.empty())
        return;
    const Rect top{r.left, r.top, r.right, r.top + 14};
    canvas.DrawText(caption, top, 0x8024, theme::SmallFont(), TextStyle{theme::kDimText});
    const Rect field{r.left, top.bottom, r.right, r.bottom};
    canvas.FillRect(field, theme::kField);
    const Rect text{field.left + theme::kInset, field.top, field.right - theme::kInset, field.bottom};
    Font font = theme::MonoFont();
    if (MeasureText(font, value).width > text.width())
        font.pixel_height = 11;
    canvas.DrawText(value, text, 0x8024, font, TextStyle{theme::kText});
}

} // namespace

// The panel is filled and framed before anything else, so every later part paints over it; with no
// current clip, the controls are disabled and the times and effects fall back to the root clip.
void PaintClipDetail(Canvas& canvas, const Rect& area, const ViewContext& view) {
    if (area.empty())
        return;
    canvas.FillRect(area, theme::kPanel);
    canvas.FrameRect(area, theme::kBorder);
    const DetailGeometry g = ComputeDetailGeometry(area);
    Clip& root = view.root;
    Clip* clip = root.current_clip();

    // Heading: the kind, the name, the information button.
    ControlState icon = PointerState(view, 207);
    // The dash stands in for the kind letter when no clip is current.
    icon.text = clip ? KindLetter(*clip) : "\u2013";
    icon.disabled = !clip;
    PaintViewControl(canvas, 207, view, icon);
    const std::string name = clip ? HeaderText(clip->header().name) : StringById(kIdsNoClip);
    canvas.DrawText(name, g.name, 0x8024, theme::TitleFont(),
                    TextStyle{clip ? theme::kText : theme::kDimText});
    ControlState info = PointerState(view, 367);
    info.text = "i";
    info.disabled = !clip;
    PaintViewControl(canvas, 367, view, info);

    // The picture the clip shows, fitted: the source rectangle editor draws
    // over it.
    if (!g.frame_area.empty()) {
        canvas.FillRect(g.frame_area, theme::kStage);
        // An empty result means there is no source frame to show, so a note is drawn instead: the
        // no-clip text, or the sound-only text for a clip with audio and no video. For any other
        // clip the note stays empty and the bare stage shows.
        const Rect shown = SourceFrameScreenRect(g.frame_area, view.source_frame);
        if (!shown.empty()) {
            Surface& frame = *view.source_frame;
            canvas.Stretch(frame, Rect{0, 0, frame.width(), frame.height()}, shown);
        } else {
            std::string note;
            if (!clip)
                note = StringById(kIdsNoClip);
            else if (clip->has_audio() && !clip->has_video())
                note = "\u266A  " + StringById(kIdsSoundOnly);
            canvas.DrawText(note, g.frame_area, 0x8025, theme::SmallFont(),
                            TextStyle{theme::kDimText});
        }
    }

    // Mutes: lit while the clip's sound or picture is off.
    ControlState mute_audio = PointerState(view, 368);
    mute_audio.lit = clip && clip->header().audio_mute != 0;
    mute_audio.disabled = !clip;
    PaintViewControl(canvas, 368, view, mute_audio);
    ControlState mute_video = PointerState(view, 369);
    mute_video.lit = clip && clip->header().video_mute != 0;
    mute_video.disabled = !clip;
    PaintViewControl(canvas, 369, view, mute_video);

    // The clip's place on its time line.
    Clip& timed = clip ? *clip : root;
    // The root stands in when no clip is current, so these fields then show the root's own start,
    // length and offset.
    PaintCaptionedValue(canvas, g.start_time, StringById(344), ClockText(timed.GetStart()));
    PaintCaptionedValue(canvas, g.size, StringById(345), ClockText(timed.GetLength()));
    PaintCaptionedValue(canvas, g.offset, StringById(382), ClockText(timed.GetOffset()));
    // The hover frame uses the control's own rectangle from the root's controls, not the
    // geometry's row, and is skipped when no such control exists.
    for (int id : {344, 345, 382}) {
        const UIControl* control = root.controls().find(id);
        if (control && view.hover_control == id)
            canvas.FrameRect(control->rect(), theme::kRaised);
    }

    // The project's texts, each a caption and a field that opens its editor.
    const std::pair<int, const char*> texts[] = {{544, root.header().title},
                                                 {545, root.header().author},
                                                 {363, root.header().copyright}};
    const Rect rows[] = {g.title, g.author, g.copyright};
    for (int i = 0; i < 3; ++i) {
        if (rows[i].empty())
            continue;
        // Only the caption is laid out from the row; the field itself is painted at its control's
        // rectangle.
        const Rect caption{rows[i].left, rows[i].top, rows[i].left + 80, rows[i].bottom};
        canvas.DrawText(StringById(texts[i].first), caption, 0x8024, theme::SmallFont(),
                        TextStyle{theme::kDimText});
        ControlState field = PointerState(view, texts[i].first);
        // The header text is read up to its first NUL but never past 256 characters; an empty one
        // shows an em dash so the field still has something to click.
        std::string value(texts[i].second, strnlen(texts[i].second, 256));
        field.text = value.empty() ? "\u2014" : value;
        field.field = true;
        PaintViewControl(canvas, texts[i].first, view, field);
    }

    // Effects: the tabs choose the list, the current effect is marked.
    ControlState audio_tab = PointerState(view, 361);
    // Exactly one tab is lit, depending on which list the view shows.
    audio_tab.lit = view.detail_shows_audio;
    audio_tab.text = StringById(kIdsAudioEffectsTab);
    PaintViewControl(canvas, 361, view, audio_tab);
    ControlState video_tab = PointerState(view, 362);
    video_tab.lit = !view.detail_shows_audio;
    video_tab.text = StringById(kIdsVideoEffectsTab);
    PaintViewControl(canvas, 362, view, video_tab);

    if (!g.effect_list.empty()) {
        canvas.FillRect(g.effect_list, theme::kField);
        // The effect list belongs to the same fallback owner as the times: the current clip, else
        // the root.
        const Clip& owner = clip ? *clip : root;
        const bool audio = view.detail_shows_audio;
        const int count = audio ? owner.audio_effect_count() : owner.video_effect_count();
        const VarItem* current = audio ? owner.current_audio_effect() : owner.current_video_effect();
        const int h = g.effect_row_height;
        int y = g.effect_list.top + 2;
        // With no effects, the no-effects text is drawn across the whole list area.
        if (count == 0)
            canvas.DrawText(StringById(kIdsNoEffects), g.effect_list, 0x8025, theme::SmallFont(),
                            TextStyle{theme::kDimText});
        // Rows stop at the last one that fits whole and the rest are not drawn; for example, with
        // h = 20 and a list from 100 to 165, rows start at 102, 122 and 142, and the fourth (162 +
        // 20 > 165) is dropped. A null effect still uses up its row, because the increment runs on
        // continue.
        for (int i = 0; i < count && y + h <= g.effect_list.bottom; ++i, y += h) {
            const VarItem* effect = audio ? owner.audio_effect(i) : owner.video_effect(i);
            if (!effect)
                continue;
            const Rect row{g.effect_list.left + 2, y, g.effect_list.right - 2, y + h};
            // The current effect is found by pointer identity with the owner's current effect of
            // the shown kind.
            const bool is_current = effect == current;
            if (is_current) {
                // The current row is tinted 35% of the way toward the accent and gets a 3-pixel
                // accent bar on its left edge.
                canvas.FillRect(row, MixColor(theme::kField, theme::kAccent, 0.35));
                canvas.FillRect(Rect{row.left, row.top, row.left + 3, row.bottom}, theme::kAccent);
            }
            char number[16];
            // Rows are numbered from 1.
            std::snprintf(number, sizeof number, "%d", i + 1);
            canvas.DrawText(number, Rect{row.left + 8, row.top, row.left + 28, row.bottom}, 0x24,
                            theme::SmallFont(), TextStyle{theme::kDimText});
            // The effect's name is the string-table text for its id.
            canvas.DrawText(StringById(effect->GetID()),
                            Rect{row.left + 28, row.top, row.right - 4, row.bottom}, 0x8024,
                            theme::UiFont(), TextStyle{is_current ? theme::kText : theme::kText});
        }
    }
    ControlState add_audio = PointerState(view, 365);
    add_audio.text = StringById(kIdsAddAudioShort);
    PaintViewControl(canvas, 365, view, add_audio);
    ControlState add_video = PointerState(view, 366);
    add_video.text = StringById(kIdsAddVideoShort);
    PaintViewControl(canvas, 366, view, add_video);
}

// Answers an empty rectangle when there is no frame or no area, which PaintClipDetail takes as its
// cue to write a note instead of stretching a picture.
Rect SourceFrameScreenRect(const Rect& frame_area, const Surface* frame) {
    if (!frame || frame_area.empty())
        return Rect{};
    return FitRect(frame_area, frame->width(), frame->height());
}

} // namespace vellum
