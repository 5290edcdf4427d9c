/*
 * Drives Workspace::MenuCommand through a fixture that installs a ScriptedDesktop. Each dialog a
 * command opens takes the next queued answer (a number, file, menu choice, text or message
 * answer), and an empty queue acts as a cancel. Saving the root to bytes before and after a
 * command is the test for "nothing changed", and FirstDifference explains a mismatch. The tests
 * cover zoom limits, the make strip, clip edits, refusals on an empty root or while a make runs,
 * header texts, the format and rate menus, and undo and redo. A last test checks the key mapping
 * from UndoKeyCommand.
 */
#include "app/workspace_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/edit_history.h"
#include "app/project_commands.h"
#include "app/workspace.h"
#include "platform/scripted_desktop.h"
#include "platform/undo_history.h"
#include "project/clip_editing.h"
#include "project/clip_model.h"
#include "project/open_media.h"
#include "project/tracks.h"
#include "../project/project_builder.h"

namespace vellum {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Where two saved projects differ, for a readable failure: "same" when they
// do not.
std::string FirstDifference(const Bytes& a, const Bytes& b) {
    // Scans the common prefix first, so a size difference still reports the first unequal byte if
    // there is one. Sizes alone are reported only when the shorter buffer is a prefix of the
    // longer.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " +
                   std::to_string(b[i]) + " (sizes " + std::to_string(a.size()) + ", " +
                   std::to_string(b.size()) + ")";
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + ", " + std::to_string(b.size());
    return "same";
}

// Members are built in declaration order, so workspace_ exists before root_ binds to its root.
// SetUp routes every dialog to desktop_. TearDown clears it, so no pointer to this fixture's
// desktop stays installed after the test.
class WorkspaceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentDesktop(&desktop_); }
    void TearDown() override { SetCurrentDesktop(nullptr); }

    // Every command runs with a null first argument; the returned flags are what the tests check.
    ResultFlags Run(int id) { return workspace_.MenuCommand(nullptr, id); }
    // The whole serialized project serves as a fingerprint of the state.
    Bytes Saved() { return test::SaveToBytes(root_); }

    // A still picture 0..1000 and a film 1000..5000 on lane 0, applied.
    Clip* BuildTwoClips() {
        test::AddMedia(root_, folder_, "still.png", 0, 1000);
        Clip* film = test::AddMedia(root_, folder_, "film.avi", 1000, 4000);
        // Applied, the two clips are part of the saved state before any command runs.
        root_.Apply();
        // Leaves the film selected and current, so clip commands that follow act on it.
        SelectClip(root_, film, false);
        return film;
    }

    test::ScopedFakes fakes_;
    test::ScratchFolder folder_{"workspace-commands"};
    ScriptedDesktop desktop_;
    Workspace workspace_{nullptr, nullptr, nullptr};
    Clip& root_ = workspace_.root();
};

// --- Zoom ------------------------------------------------------------------------------

struct ZoomCase {
    int command;
    int before;
    int after;
    ResultFlags flags;
};

TEST_F(WorkspaceCommandsTest, ZoomStaysWithinItsLimits) {
    // The range 0..10000 is the outer limit that horizontal zoom-out is held to.
    root_.SetRange(0, 10000);
    // Rows run in order and each sets view_span first. Zooming in stops at 30, and a span already
    // below it (0) is lifted to 30. Zooming out doubles 20 to 40 but holds 6000 at the range's
    // 10000. A row that cannot move reports flags 0.
    const ZoomCase horizontal[] = {
        {kCmdZoomInHorizontal, 40, 30, kResultHandled},
        {kCmdZoomInHorizontal, 30, 30, 0},
        {kCmdZoomInHorizontal, 0, 30, kResultHandled},
        {kCmdZoomOutHorizontal, 6000, 10000, kResultHandled},
        {kCmdZoomOutHorizontal, 10000, 10000, 0},
        {kCmdZoomOutHorizontal, 20, 40, kResultHandled},
    };
    for (const ZoomCase& c : horizontal) {
        SCOPED_TRACE(testing::Message() << c.command << " from " << c.before);
        root_.header().view_span = c.before;
        EXPECT_EQ(Run(c.command), c.flags);
        EXPECT_EQ(root_.header().view_span, c.after);
        // The committed copy must match the header, so zoom is committed at once.
        EXPECT_EQ(root_.committed().view_span, root_.header().view_span);
    }
    // Vertical: doubling and halving from 40 until the limit holds.
    const ZoomCase vertical[] = {
        {kCmdZoomInVertical, 40, 80, kResultHandled},
        {kCmdZoomInVertical, 80, 160, kResultHandled},
        {kCmdZoomInVertical, 160, 320, kResultHandled},
        {kCmdZoomInVertical, 320, 512, kResultHandled},
        {kCmdZoomInVertical, 512, 512, 0},
        {kCmdZoomOutVertical, 40, 20, kResultHandled},
        {kCmdZoomOutVertical, 20, 10, kResultHandled},
        {kCmdZoomOutVertical, 10, 10, 0},
    };
    for (const ZoomCase& c : vertical) {
        SCOPED_TRACE(testing::Message() << c.command << " from " << c.before);
        root_.view().lane_height = c.before;
        EXPECT_EQ(Run(c.command), c.flags);
        EXPECT_EQ(root_.view().lane_height, c.after);
    }
}

