#pragma once
// A make split into parts that separate machines make at the same time and a
// join puts back together: which frames each part holds, and the tag a part
// file carries so that the join can tell whether the parts belong together.
//
// Frame i of a make of `total` frames belongs to part floor(i x N / total) + 1
// of N: every frame to exactly one part, the parts in frame order, their
// sizes differing by at most one. With more parts than frames some parts hold
// none.
//
// A part's frames keep the times of the whole make, so each is composited
// exactly as the single make composites it; its file is numbered from its own
// first frame, and the tag names that frame, so the join can give every
// frame the number the single make gives it.

#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

// Frames [first, first + count) of the whole make.
struct FrameSpan {
    int first = 0;
    int count = 0;
};

// The frames of part `index` (1-based) of `parts`; an empty span for an index
// outside 1..parts or a count that is not positive.
FrameSpan SegmentFrames(int total_frames, int index, int parts);

// "K/N" with 1 <= K <= N (decimal digits only, N at most kMaxSegments).
// False, with a one-line reason, otherwise.
inline constexpr int kMaxSegments = 100000;
bool ParseSegment(const std::string& text, int* index, int* parts, std::string* error);

// What a part file says about itself.
struct PartTag {
    int index = 0; // 1-based
    int parts = 0;
    int first_frame = 0;
    int frames = 0; // in this part
    int total = 0;  // of the whole make
    int width = 0;
    int height = 0;
    int rate = 0;     // frames a second
    int from_ms = 0;  // the whole make's range
    int to_ms = 0;
};

// "vellum_part=K/N first_frame=F frames=n total=T size=WxH rate=R range=A-B"
std::string FormatPartTag(const PartTag& tag);

// The tag back from its text: every field present once, in range and
// consistent with the others (the part's frames are those SegmentFrames gives
// it, the range holds `total` frames at `rate`). False with a reason
// otherwise; the text may be anything a damaged or foreign file holds.
bool ParsePartTag(const std::string& text, PartTag* tag, std::string* error);

// The frame numbers the media writer gives a make's frames: each frame's
// start time from the first's, in frame periods, rounded, and at least one
// more than the number before. `first` and `count` pick frames of the whole
// make of `total` frames over [from_ms, to_ms); the numbers count from
// frame `origin` (the file's first frame).
std::vector<std::int64_t> MakeFrameNumbers(const PartTag& whole, int origin, int first,
                                           int count);

} // namespace vellum
