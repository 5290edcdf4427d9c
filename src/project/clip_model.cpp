/*
 * Places clips in time and fits a root arrangement around its children. It also holds helpers over
 * the clip tree: recursive tests for audio, video and pictures, copying a tempo grid down, mapping
 * local time to media time, registering each kind of clip's variables, and key-framing rectangles.
 * Time sums run in 64-bit and go back to int through ClampToInt, so starts plus lengths saturate
 * instead of wrapping. FitArrangement moves the children, the make strip, the view and the global
 * time by the same offset, with FitView last.
 */
#include "project/clip_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "project/clip.h"
#include "platform/sized_block.h"
#include "platform/surface.h"
#include "project/clip_media.h"
#include "variables/registrations.h"

namespace vellum {

namespace {

// Saturates, for example a 64-bit INT_MAX + 1 becomes INT_MAX.
int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Summed in 64-bit, so a start near INT_MAX plus a length cannot overflow.
std::int64_t EndOf(const Clip& clip) {
    return static_cast<std::int64_t>(clip.GetStart()) + clip.GetLength();
}

// The last part of fitting an arrangement: the view follows the content.
void FitView(Clip& arrangement, bool whole_view, std::int64_t shift) {
    ClipHeader& h = arrangement.header();
    const std::int64_t length = arrangement.GetLength();
    std::int64_t span = h.view_span;
    std::int64_t view_start = h.view_start;
    // A view that showed the whole length before the fit widens to the new length.
    if (whole_view) {
        view_start = 0;
        span = length;
    }
    // The view moves by the same amount as the children, so it keeps showing the same content: a
    // view start of 3000 with a shift of 2000 becomes 1000.
    view_start -= shift;
    // A span that covers the new length collapses to the whole arrangement.
    if (span >= length) {
        view_start = 0;
        span = length;
    } else {
        // Otherwise the view is kept inside the content; with length 5000 and span 2000, a start
        // of -500 becomes 0 and 3500 becomes 3000.
        view_start = std::clamp<std::int64_t>(view_start, 0, length - span);
    }
    h.view_span = ClampToInt(span);
    h.view_start = ClampToInt(view_start);
}

} // namespace

// The loop stops at the item without a parent, so the root's own start is never added: a clip at
// 100 inside an arrangement at 2000 under the root gives 2100.
int GlobalStart(const Clip& clip) {
    std::int64_t sum = clip.GetStart();
    for (const UIItem* item = clip.parent(); item && item->parent(); item = item->parent())
        sum += item->GetStart();
    return ClampToInt(sum);
}

int End(const Clip& clip) {
    return ClampToInt(EndOf(clip));
}

bool SetVideoFormat(Clip& clip, int format_id) {
    if (!clip.is_arrangement())
        return true;
    // A render reads the format.
    EditScope edit(clip);
    const FrameSize size = VideoFormatSize(format_id);
    clip.header().video_format = format_id;
    clip.committed().video_format = format_id;
    clip.set_frame_rect(Rect{0, 0, size.width, size.height});
    return true;
}

ResultFlags SetFrameRate(Clip& clip, int rate_id) {
    // Writing the committed copy too means a later Undo, which copies committed back into the
    // header, keeps the new rate.
    clip.header().frame_rate = rate_id;
    clip.committed().frame_rate = rate_id;
    return clip.HandleResult(kResultHandled);
}

void FitArrangement(Clip& arrangement) {
    if (!arrangement.is_arrangement() || arrangement.clip_count() == 0)
        return;
    ClipHeader& h = arrangement.header();
    // Taken before SetRange changes the length, so it records whether the view showed everything
    // before the fit.
    const bool whole_view = h.view_span == arrangement.GetLength();
    // Nested arrangements are left alone; only the root is fitted.
    if (arrangement.parent())
        return;

    const bool auto_adjust = arrangement.auto_adjust_make_strip();
    std::int64_t min = std::numeric_limits<std::int64_t>::max();
    std::int64_t max = std::numeric_limits<std::int64_t>::min();
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        const Clip& child = *arrangement.clip(i);
        min = std::min<std::int64_t>(min, child.GetStart());
        max = std::max(max, EndOf(child));
    }
    // When the make strip does not follow the arrangement, its ends widen the bounds so the fit
    // never cuts into it.
    if (!auto_adjust) {
        min = std::min<std::int64_t>(min, h.make_start);
        max = std::max<std::int64_t>(max, h.make_end);
    }

