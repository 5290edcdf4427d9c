/*
 * Keeps each child's lane number and the arrangement view's zoom. Lane moves open a lane with
 * InsertTrack, place the clip, then let CompactTracks lift clips one lane at a time until none can
 * rise. The zoom functions write span and start into the header and mirror them into the committed
 * copy; lane height and scroll live only in the view record. Each operation answers result flags,
 * 0 when nothing changed.
 */
#include "project/tracks.h"

#include <algorithm>
#include <cstdint>

#include "project/clip.h"

namespace vellum {

namespace {

void SetTrack(Clip& clip, int track) {
    clip.header().track = track;
}

int TrackOf(const Clip& clip) {
    return clip.header().track;
}

// SetViewSpan, FullView and ViewItemOnly each call this right after writing the header's view span
// or start, so the committed copy never lags behind the shown view.
void KeepViewCommitted(Clip& arrangement) {
    arrangement.committed().view_span = arrangement.header().view_span;
    arrangement.committed().view_start = arrangement.header().view_start;
}

ResultFlags SetViewSpan(Clip& arrangement, std::int64_t span) {
    ClipHeader& h = arrangement.header();
    const std::int64_t length = arrangement.GetLength();
    // The span is first raised to 30 ms and then capped at the length, so an arrangement shorter
    // than 30 ms shows its whole length; a negative length leaves a negative span, which the next
    // test rejects.
    span = std::min(std::max<std::int64_t>(span, kMinViewSpanMs), length);
    if (span < 0 || span == h.view_span)
        return 0;
    // Example: length 1000, start 800 and a new span of 400 move the start to 600, the last start
    // whose span still ends at 1000.
    h.view_span = static_cast<int>(span);
    // The start follows so that the span stays inside the arrangement.
    h.view_start = static_cast<int>(
        std::clamp<std::int64_t>(h.view_start, 0, std::max<std::int64_t>(length - span, 0)));
    KeepViewCommitted(arrangement);
    return kResultHandled;
}

ResultFlags SetLaneHeight(Clip& arrangement, int height) {
    height = std::clamp(height, kMinLaneHeight, kMaxLaneHeight);
    if (height == arrangement.view().lane_height)
        return 0;
    arrangement.view().lane_height = height;
    return kResultHandled;
}

} // namespace

int TrackCount(const Clip& arrangement) {
    int count = 0;
    // This counts up to the highest lane number, not the distinct lanes: children on lanes 0 and 3
    // give 4.
    for (int i = 0; i < arrangement.clip_count(); ++i)
        count = std::max(count, TrackOf(*arrangement.clip(i)) + 1);
    return count;
}

int InsertTrack(Clip& arrangement, int n) {
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        Clip& child = *arrangement.clip(i);
        if (TrackOf(child) >= n)
            SetTrack(child, TrackOf(child) + 1);
    }
    return TrackCount(arrangement);
}

bool Overlap(const Clip& a, const Clip& b) {
    const std::int64_t a_start = a.GetStart();
    const std::int64_t b_start = b.GetStart();
    // Spans are half-open: a clip at 0 of length 100 and one at 100 do not overlap, since 100 <
    // 100 fails.
    return a_start < b_start + b.GetLength() && b_start < a_start + a.GetLength();
}

bool TrackIsFree(const Clip& arrangement, const Clip& clip, int n) {
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        const Clip& other = *arrangement.clip(i);
        // The clip is skipped by address, so its own lane counts as free when nothing else there
        // overlaps it.
        if (&other != &clip && TrackOf(other) == n && Overlap(other, clip))
            return false;
    }
    return true;
}

int FirstFreeTrack(const Clip& arrangement, const Clip& clip) {
    const int count = TrackCount(arrangement);
    for (int n = 0; n < count; ++n)
        if (TrackIsFree(arrangement, clip, n))
            return n;
    return count;
}

void CompactTracks(Clip& arrangement) {
    // Every pass lowers at least one track number, so this ends.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i < arrangement.clip_count(); ++i) {
            Clip& child = *arrangement.clip(i);
            const int track = TrackOf(child);
            // A clip rises only one lane per pass, and lowering one clip can free the lane above
            // another, so passes repeat until one changes nothing.
            if (track > 0 && TrackIsFree(arrangement, child, track - 1)) {
                SetTrack(child, track - 1);
                changed = true;
            }
        }
    }
}

