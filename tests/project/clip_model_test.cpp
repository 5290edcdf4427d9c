/*
 * Exercises the clip tree model on small in-memory trees. It covers appending children, global
 * start times, and FitArrangement moving children, make strip, time cursor and view together. It
 * also covers video formats, frame rates, and the media queries built on opened clips. Clips built
 * by AddClip refuse children, while the three-argument root and clips flagged with set_arrangement
 * take them. The media-time tests pin how MediaTimeOf truncates and clamps the product of a
 * duration and a mapped value.
 */
#include "project/clip_model.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <memory>

#include "project/clip.h"
#include "platform/scripted_desktop.h"
#include "platform/surface.h"
#include "project/open_media.h"
#include "project_fakes.h"

namespace vellum {
namespace {

// Returns null when the arrangement refuses another child, either because it is not an arrangement
// or because it is full. The range is set only on success.
Clip* AddClip(Clip& arrangement, int start, int length) {
    Clip* child = arrangement.AppendClip(std::make_unique<Clip>(nullptr));
    if (child)
        child->SetRange(start, length);
    return child;
}

// The result is used without a null check, so the arrangement must have room for one more child.
Clip* AddSubArrangement(Clip& arrangement, int start, int length) {
    Clip* sub = arrangement.AppendClip(std::make_unique<Clip>(nullptr));
    sub->SetID(kClipTypeSubArrangement);
    sub->set_arrangement(true);
    sub->SetRange(start, length);
    return sub;
}

TEST(GlobalStart, AddsTheStartOfEveryAncestorBelowTheRoot) {
    Clip root(nullptr, nullptr, nullptr);
    root.SetStart(700); // the root's own start does not count
    Clip* sub = AddSubArrangement(root, 4000, 10000);
    Clip* clip = AddClip(*sub, 1000, 500);
    // The sub arrangement's 4000 plus the clip's own 1000. End stays in the parent's time: 1000 +
    // 500.
    EXPECT_EQ(GlobalStart(*clip), 5000);
    EXPECT_EQ(GlobalStart(*sub), 4000);
    EXPECT_EQ(End(*clip), 1500);
}

TEST(Arrangement, OnlyArrangementsTakeChildrenAndAtMost512) {
    Clip root(nullptr, nullptr, nullptr);
    Clip* media = AddClip(root, 0, 100);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->AppendClip(std::make_unique<Clip>(nullptr)), nullptr);

