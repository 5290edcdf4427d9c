/*
 * Paints a list of selected clips, one row each, top down. SelectedClips decides the order: the
 * current clip first when the selection lacks it, then the selection. PaintSelectedClipRows stops
 * at the first row that does not fit whole. Each row may begin with three square "i", "A" and "V"
 * boxes, is filled with the colour Preferences gives for the clip's selection colour id (lightened
 * where it crosses the detail area), and carries a 4:3 thumbnail placed by the clip's time and its
 * name. An empty selection shows three embossed hint lines instead, and zero rows are reported.
 */
#include "view/selected_clip_rows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/canvas.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "project/clip.h"
#include "view/theme.h"
#include "view/timeline_geometry.h"
#include "view/timeline_thumbnails.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

// This grey is the colour of every row's name label.
constexpr ColorRef kRowLabel = 0x7F7F7F;
// These are the string ids of the three hints, top down; each is drawn in the colour at the same
// index of kHintColors.
constexpr int kHints[3] = {307, 331, 332};
constexpr ColorRef kHintColors[3] = {MakeColorRef(255, 0, 0), MakeColorRef(0, 255, 0), MakeColorRef(0, 0, 255)};

// The boxes look like those on the clip strips: a blank box where the clip
// has nothing of that kind, red while muted.
void Box(Canvas& canvas, const Rect& r, const char* letter, bool present, bool muted) {
    // An absent stream gets the ground colour, a muted one red, and any other the raised colour.
    canvas.FillRect(r, !present ? theme::kGround : muted ? MakeColorRef(0x9A, 0x32, 0x32) : theme::kRaised);
    canvas.FrameRect(r, theme::kBorder);
    if (present)
        canvas.DrawText(letter, r, kTextCenter | kTextVCenter | kTextSingleLine, theme::SmallFont(),
                        TextStyle{theme::kText});
}

} // namespace

std::vector<const Clip*> SelectedClips(const Clip& arrangement) {
    const std::vector<Clip*>& selection = arrangement.selection();
    std::vector<const Clip*> clips;
    // One extra slot is reserved for the current clip, which may be prepended.
    clips.reserve(selection.size() + 1);
    const Clip* current = arrangement.current_clip();
    // A null current clip is skipped. One already in the selection is not added again, so no clip
    // gets two rows.
    if (current && std::find(selection.begin(), selection.end(), current) == selection.end())
        clips.push_back(current);
    clips.insert(clips.end(), selection.begin(), selection.end());
    return clips;
}

ColorRef SelectedRowColor(const Clip& arrangement, const Clip& clip) {
    const ColorRef c = Preferences().BackgroundFor(SelectionColorId(arrangement, clip));
    // Where preferences give no colour, the row falls back to the raised strip colour.
    return c == kNoColor ? theme::kRaised : c;
}