TEST_F(WorkspaceCommandsTest, FullViewShowsTheWholeArrangementAndFitsTheLanes) {
    BuildTwoClips();
    root_.header().view_span = 100;
    root_.header().view_start = 700;
    root_.view().lanes_area_height = 300;
    // With the film on lane 1 there are two lanes, so Full fits 300 / 2 = 150 per lane. The span
    // becomes the length (5000) and the start 0. A second Full changes nothing and reports 0.
    root_.clip(1)->header().track = 1;
    EXPECT_EQ(Run(kCmdFull), kResultHandled);
    EXPECT_EQ(root_.header().view_span, root_.GetLength());
    EXPECT_EQ(root_.header().view_start, 0);
    EXPECT_EQ(root_.view().lane_height, 150);
    EXPECT_EQ(Run(kCmdFull), 0u);

    // ViewItemOnly frames the current film: start 1000, span 4000, one lane filling the 300 area,
    // scrolled to 1 × 300 so lane 1 is in view.
    EXPECT_EQ(Run(kCmdViewItemOnly), kResultHandled);
    EXPECT_EQ(root_.header().view_start, 1000);
    EXPECT_EQ(root_.header().view_span, 4000);
    EXPECT_EQ(root_.view().lane_height, 300);
    EXPECT_EQ(root_.view().lane_scroll, 300);
}

// --- The make strip --------------------------------------------------------------------

struct MakeTimeCase {
    const char* what;
    int command;
    double seconds;
    bool taken;
};

TEST_F(WorkspaceCommandsTest, MakeStripTimesAreTakenOnlyInsideTheArrangement) {
    BuildTwoClips(); // length 5000, the strip follows it: [0, 5000]
    // Cases run in order against a strip of [0, 5000]. A start of 5.0 meets the end, −0.5 is
    // outside, an end of 0.0 meets the start, and 5.001 is beyond, so all four are refused. 1.25
    // and 4.5 are taken, giving [1250, 4500]. A start of 4.5 then meets the new end and is
    // refused.
    const MakeTimeCase cases[] = {
        {"start equal to the end", kCmdMakeStartTime, 5.0, false},
        {"start before the arrangement", kCmdMakeStartTime, -0.5, false},
        {"end equal to the start", kCmdMakeEndTime, 0.0, false},
        {"end beyond the arrangement", kCmdMakeEndTime, 5.001, false},
        {"start inside", kCmdMakeStartTime, 1.25, true},
        {"end inside", kCmdMakeEndTime, 4.5, true},
        {"start at the new end", kCmdMakeStartTime, 4.5, false},
    };
    for (const MakeTimeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes before = Saved();
        const ClipHeader h = root_.header();
        desktop_.QueueNumber(c.seconds);
        const ResultFlags flags = Run(c.command);
        if (!c.taken) {
            EXPECT_EQ(flags, 0u);
            EXPECT_EQ(Saved(), before);
            continue;
        }
        EXPECT_EQ(flags, kResultHandled);
        // Seconds become milliseconds, e.g. 1.25 × 1000 = 1250.
        const int ms = static_cast<int>(c.seconds * 1000);
        EXPECT_EQ(c.command == kCmdMakeStartTime ? root_.header().make_start
                                                 : root_.header().make_end,
                  ms);
        EXPECT_EQ(c.command == kCmdMakeStartTime ? root_.committed().make_start
                                                 : root_.committed().make_end,
                  ms);
        // Set by value, the strip no longer follows the arrangement.
        EXPECT_FALSE(root_.auto_adjust_make_strip());
        // Moving the strip leaves the arrangement's length as it was.
        EXPECT_EQ(root_.GetLength(), h.length);
    }
    // A cancelled dialog asks and changes nothing.
    const Bytes before = Saved();
    // No number is queued, so the dialog counts as cancelled.
    EXPECT_EQ(Run(kCmdMakeStartTime), 0u);
    EXPECT_EQ(Saved(), before);

    // Following the arrangement again resets the strip to [0, 5000].
    EXPECT_EQ(Run(kCmdAutoAdjustMakeStrip), kResultHandled);
    EXPECT_TRUE(root_.auto_adjust_make_strip());
    EXPECT_EQ(root_.header().make_start, 0);
    EXPECT_EQ(root_.header().make_end, 5000);
}

