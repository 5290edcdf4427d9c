#pragma once
// The lanes (tracks) of an arrangement and the arrangement view's zoom.
//
// Each child sits on a track (ClipHeader::track, 0 = the top lane). Two clips
// overlap when their time spans intersect; spans that only touch do not.
// Moving a clip between lanes inserts an empty lane where it goes and then
// compacts: every clip floats up to the highest lane where it overlaps
// nothing above it, so no lane is left empty.

#include "item/item.h"

namespace vellum {

class Clip;

// Clip menu commands that move a clip between lanes.
inline constexpr int kCmdTrackUp = 2;
inline constexpr int kCmdTrackDown = 3;
inline constexpr int kCmdTrackTop = 4;
inline constexpr int kCmdTrackBottom = 5;

inline constexpr int kMinViewSpanMs = 30;
inline constexpr int kMinLaneHeight = 10;
inline constexpr int kMaxLaneHeight = 512;

// max(track) + 1 over the children; 0 for an empty arrangement.
int TrackCount(const Clip& arrangement);
// Every child on track n or below moves one lane down; answers the new count.
int InsertTrack(Clip& arrangement, int n);
bool Overlap(const Clip& a, const Clip& b);
// No other child on track n overlaps the clip.
bool TrackIsFree(const Clip& arrangement, const Clip& clip, int n);
// The first lane where the clip overlaps nothing; a new lane below the last
// when there is none.
int FirstFreeTrack(const Clip& arrangement, const Clip& clip);
void CompactTracks(Clip& arrangement);
// One of the kCmdTrack* moves of a child, then compaction: kResultChanged,
// or 0 when the move is not possible (Up from the top lane, a clip that is
// not a child, an unknown command).
ResultFlags MoveClipTrack(Clip& arrangement, Clip& clip, int command);

// The horizontal zoom halves or doubles the span of time shown, within
// 30 ms and the arrangement's length; the vertical zoom doubles or halves
// the lane height within 10..512 pixels. Each answers kResultHandled, or 0
// when the view was already at its limit. The span and view start are kept
// in the committed copy as well, so the Apply/Undo pair leaves the zoom alone.
ResultFlags ZoomInHorizontal(Clip& arrangement);
ResultFlags ZoomOutHorizontal(Clip& arrangement);
ResultFlags ZoomInVertical(Clip& arrangement);
ResultFlags ZoomOutVertical(Clip& arrangement);
// The whole arrangement in view, the lanes fitted to the lanes area.
ResultFlags FullView(Clip& arrangement);
// The clip's time span in view and its lane at the top, one lane filling the
// lanes area.
ResultFlags ViewItemOnly(Clip& arrangement, const Clip& clip);

} // namespace vellum