    // With children at 2000 to 4000 and 3000 to 7000, min is 2000 and max 7000: the children move
    // to 0 and 1000 and the length becomes 5000.
    if (min != 0) {
        for (int i = 0; i < arrangement.clip_count(); ++i) {
            Clip& child = *arrangement.clip(i);
            child.SetStart(ClampToInt(child.GetStart() - min));
        }
        if (!auto_adjust) {
            h.make_start = ClampToInt(h.make_start - min);
            h.make_end = ClampToInt(h.make_end - min);
        }
    }

    const int length = ClampToInt(max - min);
    arrangement.SetRange(0, length);
    if (auto_adjust) {
        h.make_start = 0;
        h.make_end = length;
    }
    // Written into the committed copy so an Undo does not bring back the pre-fit strip.
    arrangement.committed().make_start = h.make_start;
    arrangement.committed().make_end = h.make_end;

    FitView(arrangement, whole_view, min);

    // Moving the global time by -min keeps the same content under the cursor; the clamps below
    // then pull a time outside the content back to 0 or to the length.
    arrangement.MoveGlobalTime(ClampToInt(-min));
    if (arrangement.time() < 0)
        arrangement.SetGlobalTime(0);
    else if (arrangement.time() > length)
        arrangement.SetGlobalTime(length);
}

bool QualifiesAsAudioMaster(const Clip& clip) {
    return clip.has_audio() && !clip.has_video();
}

int AudioMasterIndex(const Clip& arrangement) {
    const Clip* master = arrangement.audio_master();
    return master ? arrangement.IndexOfClip(master) : -1;
}

// Packs the values into a zeroed byte image (a double at offset 0, 32-bit integers at 8, 12, 16
// and 20) and restores the grid from it, so every remaining byte is zero.
void SetTempoValues(TempoGrid& grid, const TempoGridValues& values) {
    std::array<std::uint8_t, TempoGrid::kStoredBytes> image{};
    StoreF64(image.data(), values.beats_per_minute);
    StoreI32(image.data() + 8, values.unit_size);
    StoreI32(image.data() + 12, values.units_per_bar);
    StoreI32(image.data() + 16, values.quantize);
    StoreU32(image.data() + 20, values.further);
    grid.Restore(image);
}

void MusicTimeChange(Clip& arrangement) {
    const TempoGridValues values = arrangement.tempo_grid().values();
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        Clip& child = *arrangement.clip(i);
        // Nested arrangements keep their own grids and are not descended into.
        if (!child.is_arrangement())
            SetTempoValues(child.tempo_grid(), values);
    }
}

// Depth first, stopping at the first clip found.
bool HasAudio(const Clip& clip) {
    if (clip.has_audio())
        return true;
    for (int i = 0; i < clip.clip_count(); ++i)
        if (HasAudio(*clip.clip(i)))
            return true;
    return false;
}

bool HasVideo(const Clip& clip) {
    // A generator counts as video even without media.
    if (clip.has_video() || clip.generator())
        return true;
    for (int i = 0; i < clip.clip_count(); ++i)
        if (HasVideo(*clip.clip(i)))
            return true;
    return false;
}

bool HasPictures(const Clip& clip) {
    if (clip.media() && clip.media()->kind() == ClipMedia::Kind::Picture)
        return true;
    for (int i = 0; i < clip.clip_count(); ++i)
        if (HasPictures(*clip.clip(i)))
            return true;
    return false;
}