// --- Clips -------------------------------------------------------------------------------

TEST_F(WorkspaceCommandsTest, MuteTwiceRestoresTheClipAndAsksForARender) {
    Clip* film = BuildTwoClips();
    const Bytes before = Saved();
    // Each mute command toggles, so running it twice must give back the exact bytes of before.
    for (int command : {kCmdMuteAudio, kCmdMuteVideo}) {
        SCOPED_TRACE(command);
        // The content-changed flag wakes the worker (and marks the root dirty).
        EXPECT_NE(Run(command) & kResultChanged, 0u);
        EXPECT_EQ(command == kCmdMuteAudio ? film->header().audio_mute
                                           : film->header().video_mute,
                  1);
        EXPECT_NE(Run(command) & kResultChanged, 0u);
        EXPECT_EQ(Saved(), before);
    }
}

TEST_F(WorkspaceCommandsTest, ImportedStillPictureLastsTenSecondsFromTheCurrentTime) {
    BuildTwoClips();
    // The import starts at the current time, 2000. The film covers lane 0 from 1000 to 5000, so
    // the picture goes to lane 1. It becomes the current clip and the only one selected.
    root_.SetGlobalTime(2000);
    desktop_.QueueFile(folder_.Touch("picture.png"));
    EXPECT_EQ(Run(kCmdImportVideoClip), kResultHandled);
    ASSERT_EQ(root_.clip_count(), 3);
    Clip* picture = root_.clip(2);
    EXPECT_EQ(picture->GetStart(), 2000);
    EXPECT_EQ(picture->GetLength(), 10000);
    EXPECT_EQ(picture->header().track, 1); // the film holds lane 0 at 2000
    EXPECT_EQ(root_.current_clip(), picture);
    EXPECT_EQ(root_.selection(), std::vector<Clip*>{picture});

    const auto questions = desktop_.questions();
    ASSERT_FALSE(questions.empty());
    const auto& dialog = std::get<FileDialogRequest>(questions.back().request);
    EXPECT_EQ(dialog.title, "Import Video Clip/Picture");
    ASSERT_EQ(dialog.filters.size(), 1u);
    // The single filter must list every one of these patterns.
    for (const char* pattern : {"*.avi", "*.vpr", "*.mkv", "*.webm", "*.flac", "*.tiff", "*.emf"})
        EXPECT_NE(dialog.filters[0].pattern.find(pattern), std::string::npos) << pattern;

    // Cancelled, or a file no reader opens: nothing is inserted.
    const Bytes before = Saved();
    // The first run has no file queued and acts as a cancel. The second offers a text file that no
    // reader opens.
    EXPECT_EQ(Run(kCmdImportVideoClip), 0u);
    desktop_.QueueFile(folder_.Touch("notes.txt"));
    EXPECT_EQ(Run(kCmdImportVideoClip), 0u);
    EXPECT_EQ(Saved(), before);
}

