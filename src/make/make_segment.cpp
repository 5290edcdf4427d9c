/*
 * Splits a make's frames among parts, reads the --segment argument, and writes and checks the
 * one-line tag that a part file carries. SegmentFrames is the one rule for which frames a part
 * holds. ParsePartTag turns the text back into a PartTag and then reruns that rule to confirm the
 * tag's first_frame and frames. MakeFrameNumbers replays the writer's numbering over the whole
 * make, so a part and the single make agree on each frame's number. The parsing helpers accept
 * only plain decimal digits, so every parsed value is non-negative.
 */
#include "make/make_segment.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "make/make_job.h"

namespace vellum {

namespace {

// ceil(a x b / c) for non-negative values, the product in 64 bits.
int CeilMulDiv(int a, int b, int c) {
    // The 64-bit product keeps index x total_frames from overflowing int. SegmentFrames passes a
    // non-negative a and b and a positive c, so adding c - 1 before dividing rounds up.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    return static_cast<int>((product + c - 1) / c);
}

// A decimal number of at most nine digits, nothing else.
bool ParseCount(const char* begin, const char* end, int* value) {
    // At most nine digits keep v below 10^9, inside int, so the loop cannot overflow. An empty
    // range is refused, so a field such as "frames=" fails.
    if (begin == end || end - begin > 9)
        return false;
    int v = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
    }
    *value = v;
    return true;
}

bool ParseCount(const std::string& text, int* value) {
    return ParseCount(text.data(), text.data() + text.size(), value);
}

// "A<sep>B" with two counts.
bool ParsePair(const std::string& text, char separator, int* a, int* b) {
    // Only the first separator splits the text. In "1/2/3" the second count gets "2/3" and fails
    // on the slash.
    const std::size_t at = text.find(separator);
    if (at == std::string::npos)
        return false;
    return ParseCount(text.data(), text.data() + at, a) &&
           ParseCount(text.data() + at + 1, text.data() + text.size(), b);
}

} // namespace

FrameSpan SegmentFrames(int total_frames, int index, int parts) {
    if (total_frames <= 0 || parts <= 0 || index < 1 || index > parts)
        return {};
    // Part k holds the frames i with (k - 1) x total <= i x N < k x total.
    const int first = CeilMulDiv(index - 1, total_frames, parts);
    const int end = CeilMulDiv(index, total_frames, parts);
    return {first, end - first};
}

bool ParseSegment(const std::string& text, int* index, int* parts, std::string* error) {
    int k = 0;
    int n = 0;
    if (!ParsePair(text, '/', &k, &n)) {
        *error = "--segment takes K/N (part K of N parts), not '" + text + "'";
        return false;
    }
    // The parts count is checked before the part, so the part's message can name a valid upper
    // bound.
    if (n < 1 || n > kMaxSegments) {
        *error = "--segment " + text + ": the number of parts must be 1 to " +
                 std::to_string(kMaxSegments);
        return false;
    }
    if (k < 1 || k > n) {
        *error = "--segment " + text + ": the part must be 1 to " + std::to_string(n);
        return false;
    }
    *index = k;
    *parts = n;
    return true;
}

std::string FormatPartTag(const PartTag& t) {
    char text[256];
    // Ten integers of at most eleven characters each, plus the fixed text, stay well under the
    // 256-byte buffer, so snprintf does not cut the tag.
    std::snprintf(text, sizeof text,
                  "vellum_part=%d/%d first_frame=%d frames=%d total=%d size=%dx%d rate=%d "
                  "range=%d-%d",
                  t.index, t.parts, t.first_frame, t.frames, t.total, t.width, t.height, t.rate,
                  t.from_ms, t.to_ms);
    return text;
}