int MediaTimeAt(const Clip& clip, int t) {
    const ClipMedia* media = clip.media();
    // Media with neither sound nor pictures, like a missing mapper below, leaves the time
    // unchanged.
    if (!media || (!media->has_audio() && !media->has_video()))
        return t;
    const Variable* mapper = clip.variables().find_by_id(kClipTimeMapper.id);
    if (!mapper)
        return t;
    return MediaTimeOf(media->duration_ms(), mapper->value_at(t));
}

int MediaTimeOf(int duration_ms, double mapped) {
    double product = static_cast<double>(duration_ms) * mapped;
    if (std::isnan(product))
        return 0;
    // The product comes out of four roundings to a double, each off by at
    // most half a unit in the last place (2^-53 of the value): the mapper's
    // interpolation (two products, their sum, the quotient by the span) and
    // the product with the duration. Between key values of one sign no
    // cancellation enlarges that, so the exact product lies within 4 x 2^-53
    // of the computed one, relatively. An integer closer than that is the
    // exact product, and truncating the computed 1719.9999999999998 of
    // 10000 x 0.172 would show the frame before 1720. Eight times the
    // machine epsilon (16 x 2^-53) leaves room for key values that were
    // themselves rounded from decimals, yet is far below any true fraction
    // a clip's times make (1719.9999999 is 1719: 6 x 10^-11 of the value,
    // more than 30 000 times the slack).
    constexpr double kRoundingSlack = 8 * std::numeric_limits<double>::epsilon();
    const double nearest = std::round(product);
    // The snap is relative to the size of the value, so 1719.9999999999998 becomes 1720 before
    // truncation, while a true fraction stays as it is.
    if (std::fabs(product - nearest) <= std::fabs(nearest) * kRoundingSlack)
        product = nearest;
    // Truncation is toward zero, so -3.7 gives -3.
    const double media_time = std::trunc(product);
    // Clamped before the cast, because casting a double outside int's range is undefined.
    if (media_time >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (media_time <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(media_time);
}

void RegisterMediaClipVariables(Clip& clip, bool with_time_mapper) {
    VariableTable& table = clip.variables();
    table.register_group(kSourceRectangleVars);
    table.register_group(kDestinationRectangleVars);
    table.register_variable(kClipVarsHeading);
    // Without the mapper, MediaTimeAt returns local time as media time.
    if (with_time_mapper)
        table.register_variable(kClipTimeMapper);
    table.register_variable(kStartOpacity);
}

void RegisterArrangementVariables(Clip& clip) {
    VariableTable& table = clip.variables();
    table.register_group(kSourceRectangleVars);
    table.register_group(kDestinationRectangleVars);
    table.register_group(kForegroundColourVars);
    table.register_group(kBackgroundColourVars);
    table.register_group(kFontVars);
    table.register_group(kShadowVars);
    table.register_group(kClipVars);
}

namespace {

bool SetRectVariables(VarItem& item, int first_id, int t, const NormalizedRect& r) {
    VariableTable& v = item.variables();
    // All four variables are checked first, so nothing is changed when one is missing.
    for (int id = first_id; id < first_id + 4; ++id)
        if (!v.find_by_id(id))
            return false;
    // Each set_value call comes before `&& all`, so all four are written even after a refusal, and
    // the result is false if any was refused.
    bool all = v.set_value(first_id, t, r.left);
    all = v.set_value(first_id + 1, t, r.top) && all;
    all = v.set_value(first_id + 2, t, r.right) && all;
    return v.set_value(first_id + 3, t, r.bottom) && all;
}

} // namespace

bool SetSourceRect(VarItem& item, int t, const NormalizedRect& r) {
    return SetRectVariables(item, kSourceLeft.id, t, r);
}

bool SetDestinationRect(VarItem& item, int t, const NormalizedRect& r) {
    return SetRectVariables(item, kDestinationLeft.id, t, r);
}

bool SetEffectRect(VarItem& effect, int t, const NormalizedRect& r) {
    return SetRectVariables(effect, kEffectLeft.id, t, r);
}

} // namespace vellum