TEST_F(WorkspaceCommandsTest, NewMediaClipMakesEveryKindFromItsMenu) {
    BuildTwoClips();
    // The new clip starts at the current time, 3000, and lasts 10000, so the root grows to 3000 +
    // 10000 = 13000.
    root_.SetGlobalTime(3000);
    desktop_.QueueMenuChoice(kClipTypeSubArrangement);
    EXPECT_EQ(Run(kCmdNewMediaClip), kResultHandled);
    Clip* sub = root_.current_clip();
    ASSERT_EQ(root_.clip_count(), 3);
    EXPECT_EQ(sub, root_.clip(2));
    EXPECT_EQ(sub->GetID(), kClipTypeSubArrangement);
    EXPECT_TRUE(sub->is_arrangement());
    EXPECT_EQ(HeaderText(sub->header().name), "Sub Arrangement");
    EXPECT_EQ(HeaderText(sub->header().media_path), "");
    EXPECT_EQ(sub->GetStart(), 3000);
    EXPECT_EQ(sub->GetLength(), 10000);
    EXPECT_EQ(root_.GetLength(), 13000); // lengthened to the new end
    const auto menu = std::get<Menu>(desktop_.questions().back().request);
    EXPECT_TRUE(menu.CanChoose(kClipTypeText));
    EXPECT_TRUE(menu.CanChoose(kClipTypeGradient));

    desktop_.QueueMenuChoice(kClipTypeGradient);
    EXPECT_EQ(Run(kCmdNewMediaClip), kResultHandled);
    EXPECT_EQ(root_.current_clip()->GetID(), kClipTypeGradient);
    // A gradient clip must come with a generator.
    ASSERT_NE(root_.current_clip()->generator(), nullptr);

    const Bytes before = Saved();
    // No choice is queued, so the menu is dismissed.
    EXPECT_EQ(Run(kCmdNewMediaClip), 0u); // dismissed
    EXPECT_EQ(Saved(), before);
}

TEST_F(WorkspaceCommandsTest, SplitCutsTheCurrentClipAtTheSnappedTime) {
    Clip* film = BuildTwoClips();
    // Splitting at 2500 leaves the film at 1000..2500 (length 1500). The new clip runs 2500..5000
    // on the same lane with offset 1500 (2500 − 1000) into the media, and it becomes current.
    root_.SetGlobalTime(2500);
    EXPECT_EQ(Run(kCmdSplitAtCurrentTime), kResultHandled);
    ASSERT_EQ(root_.clip_count(), 3);
    Clip* second = root_.clip(2);
    EXPECT_EQ(film->GetStart(), 1000);
    EXPECT_EQ(film->GetLength(), 1500);
    EXPECT_EQ(second->GetStart(), 2500);
    EXPECT_EQ(second->End(), 5000);
    EXPECT_EQ(second->offset(), 1500);
    EXPECT_EQ(second->header().offset, 1500);
    EXPECT_EQ(second->header().track, film->header().track);
    EXPECT_EQ(root_.current_clip(), second);

    // With "Quantize Second" the time 3400 snaps to 3000.
    root_.tempo_grid().SetQuantize(161);
    root_.SetGlobalTime(3400);
    EXPECT_EQ(Run(kCmdSplitAtCurrentTime), kResultHandled);
    // The split now cuts the current clip from the first split, leaving it 2500..3000, and the
    // fourth clip starts at 3000.
    EXPECT_EQ(second->End(), 3000);
    EXPECT_EQ(root_.clip(3)->GetStart(), 3000);
}

TEST_F(WorkspaceCommandsTest, SplitOutsideTheClipChangesNothing) {
    Clip* film = BuildTwoClips();
    // The film's start, its end, and a time before it: none of these falls strictly inside the
    // film, so no split happens. The selection is reset each time because the previous round may
    // have moved it.
    for (int t : {1000, 5000, 500}) {
        SCOPED_TRACE(t);
        root_.SetGlobalTime(t);
        SelectClip(root_, film, false);
        const Bytes before = Saved();
        Run(kCmdSplitAtCurrentTime);
        EXPECT_EQ(root_.clip_count(), 2);
        EXPECT_EQ(Saved(), before);
    }
}

TEST_F(WorkspaceCommandsTest, DuplicateLiesOnTheLaneAboveTheSource) {
    Clip* film = BuildTwoClips();
    // The copy takes lane 0 and the source moves to lane 1. The still stays on lane 0 because it
    // ends at 1000, where the copy begins.
    EXPECT_EQ(Run(kCmdDuplicateClip), kResultHandled);
    ASSERT_EQ(root_.clip_count(), 3);
    Clip* copy = root_.clip(2);
    EXPECT_EQ(copy->header().track, 0);
    EXPECT_EQ(film->header().track, 1);
    EXPECT_EQ(copy->GetStart(), film->GetStart());
    EXPECT_EQ(copy->GetLength(), film->GetLength());
    EXPECT_EQ(root_.clip(0)->header().track, 0); // the still does not overlap
    EXPECT_EQ(root_.current_clip(), copy);
    EXPECT_EQ(workspace_.status_text(), "Done!");
}

