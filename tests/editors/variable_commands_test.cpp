/*
 * Tests for the curve commands. The fixture builds a root clip that holds one clip, plus a
 * CurveClipboard. Each test runs commands through RunCurveCommand and reads the keys back from the
 * clipboard or from the clip's variable. The constructor installs the scripted desktop as current
 * and the destructor clears it, so menu-driven commands only get answers while the fixture lives.
 * A separate test checks ResetClipTime and MediaTimeAt on clips with video, picture, unregistered
 * or zero-length media.
 */
#include "editors/variable_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "../project/project_fakes.h"
#include "compose/audio_envelope.h"
#include "platform/scripted_desktop.h"
#include "project/clip.h"
#include "project/clip_model.h"
#include "variables/registrations.h"

namespace vellum {
namespace {

using test::FakeMedia;
using Kind = ClipMedia::Kind;

// A root with one clip at 5 s on the root's line, 4 s long, whose current
// variable is its destination left edge (-20..20).
class CurveCommandsTest : public ::testing::Test {
protected:
    CurveCommandsTest() {
        root.SetRange(0, 60000);
        clip = root.AppendClip(std::make_unique<Clip>(nullptr));
        RegisterMediaClipVariables(*clip, true);
        clip->SetRange(5000, 4000);
        root.set_current_clip(clip);
        clip->variables().set_current_variable(49);
        SetCurrentDesktop(&desktop);
    }
    ~CurveCommandsTest() override { SetCurrentDesktop(nullptr); }

    ResultFlags Run(int command) {
        // Seeding every flag bit means that an exact match on the returned value proves
        // RunCurveCommand wrote the flags rather than leaving them as they were.
        ResultFlags flags = 0xFFFF;
        EXPECT_TRUE(RunCurveCommand(command, board, root, &flags));
        return flags;
    }
    Variable& Dst() { return *clip->variables().find_by_id(49); }
    Variable& Board() { return board.variable(); }

