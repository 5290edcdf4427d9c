/*
 * Tests the clip-editing functions on a Clip arrangement: lane bookkeeping, lane compaction, lane
 * moves, selection, the child-count limit, new and duplicated clips, time stepping and the audio
 * master. The lane tests build bare child clips with AddPlain and read lanes back with Tracks, so
 * each expectation lists one lane per child in insertion order. The parameterized cases trace
 * compaction and moves as input lanes against expected lanes. Tests that touch media files or the
 * desktop use the ClipEditingTest fixture, which installs a scripted desktop and a scratch folder
 * around each test.
 */
#include "project/clip_editing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "project/clip.h"
#include "project/clip_model.h"
#include "project/tracks.h"
#include "project_builder.h"

namespace vellum {
namespace {

// A clip given by its time span and lane.
struct Lane {
    // Start and length are in the arrangement's time units, and the span they give is half-open,
    // so a clip ending where another starts does not overlap it.
    int start;
    int length;
    // Lane index, where 0 is the top lane that compaction moves clips toward.
    int track;
};

// Sets the lane directly instead of letting editing place the clip, so tests can build gaps and
// overlaps that normal placement would not produce; the arrangement owns the returned clip.
Clip* AddPlain(Clip& arrangement, const Lane& lane) {
    Clip* child = arrangement.AppendClip(std::make_unique<Clip>(nullptr));
    child->SetRange(lane.start, lane.length);
    child->header().track = lane.track;
    return child;
}

// Reads the lanes in child order, so a result compares position by position with the order the
// clips were added.
std::vector<int> Tracks(const Clip& arrangement) {
    std::vector<int> tracks;
    for (int i = 0; i < arrangement.clip_count(); ++i)
        tracks.push_back(arrangement.clip(i)->header().track);
    return tracks;
}

// With a=[0,1000) on lane 0, b=[1000,2000) on lane 0 and c=[500,1500) on lane 2, the count is 3
// (highest lane plus one) even though lane 1 is empty. c's first free lane is 1 because a overlaps
// it on lane 0. Inserting at lane 1 returns the new count 4 and pushes c from lane 2 to 3.
TEST(Tracks, CountInsertAndFreeLanes) {
    Clip root(nullptr, nullptr, nullptr);
    EXPECT_EQ(TrackCount(root), 0);
    Clip* a = AddPlain(root, {0, 1000, 0});
    Clip* b = AddPlain(root, {1000, 1000, 0}); // only touches a
    Clip* c = AddPlain(root, {500, 1000, 2});
    EXPECT_FALSE(Overlap(*a, *b));
    EXPECT_TRUE(Overlap(*a, *c));
    EXPECT_EQ(TrackCount(root), 3);
    EXPECT_TRUE(TrackIsFree(root, *b, 0)); // b does not count itself, a only touches
    EXPECT_FALSE(TrackIsFree(root, *c, 0));
    EXPECT_TRUE(TrackIsFree(root, *c, 1));
    EXPECT_EQ(FirstFreeTrack(root, *c), 1);
    EXPECT_EQ(InsertTrack(root, 1), 4);
    EXPECT_EQ(Tracks(root), (std::vector<int>{0, 0, 3}));
}

// what names the case in output, clips gives the starting spans and lanes, and expected gives each
// clip's lane after compaction.
struct CompactCase {
    const char* what;
    std::vector<Lane> clips;
    std::vector<int> expected;
};

// gtest calls this to print a case, so failures show its description instead of raw bytes.
void PrintTo(const CompactCase& c, std::ostream* os) {
    *os << c.what;
}

class CompactTracksTest : public ::testing::TestWithParam<CompactCase> {};

TEST_P(CompactTracksTest, EveryClipFloatsToTheHighestLaneItFits) {
    Clip root(nullptr, nullptr, nullptr);
    for (const Lane& lane : GetParam().clips)
        AddPlain(root, lane);
    CompactTracks(root);
    EXPECT_EQ(Tracks(root), GetParam().expected);
}

// Taken together, the cases expect a clip to climb one lane at a time and stop just below the
// first lane holding a clip it overlaps. In the chain, [0,100) rises to 0 and [50,150) stops at 1.
// [120,220) stops at 2 under [50,150), even though lane 0 holds nothing it overlaps.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactTracksTest,
    ::testing::Values(
        CompactCase{"an empty lane between two clips closes", {{0, 100, 0}, {0, 100, 2}}, {0, 1}},
        CompactCase{"a lone clip far down rises to the top", {{0, 100, 5}}, {0}},
        CompactCase{"touching clips share a lane", {{0, 100, 0}, {100, 100, 1}}, {0, 0}},
        CompactCase{"overlapping clips keep their lanes", {{0, 100, 0}, {50, 100, 1}}, {0, 1}},
        CompactCase{"a clip rises past a lane it overlaps nothing in",
                    {{0, 100, 0}, {0, 100, 1}, {500, 100, 2}},
                    {0, 1, 0}},
        CompactCase{"a chain settles in several passes, each under the one it overlaps",
                    {{0, 100, 3}, {50, 100, 6}, {120, 100, 9}},
                    {0, 1, 2}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// command is a lane command or an unknown value, and flags is the result the move is expected to
// return.
struct MoveCase {
    const char* what;
    int command;
    std::vector<Lane> clips; // the first is moved
    ResultFlags flags;
    std::vector<int> expected;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.what;
}

class MoveClipTrackTest : public ::testing::TestWithParam<MoveCase> {};

// Bottom on lanes {0,1,2} places the clip below lane 2, then compaction closes the emptied lane 0,
// giving {2,0,1}. Top from lane 1 over a non-overlapping clip on lane 0 empties lane 1, which
// compaction removes, giving {0,0}.
TEST_P(MoveClipTrackTest, MovesThenCompacts) {
    Clip root(nullptr, nullptr, nullptr);
    Clip* moved = nullptr;
    for (const Lane& lane : GetParam().clips) {
        Clip* clip = AddPlain(root, lane);
        // The first clip added is the one moved, matching the note on MoveCase::clips.
        if (!moved)
            moved = clip;
    }
    EXPECT_EQ(MoveClipTrack(root, *moved, GetParam().command), GetParam().flags);
    EXPECT_EQ(Tracks(root), GetParam().expected);
}

// Three overlapping clips fill lanes 0..2, so nothing floats past another.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveClipTrackTest,
    ::testing::Values(
        MoveCase{"Up from the top lane does nothing", kCmdTrackUp, {{0, 100, 0}, {0, 100, 1}}, 0,
                 {0, 1}},
        MoveCase{"Up swaps with the lane above",
                 kCmdTrackUp,
                 {{0, 100, 1}, {0, 100, 0}},
                 kResultChanged,
                 {0, 1}},
        MoveCase{"Down passes the lane below",
                 kCmdTrackDown,
                 {{0, 100, 0}, {0, 100, 1}, {0, 100, 2}},
                 kResultChanged,
                 {1, 0, 2}},
        MoveCase{"Top of the only clip of lane 1 removes the emptied lane",
                 kCmdTrackTop,
                 {{0, 100, 1}, {500, 100, 0}},
                 kResultChanged,
                 {0, 0}},
        MoveCase{"Top over overlapping clips",
                 kCmdTrackTop,
                 {{0, 100, 2}, {0, 100, 0}, {0, 100, 1}},
                 kResultChanged,
                 {0, 1, 2}},
        MoveCase{"Bottom goes below the last lane",
                 kCmdTrackBottom,
                 {{0, 100, 0}, {0, 100, 1}, {0, 100, 2}},
                 kResultChanged,
                 {2, 0, 1}},
        MoveCase{"an unknown command changes nothing", 99, {{0, 100, 1}}, 0, {1}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A clip whose parent is a different arrangement makes the move return no flags, and its lane
// stays 3.
TEST(Tracks, AClipOfAnotherArrangementIsNotMoved) {
    Clip root(nullptr, nullptr, nullptr);
    Clip other(nullptr, nullptr, nullptr);
    Clip* stranger = AddPlain(other, {0, 100, 3});
    EXPECT_EQ(MoveClipTrack(root, *stranger, kCmdTrackTop), 0u);
    EXPECT_EQ(stranger->header().track, 3);
}

class ClipEditingTest : public ::testing::Test {
protected:
    // Installs the scripted desktop for the editing calls, and TearDown clears it so no pointer to
    // the destroyed fixture member remains current.
    void SetUp() override { SetCurrentDesktop(&desktop_); }
    void TearDown() override { SetCurrentDesktop(nullptr); }

    test::ScopedFakes fakes_;
    test::ScratchFolder folder_{"editing"};
    ScriptedDesktop desktop_;
    // Declared last, so the clips are destroyed before the desktop, the scratch folder and the
    // fakes.
    Clip root_{nullptr, nullptr, nullptr};
};

// Extending (true) appends and ignores a clip already selected, while a plain select replaces the
// selection; the current clip follows the clip last selected.
TEST_F(ClipEditingTest, SelectionExtendsResetsAndNeverHoldsARemovedClip) {
    Clip* a = test::AddMedia(root_, folder_, "a.png", 0, 1000);
    Clip* b = test::AddMedia(root_, folder_, "b.wav", 0, 1000);
    Clip* c = test::AddMedia(root_, folder_, "c.png", 0, 1000);
    SelectClip(root_, a, false);
    SelectClip(root_, c, true);
    SelectClip(root_, c, true); // already there: kept once
    EXPECT_EQ(root_.selection(), (std::vector<Clip*>{a, c}));
    EXPECT_EQ(root_.current_clip(), c);
    SelectClip(root_, b, false);
    EXPECT_EQ(root_.selection(), (std::vector<Clip*>{b}));

    // Making b the audio master first checks that removal also clears that reference, and that the
    // current clip and the selection fall back to a.
    ASSERT_TRUE(root_.SetAudioMaster(b));
    EXPECT_EQ(RemoveClip(root_, *b), kResultHandled);
    EXPECT_EQ(root_.audio_master(), nullptr);
    EXPECT_EQ(root_.current_clip(), a);
    EXPECT_EQ(root_.selection(), (std::vector<Clip*>{a}));
    EXPECT_EQ(root_.clip(1), c); // the order of the rest is kept

    // Selecting nothing without extending leaves the current clip unchanged.
    SelectClip(root_, nullptr, false);
    EXPECT_EQ(root_.current_clip(), a);
}

TEST_F(ClipEditingTest, AFullArrangementRefusesAnInsertAndStaysAsItWas) {
    for (int i = 0; i < kMaxChildClips; ++i)
        ASSERT_NE(root_.AppendClip(std::make_unique<Clip>(nullptr)), nullptr);
    // Preset to a non-null value, so the check that it comes back null proves InsertClip writes it
    // on refusal.
    Clip* inserted = reinterpret_cast<Clip*>(1);
    EXPECT_EQ(InsertClip(root_, std::make_unique<Clip>(nullptr), &inserted), 0u);
    EXPECT_EQ(inserted, nullptr);
    EXPECT_EQ(root_.clip_count(), kMaxChildClips);
    // Importing media and generating a clip both go through the same limit, so each returns null
    // when the arrangement is full.
    EXPECT_EQ(ImportMedia(root_, folder_.Touch("late.png")), nullptr);
    EXPECT_EQ(NewGeneratedClip(root_, kClipTypeText), nullptr);
}

// The imported picture still covers time 4000, so the text clip started there cannot use lane 0
// and takes lane 1. Its addition makes the arrangement 14000 long.
TEST_F(ClipEditingTest, NewClipsTakeTheFirstFreeLaneAndLengthenTheArrangement) {
    Clip* first = ImportMedia(root_, folder_.Touch("a.png"));
    ASSERT_NE(first, nullptr);
    root_.SetGlobalTime(4000);
    Clip* text = NewGeneratedClip(root_, kClipTypeText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(first->header().track, 0);
    EXPECT_EQ(text->header().track, 1); // overlaps the picture on lane 0
    EXPECT_EQ(text->GetStart(), 4000);
    EXPECT_EQ(root_.GetLength(), 14000);
    EXPECT_EQ(HeaderText(text->header().name), "Text String");
    EXPECT_EQ(root_.current_clip(), text);
    // A type without a generator makes nothing.
    EXPECT_EQ(NewGeneratedClip(root_, 999), nullptr);
    EXPECT_EQ(root_.clip_count(), 2);
}

// The copy gets root as its parent but is not among root's children, so the caller owns it. It
// must save to the same bytes as the original. rfind(prefix, 0) is a starts-with test, which
// checks that no temporary file from the duplicate is left in the user temp folder.
TEST_F(ClipEditingTest, ADuplicateLeavesNoFileBehind) {
    Clip* clip = test::AddMedia(root_, folder_, "film.avi", 0, 4000);
    ASSERT_NE(clip, nullptr);
    std::string problem;
    std::unique_ptr<Clip> copy = DuplicateClip(root_, *clip, &problem);
    ASSERT_NE(copy, nullptr) << problem;
    EXPECT_EQ(copy->parent(), &root_);
    EXPECT_EQ(root_.IndexOfClip(copy.get()), -1);
    EXPECT_EQ(test::SaveToBytes(*copy), test::SaveToBytes(*clip));
    const std::string temp = UserTempFolder();
    ASSERT_FALSE(temp.empty());
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        EXPECT_EQ(entry.path().filename().string().rfind("vltClipDuplicate", 0), std::string::npos)
            << entry.path();
}

// Without tempo settings one step is 100 (1234 to 1334). At 120 bpm with that quantize a step is
// 500. Stepping is clamped to the arrangement, so 200 back gives 0 and 9800 forward stops at the
// end, 10000.
TEST_F(ClipEditingTest, StepTimeMovesByOneQuantizeStepWithinTheArrangement) {
    test::AddMedia(root_, folder_, "a.png", 0, 10000);
    root_.SetGlobalTime(1234);
    StepTime(root_, true);
    EXPECT_EQ(root_.time(), 1334);
    root_.tempo_grid().SetBeatsPerMinute(120);
    root_.tempo_grid().SetQuantize(164); // 1/4: 500 ms
    root_.SetGlobalTime(1234);
    StepTime(root_, true);
    EXPECT_EQ(root_.time(), 1734);
    root_.SetGlobalTime(200);
    StepTime(root_, false);
    EXPECT_EQ(root_.time(), 0);
    root_.SetGlobalTime(9800);
    StepTime(root_, true);
    EXPECT_EQ(root_.time(), 10000);
}

// Only the sound clip held directly by the root is accepted. The film clip and the sound clip
// inside a sub-arrangement are refused. Removing the master a second time reports nothing done.
TEST_F(ClipEditingTest, OnlyASoundClipOfTheRootBecomesAudioMaster) {
    Clip* film = test::AddMedia(root_, folder_, "film.avi", 0, 1000);
    Clip* music = test::AddMedia(root_, folder_, "music.wav", 0, 1000);
    Clip* sub = test::AddSubArrangement(root_, 0, 1000);
    Clip* inner = test::AddMedia(*sub, folder_, "inner.wav", 0, 1000);
    EXPECT_EQ(MakeAudioMaster(root_, *film), 0u);
    EXPECT_EQ(MakeAudioMaster(*sub, *inner), 0u);
    EXPECT_EQ(MakeAudioMaster(root_, *music), kResultHandled);
    EXPECT_EQ(root_.audio_master(), music);
    EXPECT_EQ(RemoveAudioMaster(root_), kResultHandled);
    EXPECT_EQ(root_.audio_master(), nullptr);
    EXPECT_EQ(RemoveAudioMaster(root_), 0u);
}

} // namespace
} // namespace vellum