TEST_F(WorkspaceCommandsTest, DuplicateOfMissingMediaSaysSoAndChangesNothing) {
    Clip* film = BuildTwoClips();
    // The media file is deleted, and the queued No declines to look for it. Duplicate then fails
    // without changing bytes or the changed flag, and says so in the status text.
    std::filesystem::remove(HeaderText(film->header().media_path));
    const Bytes before = Saved();
    desktop_.QueueMessageAnswer(MessageAnswer::No); // do not locate the file
    EXPECT_EQ(Run(kCmdDuplicateClip), 0u);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(root_.clip_count(), 2);
    EXPECT_NE(workspace_.status_text().find("Duplicate"), std::string::npos)
        << workspace_.status_text();
    EXPECT_FALSE(workspace_.project_changed());
}

TEST_F(WorkspaceCommandsTest, DeleteAsksFirstAndNoLeavesEverything) {
    Clip* film = BuildTwoClips();
    // The still is added to the selection, so both clips are named in the question.
    SelectClip(root_, root_.clip(0), true);
    const Bytes before = Saved();
    desktop_.QueueMessageAnswer(MessageAnswer::No);
    EXPECT_EQ(Run(kCmdDeleteClips), 0u);
    EXPECT_EQ(Saved(), before);
    // Unanswered, the default is No as well.
    EXPECT_EQ(Run(kCmdDeleteClips), 0u);
    EXPECT_EQ(Saved(), before);
    // Only the two refused runs have asked so far; both questions come from those runs.
    const auto questions = desktop_.questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].caption, "Question");
    EXPECT_EQ(questions[0].text,
              "Are You Sure? Do you really want to delete:\n\n\t- film.avi\n\t- still.png\n");
    const auto& box = std::get<MessageBoxRequest>(questions[0].request);
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    EXPECT_EQ(DefaultAnswer(box), MessageAnswer::No);

    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    EXPECT_EQ(Run(kCmdDeleteClips), kResultHandled);
    EXPECT_EQ(root_.clip_count(), 0);
    EXPECT_EQ(root_.current_clip(), nullptr);
    EXPECT_TRUE(root_.selection().empty());
    (void)film;
}

TEST_F(WorkspaceCommandsTest, DeletingTheAudioMasterClearsIt) {
    BuildTwoClips();
    // The music clip sits on lane 1 and the film stays current, so MakeAudioMaster is refused at
    // first. Once the music is selected it becomes the master. Deleting it clears the master, and
    // the still at clip(0) is left selected.
    Clip* music = test::AddMedia(root_, folder_, "music.wav", 0, 3000);
    music->header().track = 1;
    EXPECT_EQ(Run(kCmdMakeAudioMaster), 0u); // the film cannot be the master
    SelectClip(root_, music, false);
    EXPECT_EQ(Run(kCmdMakeAudioMaster), kResultHandled);
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    EXPECT_EQ(Run(kCmdDeleteClips), kResultHandled);
    EXPECT_EQ(root_.audio_master(), nullptr);
    EXPECT_EQ(root_.clip_count(), 2);
    EXPECT_EQ(root_.selection(), std::vector<Clip*>{root_.clip(0)});
    EXPECT_EQ(test::I32At(Saved(), 1152), -1);
}

// --- Bad input -------------------------------------------------------------------------

TEST_F(WorkspaceCommandsTest, ClipCommandsOnAnEmptyRootDoNothing) {
    // On an empty root each of these commands reports 0, keeps the bytes, opens no dialog and
    // leaves the project unchanged. This includes undo and redo with an empty history.
    const Bytes before = Saved();
    for (int command : {kCmdTrackUp, kCmdTrackDown, kCmdTrackTop, kCmdTrackBottom,
                        kCmdDeleteClips, kCmdDuplicateClip, kCmdSplitAtCurrentTime,
                        kCmdMakeAudioMaster, kCmdRemoveAudioMaster, kCmdMuteAudio,
                        kCmdMuteVideo, kCmdClipInfo, kCmdViewItemOnly, kCmdCopySourceFrame,
                        kCmdCopyCompositePicture, kCmdSaveSourceFrame, kCmdUndoStep,
                        kCmdRedoStep}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Run(command), 0u);
        EXPECT_EQ(Saved(), before);
    }
    EXPECT_TRUE(desktop_.questions().empty());
    EXPECT_FALSE(workspace_.project_changed());
}