ResultFlags MoveClipTrack(Clip& arrangement, Clip& clip, int command) {
    if (arrangement.IndexOfClip(&clip) < 0)
        return 0;
    const int track = TrackOf(clip);
    switch (command) {
    case kCmdTrackUp:
        if (track < 1)
            return 0;
        // Opening lane track - 1 pushes its clips, and the moved clip itself, one lane down; the
        // clip then takes the emptied lane above its former neighbours.
        InsertTrack(arrangement, track - 1);
        SetTrack(clip, track - 1);
        break;
    case kCmdTrackDown:
        // Lane track + 1 keeps its clips, so the clip lands below them; compaction then lifts it
        // as far as overlaps allow.
        InsertTrack(arrangement, track + 2);
        SetTrack(clip, track + 2);
        break;
    case kCmdTrackTop:
        InsertTrack(arrangement, 0);
        SetTrack(clip, 0);
        break;
    case kCmdTrackBottom:
        // The count still includes the clip, so it goes one lane past the lowest; if it was alone
        // on that lowest lane, compaction brings it back.
        SetTrack(clip, TrackCount(arrangement));
        break;
    default:
        return 0;
    }
    CompactTracks(arrangement);
    return kResultChanged;
}

ResultFlags ZoomInHorizontal(Clip& arrangement) {
    const int span = arrangement.header().view_span;
    if (span == kMinViewSpanMs)
        return 0;
    return SetViewSpan(arrangement, span / 2);
}

ResultFlags ZoomOutHorizontal(Clip& arrangement) {
    const int span = arrangement.header().view_span;
    if (span == arrangement.GetLength())
        return 0;
    // The doubling is done in 64 bits, so a span near the int limit cannot overflow before
    // SetViewSpan caps it at the length.
    return SetViewSpan(arrangement, std::int64_t{span} * 2);
}

ResultFlags ZoomInVertical(Clip& arrangement) {
    const int height = arrangement.view().lane_height;
    if (height == kMaxLaneHeight)
        return 0;
    return SetLaneHeight(arrangement, height * 2);
}

ResultFlags ZoomOutVertical(Clip& arrangement) {
    const int height = arrangement.view().lane_height;
    if (height == kMinLaneHeight)
        return 0;
    return SetLaneHeight(arrangement, height / 2);
}

ResultFlags FullView(Clip& arrangement) {
    ResultFlags flags = 0;
    ClipHeader& h = arrangement.header();
    if (h.view_span != arrangement.GetLength() || h.view_start != 0) {
        h.view_span = arrangement.GetLength();
        h.view_start = 0;
        KeepViewCommitted(arrangement);
        flags |= kResultHandled;
    }
    ArrangementView& view = arrangement.view();
    // There is at least one lane, so an empty arrangement divides by 1; a lanes area of 600 over 4
    // lanes gives 150-pixel lanes.
    const int tracks = std::max(TrackCount(arrangement), 1);
    if (view.lanes_area_height > 0)
        flags |= SetLaneHeight(arrangement, view.lanes_area_height / tracks);
    if (view.lane_scroll != 0) {
        view.lane_scroll = 0;
        flags |= kResultHandled;
    }
    return flags;
}

ResultFlags ViewItemOnly(Clip& arrangement, const Clip& clip) {
    ClipHeader& h = arrangement.header();
    const std::int64_t end = std::int64_t{arrangement.GetStart()} + arrangement.GetLength();
    const std::int64_t start = std::min<std::int64_t>(
        std::max(arrangement.GetStart(), clip.GetStart()), end);
    h.view_start = static_cast<int>(start);
    h.view_span = clip.GetLength();
    KeepViewCommitted(arrangement);
    ArrangementView& view = arrangement.view();
    if (view.lanes_area_height > 0)
        view.lane_height = std::clamp(view.lanes_area_height, kMinLaneHeight, kMaxLaneHeight);
    // Scrolling by whole lanes puts the clip's lane at the top: lane 2 at 512-pixel lanes scrolls
    // by 1024.
    view.lane_scroll = TrackOf(clip) * view.lane_height;
    return kResultHandled;
}

} // namespace vellum