bool ParsePartTag(const std::string& text, PartTag* tag, std::string* error) {
    static const char* const kKeys[] = {"vellum_part", "first_frame", "frames", "total",
                                        "size",        "rate",        "range"};
    constexpr int kKeyCount = 7;
    std::string values[kKeyCount];
    bool seen[kKeyCount] = {};
    std::size_t at = 0;
    // Fields are split on runs of spaces. Each field must be key=value, and the whole key must
    // equal one of kKeys, so "frame=1" or a field with no "=" counts as unknown.
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string field = text.substr(at, end - at);
        at = end;
        const std::size_t equals = field.find('=');
        int which = -1;
        for (int k = 0; k < kKeyCount && equals != std::string::npos; ++k)
            if (field.compare(0, equals, kKeys[k]) == 0 && std::strlen(kKeys[k]) == equals)
                which = k;
        if (which < 0) {
            *error = "its part tag has an unknown field";
            return false;
        }
        if (seen[which]) {
            *error = std::string("its part tag names ") + kKeys[which] + " twice";
            return false;
        }
        seen[which] = true;
        values[which] = field.substr(equals + 1);
    }
    // Every key must appear once, but the fields may come in any order in the text.
    for (int k = 0; k < kKeyCount; ++k)
        if (!seen[k]) {
            *error = std::string("its part tag has no ") + kKeys[k];
            return false;
        }
    PartTag t;
    // values is indexed in kKeys order, so values[0] holds vellum_part, values[4] holds size and
    // values[6] holds range.
    if (!ParsePair(values[0], '/', &t.index, &t.parts) ||
        !ParseCount(values[1], &t.first_frame) || !ParseCount(values[2], &t.frames) ||
        !ParseCount(values[3], &t.total) || !ParsePair(values[4], 'x', &t.width, &t.height) ||
        !ParseCount(values[5], &t.rate) || !ParsePair(values[6], '-', &t.from_ms, &t.to_ms)) {
        *error = "its part tag has a field that is not a number";
        return false;
    }
    // Beyond the ranges, total must equal MakeFrameCount for this rate and range length, so a tag
    // cannot claim a frame count the make would not produce.
    if (t.parts < 1 || t.parts > kMaxSegments || t.index < 1 || t.index > t.parts ||
        t.width < 1 || t.height < 1 || t.rate < 1 || t.rate > 1000 || t.to_ms <= t.from_ms ||
        MakeFrameCount(t.rate, t.to_ms - t.from_ms) != t.total) {
        *error = "its part tag does not describe a make";
        return false;
    }
    // Rerunning the split ties first_frame and frames to index, parts and total. A tag for part
    // 2/3 of 10 frames with first_frame 5 fails, because part 2 starts at 4.
    const FrameSpan span = SegmentFrames(t.total, t.index, t.parts);
    if (span.first != t.first_frame || span.count != t.frames) {
        *error = "its part tag's frames are not those of part " + values[0];
        return false;
    }
    *tag = t;
    return true;
}

std::vector<std::int64_t> MakeFrameNumbers(const PartTag& whole, int origin, int first,
                                           int count) {
    std::vector<std::int64_t> numbers;
    // A count of zero or less returns an empty vector before any frame time is computed.
    if (count <= 0)
        return numbers;
    numbers.reserve(static_cast<std::size_t>(count));
    const int length = whole.to_ms - whole.from_ms;
    // origin_ms is the time of the file's first frame, and each number counts frame periods after
    // it.
    const int origin_ms = MakeFrameTime(whole.from_ms, length, whole.total, origin);
    // last starts at -1, so the origin frame, whose offset is 0, keeps number 0.
    std::int64_t last = -1;
    // The numbers before `first` only matter for the rule's "one more".
    for (int i = origin; i < first + count; ++i) {
        const int t = MakeFrameTime(whole.from_ms, length, whole.total, i);
        // The writer's rule: rounded frame periods from its first picture.
        std::int64_t n = std::llround(static_cast<double>(t - origin_ms) * whole.rate / 1000.0);
        // When rounding gives a number no larger than the one before, it becomes one more, so the
        // numbers strictly increase: a frame rounding to 4 right after a 4 becomes 5.
        if (n <= last)
            n = last + 1;
        last = n;
        if (i >= first)
            numbers.push_back(n);
    }
    return numbers;
}

} // namespace vellum