TEST_F(WorkspaceCommandsTest, WhileAMakeRunsEditsWaitButTheViewMoves) {
    BuildTwoClips();
    // Gives the history one step, so refusing kCmdUndoStep below is a real test.
    Run(kCmdMuteAudio);
    const Bytes before = Saved();
    const int steps = workspace_.undo_history().index();
    // While kRunMaking is set, edits, undo, stepping and apply are refused without a step or byte
    // change, and the status asks to stop first. Zoom still works, and Stop requests the running
    // job to end.
    workspace_.SetRunBits(kRunMaking);
    for (int command : {kCmdMuteAudio, kCmdDuplicateClip, kCmdTrackDown, kCmdUndoStep,
                        kCmdForeward, kCmdApply}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Run(command), 0u);
        EXPECT_EQ(Saved(), before);
    }
    EXPECT_EQ(workspace_.undo_history().index(), steps);
    EXPECT_NE(workspace_.status_text().find("Stop first"), std::string::npos)
        << workspace_.status_text();
    root_.view().lane_height = 40;
    EXPECT_EQ(Run(kCmdZoomInVertical), kResultHandled);
    EXPECT_EQ(Run(kCmdStop), kResultHandled);
    EXPECT_TRUE(workspace_.stop_token().requested());
    workspace_.ClearRunBits(kRunMaking);
    // Both the run bit and the stop request must be cleared before edits are taken again.
    workspace_.stop_token().Clear();
    EXPECT_EQ(Run(kCmdUndoStep), kResultHandled);
}

TEST_F(WorkspaceCommandsTest, StopWithoutAJobLeavesNoRequestBehind) {
    EXPECT_EQ(Run(kCmdStop), kResultHandled);
    // Without a running job, Stop leaves no stop request that a later job would see.
    EXPECT_FALSE(workspace_.stop_token().requested());
}

TEST_F(WorkspaceCommandsTest, ADetachedClipAnswersNoCommand) {
    Clip detached(nullptr);
    test::ScratchFolder folder("detached");
    ASSERT_TRUE(OpenMedia(detached, folder.Touch("alone.wav")));
    // The flags start nonzero so the test shows the command resets them.
    ResultFlags flags = 0x1234;
    // A clip with no parent refuses the command and writes 0 flags. The same command on the
    // attached film succeeds and reports exactly kResultChanged.
    EXPECT_FALSE(detached.Command(nullptr, kCmdMuteAudio, &flags));
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(detached.header().audio_mute, 0);
    // Attached, its own command acts on it.
    Clip* film = BuildTwoClips();
    EXPECT_TRUE(film->Command(nullptr, kCmdMuteAudio, &flags));
    EXPECT_EQ(flags, kResultChanged);
    EXPECT_EQ(film->header().audio_mute, 1);
}

TEST_F(WorkspaceCommandsTest, MetaTextsAreKeptInTheHeaderAndItsCommittedCopy) {
    // Each case names a 256-character header array through a member pointer, so one loop checks
    // the header and its committed copy for all three texts.
    const struct {
        int command;
        char (ClipHeader::*field)[256];
    } cases[] = {{kCmdTitle, &ClipHeader::title},
                 {kCmdAuthor, &ClipHeader::author},
                 {kCmdCopyright, &ClipHeader::copyright}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        desktop_.QueueText("Meta " + std::to_string(c.command));
        EXPECT_EQ(Run(c.command), kResultHandled);
        EXPECT_EQ(HeaderText(root_.header().*c.field), "Meta " + std::to_string(c.command));
        EXPECT_EQ(HeaderText(root_.committed().*c.field), "Meta " + std::to_string(c.command));
        // Too long for the field: refused, nothing cut.
        desktop_.QueueText(std::string(300, 'x'));
        EXPECT_EQ(Run(c.command), 0u);
        EXPECT_EQ(HeaderText(root_.header().*c.field), "Meta " + std::to_string(c.command));
    }
}

TEST_F(WorkspaceCommandsTest, FormatAndRateMenusApplyTheChoice) {
    desktop_.QueueMenuChoice(320);
    EXPECT_EQ(Run(kCmdVideoFormat), kResultHandled);
    EXPECT_EQ(root_.header().video_format, 320);
    EXPECT_EQ(root_.frame_rect().right, 720);
    desktop_.QueueMenuChoice(638);
    EXPECT_EQ(Run(kCmdFramesPerSecond), kResultHandled);
    EXPECT_EQ(root_.header().frame_rate, 638);
    EXPECT_EQ(root_.committed().frame_rate, 638);
    // The menu is built before the choice, so the checked entry is the rate in force then, 134,
    // not the chosen 638.
    const auto menu = std::get<Menu>(desktop_.questions().back().request);
    ASSERT_NE(menu.Find(638), nullptr);
    EXPECT_TRUE(menu.Find(638)->checked == false); // checked shows the rate before the choice
    EXPECT_TRUE(menu.Find(134)->checked);
}