int PaintSelectedClipRows(Canvas& canvas, const SelectedRowsLayout& layout, const Clip& arrangement,
                          const TimelineThumbnails* thumbnails, Surface* background) {
    const Rect& list = layout.list;
    // A row height of zero or less would stack every row at the top, so nothing is drawn.
    if (list.empty() || layout.row_height <= 0)
        return 0;
    const std::vector<const Clip*> selection = SelectedClips(arrangement);
    if (selection.empty()) {
        if (background)
            canvas.Tile(*background, list);
        else
            canvas.FillRect(list, theme::kPanel);
        // The list is split into three equal bands. The remainder of the division is left blank at
        // the bottom: a height of 100 gives bands of 33 ending at 99.
        const int h = list.height() / 3;
        for (int i = 0; i < 3; ++i) {
            const Rect row{list.left, list.top + i * h, list.right, list.top + (i + 1) * h};
            const std::string text = StringById(kHints[i]);
            const uint32_t flags = kTextCenter | kTextVCenter | kTextSingleLine;
            // Each hint is drawn white one pixel up-left, black one pixel down-right, then in its
            // colour, which gives it an embossed edge.
            const Rect up{row.left - 1, row.top - 1, row.right - 1, row.bottom - 1};
            const Rect down{row.left + 1, row.top + 1, row.right + 1, row.bottom + 1};
            canvas.DrawText(text, up, flags, theme::UiFont(), TextStyle{0xFFFFFF});
            canvas.DrawText(text, down, flags, theme::UiFont(), TextStyle{0});
            canvas.DrawText(text, row, flags, theme::UiFont(), TextStyle{kHintColors[i]});
        }
        // Hints are not rows, so the count stays zero.
        return 0;
    }
    int drawn = 0;
    for (const Clip* clip : selection) {
        const int top = list.top + drawn * layout.row_height;
        // Only whole rows are drawn; the first row that would cross the bottom ends the list.
        if (top + layout.row_height > list.bottom)
            break;
        Rect row{list.left, top, list.right, top + layout.row_height};
        const ColorRef color = SelectedRowColor(arrangement, *clip);
        if (layout.info_boxes) {
            // The boxes are squares of the row height. At a height of 20 they take columns 0–20,
            // 20–40 and 40–60, and the row proper starts at 60.
            const int box = layout.row_height;
            const ClipHeader& h = clip->header();
            Box(canvas, Rect{row.left, row.top, row.left + box, row.bottom}, "i", true, false);
            Box(canvas, Rect{row.left + box, row.top, row.left + 2 * box, row.bottom}, "A", clip->has_audio(),
                h.audio_mute != 0);
            Box(canvas, Rect{row.left + 2 * box, row.top, row.left + 3 * box, row.bottom}, "V", clip->has_video(),
                h.video_mute != 0);
            row.left += 3 * box;
        }
        // If the boxes use up the width, no row is left and the loop stops.
        if (row.empty())
            break;
        canvas.FillRect(row, color);
        canvas.FillRect(Intersect(row, layout.detail), LightenHalf(color));
        // The picture at the clip's current time, kept inside the row.
        if (Surface* picture = thumbnails ? thumbnails->Find(clip) : nullptr) {
            const int h = row.height();
            // The thumbnail box is 4:3 of the row height: a height of 20 gives a width of 26.
            const int w = h * 4 / 3;
            // The length is at least 1, so the time range passed to TimeToX is never empty.
            const int length = std::max(1, clip->GetLength());
            int x = TimeToX(clip->time(), clip->offset(), clip->offset() + length, row.left, row.right);
            // The box is kept inside the row. When the row is narrower than the box, the upper
            // bound falls back to row.left and the box is pinned left.
            x = std::clamp(x, row.left, std::max(row.left, row.right - w));
            const Rect frame{x, row.top, x + w, row.bottom};
            // Fitted into 95 % of the box when larger, centred.
            const Rect inner{frame.left + w / 40, frame.top + h / 40, frame.right - w / 40, frame.bottom - h / 40};
            Rect fit = FitRect(inner, picture->width(), picture->height());
            // A picture that already fits is shown at its own size, centred in the box, rather
            // than being enlarged by FitRect.
            if (picture->width() <= inner.width() && picture->height() <= inner.height()) {
                const int l = frame.left + (w - picture->width()) / 2;
                const int t = frame.top + (h - picture->height()) / 2;
                fit = Rect{l, t, l + picture->width(), t + picture->height()};
            }
            canvas.Stretch(*picture, Rect{0, 0, picture->width(), picture->height()}, fit);
        }
        const ClipHeader& h = clip->header();
        // The name field need not end in a zero; strnlen keeps the read within the field.
        std::string label(h.name, strnlen(h.name, sizeof h.name));
        // A current video effect is named in preference to an audio one.
        const VarItem* effect = clip->current_video_effect() ? clip->current_video_effect()
                                                             : clip->current_audio_effect();
        if (effect && layout.normal_mode)
            label += " (" + StringById(effect->GetID()) + ")";
        canvas.DrawText(label, Rect{row.left + theme::kGap, row.top, row.right - 4, row.bottom},
                        kTextLeft | kTextVCenter | kTextSingleLine | kTextEndEllipsis, theme::SmallFont(),
                        TextStyle{kRowLabel});
        ++drawn;
    }
    return drawn;
}

} // namespace vellum