    Clip root{nullptr, nullptr, nullptr};
    Clip* clip = nullptr;
    CurveClipboard board;
    ScriptedDesktop desktop;
};

TEST_F(CurveCommandsTest, CurvesTravelInTheRootsTimeAndTakeTheRangeOfWhereTheyGo) {
    Dst().set_key(0, -20.0);
    Dst().set_key(1000, 20.0);
    // The clip-local keys at 0 and 1000 land at root times 5000 and 6000. Values are scaled from
    // -20..20 into 0..1, for example (-20 + 20) / 40 = 0 and (20 + 20) / 40 = 1.
    EXPECT_EQ(Run(kCmdGetVariableFrom), kResultHandled);
    ASSERT_EQ(Board().key_count(), 2);
    EXPECT_EQ(Board().keys()[0].time, 5000);
    EXPECT_DOUBLE_EQ(Board().keys()[0].value, 0.0);
    EXPECT_DOUBLE_EQ(Board().keys()[1].value, 1.0);

    // Into a second clip at 6 s and onto a 0..1 variable.
    Clip* other = root.AppendClip(std::make_unique<Clip>(nullptr));
    RegisterMediaClipVariables(*other, true);
    other->SetRange(6000, 4000);
    other->variables().set_current_variable(554); // pre-effect opacity, -1..1
    root.set_current_clip(other);
    // The second board key, at root 6000, is local 0 in this clip. Its value 1 maps to the top of
    // the -1..1 range, giving 1.0.
    EXPECT_TRUE(Run(kCmdPutVariableTo) & kResultChanged);
    const Variable& opacity = *other->variables().find_by_id(554);
    // 5000 on the root is -1000 in the second clip: dropped.
    ASSERT_EQ(opacity.key_count(), 1);
    EXPECT_EQ(opacity.keys()[0].time, 0);
    EXPECT_DOUBLE_EQ(opacity.keys()[0].value, 1.0);
}

TEST_F(CurveCommandsTest, CurveEditsActOnTheClipboardOnly) {
    Board().set_key(0, 1.0);
    Board().set_key(500, 0.0);
    EXPECT_EQ(Run(kCmdForwardRelease), kResultHandled);
    EXPECT_DOUBLE_EQ(Board().keys()[1].value, 0.0); // 500 ms of 500 ms release
    Run(kCmdInvertCurve);
    EXPECT_DOUBLE_EQ(Board().keys()[0].value, 0.0);
    EXPECT_DOUBLE_EQ(Board().keys()[1].value, 1.0);
    // Curve edits change the board's variable directly, leaving no uncommitted changes and never
    // touching the clip's variable.
    EXPECT_FALSE(Board().has_uncommitted_changes());
    EXPECT_EQ(Dst().key_count(), 0);

    CurveClipboard empty;
    // A nonzero seed shows that each command on an empty clipboard resets the flags to zero while
    // still returning true.
    ResultFlags flags = 1;
    for (int id : {kCmdInvertCurve, kCmdFullRangeCurve, kCmdForwardRelease, kCmdBackwardRelease,
                   kCmdBidirectionalRelease, kCmdPutVariableTo, kCmdUseCurveStartToEnd}) {
        EXPECT_TRUE(RunCurveCommand(id, empty, root, &flags)) << id;
        EXPECT_EQ(flags, 0u) << id;
    }
    EXPECT_EQ(Dst().key_count(), 0);
    EXPECT_FALSE(RunCurveCommand(57, empty, root, &flags));
}

TEST_F(CurveCommandsTest, StartToEndCommandsSpanTheClip) {
    clip->SetOffset(1000); // content from local 1000 over its 3000 ms
    clip->SetTime(clip->GetStart() + 500);
    Dst().set_key(0, 4.0);
    // The value at local 0 is spread over the clip's content span. That span runs from the offset
    // 1000 to 1000 plus the length, with 4.0 at both ends.
    Run(kCmdUseValueStartToEnd);
    ASSERT_EQ(Dst().key_count(), 2);
    EXPECT_EQ(Dst().keys()[0].time, 1000);
    EXPECT_EQ(Dst().keys()[1].time, 1000 + clip->GetLength());
    EXPECT_DOUBLE_EQ(Dst().keys()[1].value, 4.0);

    Board().set_key(100, 0.0);
    Board().set_key(200, 1.0);
    Board().set_key(300, 0.5);
    // The board keys at 100..300 are stretched onto that same span, so the middle key lands
    // halfway. The values 0, 1 and 0.5 rescale into -20..20 as -20, 20 and 0, since -20 + 0.5 * 40
    // = 0.
    Run(kCmdUseCurveStartToEnd);
    ASSERT_EQ(Dst().key_count(), 3);
    EXPECT_EQ(Dst().keys()[0].time, 1000);
    EXPECT_EQ(Dst().keys()[1].time, 1000 + clip->GetLength() / 2);
    EXPECT_EQ(Dst().keys()[2].time, 1000 + clip->GetLength());
    EXPECT_DOUBLE_EQ(Dst().keys()[0].value, -20.0);
    EXPECT_DOUBLE_EQ(Dst().keys()[1].value, 20.0);
    EXPECT_DOUBLE_EQ(Dst().keys()[2].value, 0.0);

    EXPECT_TRUE(Run(kCmdResetEnvelope) & kResultChanged);
    EXPECT_EQ(Dst().key_count(), 0);
    // Once the keys are cleared, a second reset reports no change.
    EXPECT_EQ(Run(kCmdResetEnvelope), 0u); // nothing left to reset
}

TEST_F(CurveCommandsTest, TheMenuOffersWhatCanAct) {
    // A fresh CurveMenu is built for each query, so it reflects the board and clip state at that
    // moment.
    auto offers = [&](int id) { return CurveMenu(board, clip).CanChoose(id); };
    EXPECT_FALSE(offers(kCmdInvertCurve));
    EXPECT_FALSE(offers(kCmdForwardRelease));
    EXPECT_FALSE(offers(kCmdPutVariableTo));
    EXPECT_FALSE(offers(kCmdGetAudioEnvelope)); // no sound
    EXPECT_TRUE(offers(kCmdGetVariableFrom));
    EXPECT_TRUE(offers(kCmdResetEnvelope));
    Board().set_key(0, 0.5);
    for (int id : {kCmdInvertCurve, kCmdFullRangeCurve, kCmdForwardRelease, kCmdBackwardRelease,
                   kCmdBidirectionalRelease, kCmdPutVariableTo, kCmdUseCurveStartToEnd})
        EXPECT_TRUE(offers(id)) << id;
    // Giving the clip wave media is what makes the audio envelope command available.
    clip->SetMedia(std::make_unique<FakeMedia>(Kind::Wave, true, 0, 0, 3000, true));
    EXPECT_TRUE(offers(kCmdGetAudioEnvelope));
    // Without a current clip only the clipboard's own edits remain.
    EXPECT_FALSE(CurveMenu(board, nullptr).CanChoose(kCmdGetVariableFrom));
    EXPECT_TRUE(CurveMenu(board, nullptr).CanChoose(kCmdInvertCurve));

    // The menu command runs the choice.
    desktop.QueueMenuChoice(kCmdInvertCurve);
    Run(kCmdVariableClipboard);
    EXPECT_DOUBLE_EQ(Board().keys()[0].value, 0.5);
    // Choosing reset through the menu clears the key set just before.
    desktop.QueueMenuChoice(kCmdResetEnvelope);
    Dst().set_key(10, 1.0);
    Run(kCmdVariableClipboard);
    EXPECT_EQ(Dst().key_count(), 0);
}

TEST(ClipTimeReset, MediaPlaysOnceOverItsOwnLength) {
    Clip clip(nullptr);
    RegisterMediaClipVariables(clip, true);
    clip.SetMedia(std::make_unique<FakeMedia>(Kind::Avi, true, 32, 24, 8000, true));
    Variable& mapper = *clip.variables().find_by_id(231);
    mapper.set_key(300, 0.7);
    // Over 8000 ms of media, the reset replaces the single key with a straight 0..1 line. Clip
    // time therefore equals media time, for example 2000 maps to 2000.
    ASSERT_TRUE(ResetClipTime(clip));
    ASSERT_EQ(mapper.key_count(), 2);
    EXPECT_EQ(mapper.keys()[0].time, 0);
    EXPECT_DOUBLE_EQ(mapper.keys()[0].value, 0.0);
    EXPECT_EQ(mapper.keys()[1].time, 8000);
    EXPECT_DOUBLE_EQ(mapper.keys()[1].value, 1.0);
    EXPECT_EQ(MediaTimeAt(clip, 2000), 2000);

    Clip picture(nullptr);
    RegisterMediaClipVariables(picture, true);
    picture.SetMedia(std::make_unique<FakeMedia>(Kind::Picture, false, 0, 0, 10000, true));
    EXPECT_FALSE(ResetClipTime(picture)); // neither pictures nor sound
    Clip unmapped(nullptr);
    RegisterMediaClipVariables(unmapped, false);
    unmapped.SetMedia(std::make_unique<FakeMedia>(Kind::Wave, true, 0, 0, 3000, true));
    // When the clips are registered with false, ResetClipTime has nothing to reset and returns
    // false.
    EXPECT_FALSE(ResetClipTime(unmapped));
    Clip empty(nullptr);
    RegisterMediaClipVariables(empty, true);
    empty.SetMedia(std::make_unique<FakeMedia>(Kind::Wave, true, 0, 0, 0, true));
    empty.variables().find_by_id(231)->set_key(0, 0.25);
    // Zero-length media fails the reset and leaves the existing key in place.
    EXPECT_FALSE(ResetClipTime(empty));
    EXPECT_EQ(empty.variables().find_by_id(231)->key_count(), 1);
}

} // namespace
} // namespace vellum