// The large sizes come right after 800 / 600, the video standards after them;
// choosing one sizes the arrangement and shows as checked the next time.
TEST_F(WorkspaceCommandsTest, SizeMenuListsTheLargeSizesAfter800By600) {
    const struct {
        int id, width, height;
    } cases[] = {{880, 1280, 720}, {881, 1920, 1080}, {882, 3840, 2160}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        desktop_.QueueMenuChoice(c.id);
        EXPECT_EQ(Run(kCmdVideoFormat), kResultHandled);
        EXPECT_EQ(root_.header().video_format, c.id);
        EXPECT_EQ(root_.committed().video_format, c.id);
        EXPECT_EQ(root_.frame_rect(), (Rect{0, 0, c.width, c.height}));
    }
    // No entry has id 0, so this run only captures the menu. The last choice, 882, shows as
    // checked.
    desktop_.QueueMenuChoice(0);
    Run(kCmdVideoFormat);
    const auto menu = std::get<Menu>(desktop_.questions().back().request);
    std::vector<int> ids;
    for (const MenuEntry& entry : menu.entries)
        ids.push_back(entry.id);
    const std::vector<int> expected{80,  81,  82,  83,  84,  85,  86,  880,
                                    881, 882, 320, 321, 488, 489, 639, 640};
    EXPECT_EQ(ids, expected);
    ASSERT_NE(menu.Find(881), nullptr);
    EXPECT_EQ(menu.Find(881)->text, "1920 / 1080");
    EXPECT_TRUE(menu.Find(882)->checked);
    EXPECT_FALSE(menu.Find(86)->checked);
}

// --- Undo and redo ---------------------------------------------------------------------

TEST_F(WorkspaceCommandsTest, UndoAndRedoRestoreEveryStateOfAMixedSequence) {
    // The history is cleared so the step count equals the number of edits. After each of the 20
    // edits the bytes must differ from the previous state and the index must go up by one. Undoing
    // back to 0 and redoing to 20 must reproduce every saved state exactly.
    BuildTwoClips();
    root_.SetGlobalTime(2500);
    workspace_.undo_history().Clear();
    std::vector<Bytes> states{Saved()};
    std::vector<bool> changes;
    workspace_.SetProjectChangedCallback([&](bool changed) { changes.push_back(changed); });

    // Each edit is one undo step.
    const std::vector<std::function<void()>> edits = {
        [&] { Run(kCmdMuteAudio); },
        [&] { Run(kCmdSplitAtCurrentTime); },
        [&] { Run(kCmdDuplicateClip); },
        [&] { Run(kCmdTrackBottom); },
        [&] { Run(kCmdTrackTop); },
        [&] {
            desktop_.QueueFile(folder_.Touch("late.png"));
            Run(kCmdImportVideoClip);
        },
        [&] {
            desktop_.QueueMenuChoice(kClipTypeText);
            Run(kCmdNewMediaClip);
        },
        [&] { Run(kCmdMuteVideo); },
        [&] {
            desktop_.QueueText("Title of the show");
            Run(kCmdTitle);
        },
        [&] {
            desktop_.QueueMenuChoice(85);
            Run(kCmdVideoFormat);
        },
        [&] {
            desktop_.QueueMenuChoice(136);
            Run(kCmdFramesPerSecond);
        },
        [&] {
            desktop_.QueueFile(folder_.Touch("tune.wav"));
            Run(kCmdImportVideoClip);
        },
        [&] { Run(kCmdMakeAudioMaster); },
        [&] {
            desktop_.QueueMenuChoice(103); // a master effect: Opacity
            Run(kCmdAddVideoEffect);
        },
        [&] {
            desktop_.QueueMenuChoice(142);
            Run(kCmdAddAudioEffect);
        },
        [&] {
            desktop_.QueueNumber(1.0);
            Run(kCmdMakeStartTime);
        },
        [&] { Run(kCmdAutoAdjustMakeStrip); },
        [&] {
            // The still is selected alone, and a Yes is queued so the delete goes ahead.
            SelectClip(root_, root_.clip(0), false);
            desktop_.QueueMessageAnswer(MessageAnswer::Yes);
            Run(kCmdDeleteClips);
        },
        [&] { Run(kCmdRemoveAudioMaster); },
        [&] {
            desktop_.QueueMenuChoice(kClipTypeSubArrangement);
            Run(kCmdNewMediaClip);
        },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "edit " << i);
        edits[i]();
        states.push_back(Saved());
        EXPECT_NE(states.back(), states[states.size() - 2]);
        EXPECT_EQ(workspace_.undo_history().index(), static_cast<int>(i + 1));
    }
    // Every queued answer was used, so no edit ran without its dialog.
    EXPECT_EQ(desktop_.pending_answers(), 0u);
    EXPECT_TRUE(workspace_.project_changed());

    for (std::size_t i = edits.size(); i > 0; --i) {
        SCOPED_TRACE(testing::Message() << "undo to " << i - 1);
        EXPECT_EQ(Run(kCmdUndoStep), kResultHandled);
        EXPECT_EQ(FirstDifference(Saved(), states[i - 1]), "same");
    }
    EXPECT_EQ(Run(kCmdUndoStep), 0u);
    // Back at the first state, the project counts as unchanged. The callback thus sees true, then
    // false, then true again once the first redo runs.
    EXPECT_FALSE(workspace_.project_changed());
    for (std::size_t i = 1; i <= edits.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "redo to " << i);
        EXPECT_EQ(Run(kCmdRedoStep), kResultHandled);
        EXPECT_EQ(FirstDifference(Saved(), states[i]), "same");
    }
    EXPECT_EQ(Run(kCmdRedoStep), 0u);
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