    // Starting at 1 counts the media clip already added, so the loop fills the root to exactly
    // kMaxChildClips.
    for (int i = 1; i < kMaxChildClips; ++i)
        ASSERT_NE(AddClip(root, 0, 100), nullptr);
    EXPECT_EQ(root.clip_count(), kMaxChildClips);
    EXPECT_EQ(AddClip(root, 0, 100), nullptr);
}

struct FitCase {
    const char* what;
    bool auto_adjust;
    int make_start, make_end;
    int expect_length;
    int expect_first, expect_second;
    int expect_make_start, expect_make_end;
    int expect_time;
};

// gtest calls this to print a parameter, so a failure names the case by its what text instead of
// dumping its bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.what; }

class FitArrangementTest : public ::testing::TestWithParam<FitCase> {};

// Children at 2000 (1000 long) and 5000 (3000 long), the time cursor at 2500.
TEST_P(FitArrangementTest, MovesChildrenStripAndTimeTogether) {
    const FitCase& c = GetParam();
    Clip root(nullptr, nullptr, nullptr);
    Clip* a = AddClip(root, 2000, 1000);
    Clip* b = AddClip(root, 5000, 3000);
    root.header().auto_adjust_make_strip = c.auto_adjust ? 1 : 0;
    root.header().make_start = c.make_start;
    root.header().make_end = c.make_end;
    root.SetGlobalTime(2500);

    // In the auto adjust case, the earliest child start 2000 becomes 0, so everything moves by
    // -2000. The children go to 0 and 3000 and the cursor to 500, while the length and strip end
    // become 8000 - 2000 = 6000.
    FitArrangement(root);

    EXPECT_EQ(root.GetStart(), 0);
    EXPECT_EQ(root.GetLength(), c.expect_length);
    EXPECT_EQ(root.header().length, c.expect_length);
    EXPECT_EQ(a->GetStart(), c.expect_first);
    EXPECT_EQ(b->GetStart(), c.expect_second);
    EXPECT_EQ(a->header().start, c.expect_first);
    EXPECT_EQ(root.header().make_start, c.expect_make_start);
    EXPECT_EQ(root.header().make_end, c.expect_make_end);
    EXPECT_EQ(root.committed().make_start, c.expect_make_start);
    EXPECT_EQ(root.committed().make_end, c.expect_make_end);
    EXPECT_EQ(root.time(), c.expect_time);
}

// With auto adjust off, the strip takes part. 0..9000 already starts at 0 and ends past the
// content, so nothing moves and the length is 9000. 3000..4000 moves with the content to
// 1000..2000. 6000..12000 moves to 4000..10000 and stretches the length to 10000.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitArrangementTest,
    ::testing::Values(
        FitCase{"auto adjust", true, 0, 0, 6000, 0, 3000, 0, 6000, 500},
        FitCase{"strip holds the start", false, 0, 9000, 9000, 2000, 5000, 0, 9000, 2500},
        FitCase{"strip inside", false, 3000, 4000, 6000, 0, 3000, 1000, 2000, 500},
        FitCase{"strip beyond", false, 6000, 12000, 10000, 0, 3000, 4000, 10000, 500}),
    [](const auto& info) {
        // gtest test names allow only letters, digits and underscores, so each case's spaces
        // become underscores.
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

struct ViewCase {
    int span;
    int expect_span, expect_start;
};

// Children at 2000 (1000 long) and 5000 (3000 long) with the time cursor at
// 6000: the fit moves everything by -2000, the arrangement becomes 6000 long,
// and the view keeps the cursor (now at 4000) in sight.
TEST(FitArrangement, ViewFollowsTheContent) {
    // A span of 2000 places the view at 3000..5000, half a span before the cursor at 4000. Spans
    // wider than the 6000 of content shrink to 6000, starting at 0.
    const ViewCase cases[] = {
        {10000, 6000, 0}, // the whole arrangement stays whole
        {2000, 2000, 3000},
        {8000, 6000, 0}, // wider than the content: the whole
    };
    for (const ViewCase& c : cases) {
        Clip root(nullptr, nullptr, nullptr);
        AddClip(root, 2000, 1000);
        AddClip(root, 5000, 3000);
        root.header().view_span = c.span;
        root.SetGlobalTime(6000);
        FitArrangement(root);
        EXPECT_EQ(root.time(), 4000);
        EXPECT_EQ(root.header().view_span, c.expect_span) << c.span;
        EXPECT_EQ(root.header().view_start, c.expect_start) << c.span;
    }
}

TEST(FitArrangement, TimeBeyondTheNewEndComesBack) {
    Clip root(nullptr, nullptr, nullptr);
    AddClip(root, 0, 3000);
    root.SetGlobalTime(9000);
    // The cursor at 9000 lies past the fitted length of 3000 and is pulled back to the end.
    FitArrangement(root);
    EXPECT_EQ(root.GetLength(), 3000);
    EXPECT_EQ(root.time(), 3000);
}

TEST(FitArrangement, LeavesSubArrangementsAndEmptyArrangementsAlone) {
    Clip root(nullptr, nullptr, nullptr);
    // With no children there is nothing to fit, so the length keeps its starting 10000.
    FitArrangement(root);
    EXPECT_EQ(root.GetLength(), 10000);

    Clip* sub = AddSubArrangement(root, 0, 10000);
    AddClip(*sub, 2000, 1000);
    // A sub arrangement keeps its range, and its child keeps start 2000. Under a root, a child at
    // 2000 would move to 0.
    FitArrangement(*sub);
    EXPECT_EQ(sub->GetLength(), 10000);
    EXPECT_EQ(sub->clip(0)->GetStart(), 2000);
}

TEST(VideoFormat, ArrangementsTakeTheSizeOfTheirFormat) {
    Clip root(nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetVideoFormat(root, 320));
    EXPECT_EQ(root.frame_rect(), (Rect{0, 0, 720, 576}));
    EXPECT_EQ(root.header().video_format, 320);
    EXPECT_EQ(root.committed().video_format, 320);

    // An id without a table entry is still stored, while the frame takes the fallback width of
    // 320.
    ASSERT_TRUE(SetVideoFormat(root, 999));
    EXPECT_EQ(root.frame_rect().width(), 320);
    EXPECT_EQ(root.header().video_format, 999);

    Clip* media = AddClip(root, 0, 100);
    // A media clip accepts the call without effect: it gets no frame rectangle, and the header
    // keeps kDefaultVideoFormatId.
    EXPECT_TRUE(SetVideoFormat(*media, 86));
    EXPECT_TRUE(media->frame_rect().empty());
    EXPECT_EQ(media->header().video_format, kDefaultVideoFormatId);
}

TEST(FrameRate, StoredInHeaderAndCommittedCopy) {
    Clip root(nullptr, nullptr, nullptr);
    SetFrameRate(root, 638);
    EXPECT_EQ(root.header().frame_rate, 638);
    EXPECT_EQ(root.committed().frame_rate, 638);
}

class MediaClipsTest : public ::testing::Test {
protected:
    // Each clip is appended to the root at 0..1000 and opened from a touched file, so its kind
    // comes from the fake reader chosen by the file name.
    Clip* Open(const std::string& name) {
        Clip* clip = AddClip(root_, 0, 1000);
        EXPECT_TRUE(OpenMedia(*clip, folder_.Touch(name))) << name;
        return clip;
    }

    // Declared before root_, so the fakes are installed before any clip exists. Members are
    // destroyed in reverse order, so the fakes are removed only after root_ is gone.
    test::ScopedFakes fakes_;
    test::ScratchFolder folder_{"model"};
    ScriptedDesktop desktop_;
    Clip root_{nullptr, nullptr, nullptr};
};

TEST_F(MediaClipsTest, OnlySoundWithoutPictureQualifiesAsAudioMaster) {
    Clip* picture = Open("still.png");
    Clip* sound = Open("music.wav");
    Clip* film = Open("film.avi");
    EXPECT_FALSE(QualifiesAsAudioMaster(*picture));
    EXPECT_TRUE(QualifiesAsAudioMaster(*sound));
    EXPECT_FALSE(QualifiesAsAudioMaster(*film)); // has sound, but also pictures

    // -1 means no master. After sound is chosen, index 1 is its place among the root's children,
    // after the picture at 0.
    EXPECT_EQ(AudioMasterIndex(root_), -1);
    EXPECT_FALSE(root_.SetAudioMaster(film));
    EXPECT_TRUE(root_.SetAudioMaster(sound));
    EXPECT_EQ(AudioMasterIndex(root_), 1);

    // A clip elsewhere in the tree is not this arrangement's to choose.
    Clip other(nullptr, nullptr, nullptr);
    EXPECT_FALSE(other.SetAudioMaster(sound));

    // Destroying the master clip clears the arrangement's choice.
    root_.DestroyClip(sound);
    EXPECT_EQ(root_.audio_master(), nullptr);
    EXPECT_EQ(AudioMasterIndex(root_), -1);
}

TEST_F(MediaClipsTest, TreeKnowsWhatItHolds) {
    EXPECT_FALSE(HasAudio(root_));
    EXPECT_FALSE(HasVideo(root_));
    Clip* sub = AddSubArrangement(root_, 0, 1000);
    Clip* sound = AddClip(*sub, 0, 100);
    ASSERT_TRUE(OpenMedia(*sound, folder_.Touch("a.wav")));
    // The search reaches into the sub arrangement, where the only sound clip sits.
    EXPECT_TRUE(HasAudio(root_));
    EXPECT_FALSE(HasVideo(root_));
    EXPECT_FALSE(HasPictures(root_));
    Open("b.png");
    EXPECT_TRUE(HasVideo(root_));
    EXPECT_TRUE(HasPictures(root_));
}

TEST_F(MediaClipsTest, TimeMapperTurnsClipTimeIntoMediaTime) {
    Clip* film = Open("film.avi"); // 8000 ms of media
    const Variable* mapper = film->variables().find_by_id(kClipTimeMapper.id);
    ASSERT_NE(mapper, nullptr);
    ASSERT_EQ(mapper->key_count(), 2);
    EXPECT_EQ(mapper->keys()[0].time, 0);
    EXPECT_EQ(mapper->keys()[1].time, 8000);
    // With keys at 0 and 8000, 2000 maps to itself. 9000, past the last key, gives the media's end
    // of 8000.
    EXPECT_EQ(MediaTimeAt(*film, 2000), 2000);
    EXPECT_EQ(MediaTimeAt(*film, 9000), 8000);

    Clip* still = Open("still.png");
    EXPECT_EQ(still->variables().find_by_id(kClipTimeMapper.id), nullptr);
    EXPECT_EQ(MediaTimeAt(*still, 2000), 2000);
}

// The mapper from 0 to 1 over a clip as long as its media shows each
// millisecond's own picture, though t / 10000 x 10000 comes out a little
// under t for 13 of the 250 frame times of a 25 fps clip (1720 among them).
TEST(MediaTime, AClipAsLongAsItsMediaShowsEachMillisecondItself) {
    for (const int duration : {10000, 8000, 3, 2147483647}) {
        Clip root(nullptr, nullptr, nullptr);
        Clip* clip = AddClip(root, 0, duration);
        clip->SetMedia(std::make_unique<test::FakeMedia>(ClipMedia::Kind::Stream, false, 32, 24,
                                                         duration, true));
        RegisterMediaClipVariables(*clip, true);
        Variable* mapper = clip->variables().find_by_id(kClipTimeMapper.id);
        ASSERT_NE(mapper, nullptr);
        mapper->set_key(0, 0.0);
        mapper->set_key(duration, 1.0);
        // The step is duration / 20000, at least 1, which keeps each duration to about 20000
        // samples. t is 64-bit, so t += step cannot overflow when duration is 2147483647.
        const int step = std::max(1, duration / 20000);
        int wrong = 0;
        for (int64_t t = 0; t <= duration; t += step)
            wrong += MediaTimeAt(*clip, static_cast<int>(t)) != t;
        EXPECT_EQ(wrong, 0) << duration;
        EXPECT_EQ(MediaTimeAt(*clip, duration), duration);
    }
}

TEST(MediaTime, TruncatesTheExactProduct) {
    // The largest double below 1.0, one unit in the last place under it.
    const double below_one = std::nextafter(1.0, 0.0);
    struct Case {
        int duration;
        double mapped;
        int expected;
    };
    const Case cases[] = {
        // Computed a few units in the last place under an integer: that integer.
        {10000, 0.172, 1720},
        {10000, 1720.0 / 10000.0, 1720},
        {10000, 0.564, 5640},
        {8000, 0.125125, 1001},
        {100000, below_one, 100000},
        {1, below_one, 1},
        // Truly below an integer: the millisecond before.
        {10000, 0.17199, 1719},
        {10000, 0.1719999999, 1719},
        {1000000, 1.0 - 1e-12, 999999},
        {2000000000, 0.9999999999, 1999999999},
        {2, 0.4999999999, 0},
        // Exact integers and fractions above them are untouched.
        {10000, 0.5, 5000},
        {1000, 0.7, 700},
        {3, 1.0 / 3.0, 1},
        {10000, 0.17201, 1720},
        {0, 0.5, 0},
        {10000, 0.0, 0},
        // Negative products truncate toward zero; the int range clamps.
        {-10000, 0.172, -1720},
        {-10000, 0.17199, -1719},
        {-5000, 0.5, -2500},
        {2147483647, 1.0, 2147483647},
        {2147483647, 2.0, 2147483647},
        {-2147483647 - 1, 1.0, -2147483647 - 1},
        {-2000000000, 1.5, -2147483647 - 1},
        {1000, std::numeric_limits<double>::infinity(), 2147483647},
        {1000, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    // For example, 10000 x 0.172 must give 1720 while 0.17199 gives 1719. NaN gives 0, and
    // infinity or an overflowing product clamps to the int limits.
    for (const Case& c : cases)
        EXPECT_EQ(MediaTimeOf(c.duration, c.mapped), c.expected)
            << c.duration << " x " << c.mapped;
}

TEST(MusicTimeChange, ReachesChildrenButNotSubArrangements) {
    Clip root(nullptr, nullptr, nullptr);
    Clip* media = AddClip(root, 0, 100);
    Clip* sub = AddSubArrangement(root, 0, 100);
    ASSERT_TRUE(root.tempo_grid().SetBeatsPerMinute(120));
    ASSERT_TRUE(root.tempo_grid().SetQuantize(164));
    // The media child takes the root's 120 and 164, while the sub arrangement keeps its own 60.
    MusicTimeChange(root);
    EXPECT_EQ(media->tempo_grid().values().beats_per_minute, 120);
    EXPECT_EQ(media->tempo_grid().values().quantize, 164);
    EXPECT_EQ(sub->tempo_grid().values().beats_per_minute, 60);
}

} // namespace
} // namespace vellum