TEST_F(WorkspaceCommandsTest, ViewAndSelectionAreNoStepsAndSavingMarksTheProjectUnchanged) {
    BuildTwoClips();
    workspace_.undo_history().Clear();
    // Zoom, stepping and Full add no steps and leave the project unchanged.
    Run(kCmdZoomInHorizontal);
    Run(kCmdForeward);
    Run(kCmdFull);
    EXPECT_EQ(workspace_.undo_history().count(), 0);
    EXPECT_FALSE(workspace_.project_changed());

    Run(kCmdMuteAudio);
    EXPECT_TRUE(workspace_.project_changed());
    desktop_.QueueFile(folder_.path() + "/saved.vpr");
    EXPECT_EQ(Run(kCmdSaveAs), kResultHandled);
    // Saving marks the current step as the unchanged point. Redo back to it clears the changed
    // flag again.
    EXPECT_FALSE(workspace_.project_changed());
    // Undoing past the save changes the project again, but not where it is saved.
    EXPECT_EQ(Run(kCmdUndoStep), kResultHandled);
    EXPECT_TRUE(workspace_.project_changed());
    EXPECT_EQ(ProjectPath(root_), folder_.path() + "/saved.vpr");
    EXPECT_EQ(Run(kCmdRedoStep), kResultHandled);
    EXPECT_FALSE(workspace_.project_changed());

    // A new project empties the history.
    EXPECT_EQ(Run(kCmdNewProject), kResultHandled);
    EXPECT_EQ(workspace_.undo_history().count(), 0);
}

TEST_F(WorkspaceCommandsTest, TheApplyUndoPairKeepsItsMeaningAndIsOneStep) {
    Clip* film = BuildTwoClips();
    // The mute is set directly and marked dirty, so it is pending and not yet committed.
    film->header().audio_mute = 1;
    film->set_dirty(true);
    root_.set_dirty(true);
    desktop_.QueueMessageAnswer(MessageAnswer::No);
    // kCmdUndo asks first. No keeps the pending change, and Yes drops it.
    EXPECT_EQ(Run(kCmdUndo), 0u);
    EXPECT_EQ(film->header().audio_mute, 1);
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    EXPECT_EQ(Run(kCmdUndo), kResultHandled);
    EXPECT_EQ(film->header().audio_mute, 0);
    EXPECT_EQ(desktop_.questions().back().text,
              "Do you really want to undo all pending changes?");
    // The history can bring the pending change back.
    EXPECT_EQ(Run(kCmdUndoStep), kResultHandled);
    EXPECT_EQ(root_.clip(1)->header().audio_mute, 1);
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

TEST(UndoKeys, ControlZUndoesAndControlShiftZRedoes) {
    // Control+Z maps to undo, Control+Shift+Z to redo, and Z without Control or any other key to
    // 0.
    EXPECT_EQ(UndoKeyCommand('Z', true, false), kCmdUndoStep);
    EXPECT_EQ(UndoKeyCommand('Z', true, true), kCmdRedoStep);
    EXPECT_EQ(UndoKeyCommand('Z', false, false), 0);
    EXPECT_EQ(UndoKeyCommand('Y', true, false), 0);
}

} // namespace
} // namespace vellum
