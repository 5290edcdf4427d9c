#include "app/timeline_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <utility>

#include "../project/project_fakes.h"
#include "app/edit_history.h"
#include "app/workspace.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/scripted_desktop.h"
#include "platform/string_table.h"
#include "platform/undo_history.h"
#include "prefs/preferences.h"
#include "project/clip.h"
#include "project/clip_media.h"
#include "project/open_media.h"

namespace vellum {
namespace {

// A workspace without a window whose time line lies at a fixed place; the
// messages go to the root as the window would send them.
class TimelineInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentDesktop(&desktop_);
        root().SetRange(0, 10000);
        // One second a grid step: drags land on whole seconds.
        root().tempo_grid().SetQuantize(161);
        a_ = Add(0, 4000, 0);
        b_ = Add(5000, 3000, 0);
        c_ = Add(1000, 2000, 1);
        workspace_.timeline().state().area = Rect{0, 400, 1100, 700};
    }
    void TearDown() override { SetCurrentDesktop(nullptr); }

    Clip& root() { return workspace_.root(); }
    Clip* Add(int start, int length, int track) {
        Clip* clip = root().AppendClip(std::make_unique<Clip>(nullptr));
        clip->SetRange(start, length);
        clip->header().track = track;
        return clip;
    }
    TimelineGeometry G() { return workspace_.timeline().Geometry(); }
    int LaneY(int track) {
        const Rect lane = G().LaneRect(track);
        return lane.top + lane.height() / 2 + 8; // below the name line
    }
    ResultFlags Send(uint32_t message, int x, int y, WParam wparam = 0) {
        return root().ItemMessage(nullptr, message, x, y, wparam);
    }
    void Drag(int x0, int y0, int x1, int y1, WParam keys = 0) {
        Send(kMsgLButtonDown, x0, y0, keys | kMkLButton);
        Send(kMsgMouseMove, (x0 + x1) / 2, (y0 + y1) / 2, keys | kMkLButton);
        Send(kMsgMouseMove, x1, y1, keys | kMkLButton);
        Send(kMsgLButtonUp, x1, y1, keys);
    }
    // The column of a time, and the pixels of a time difference.
    int X(int t) { return G().TimeX(t); }
    int Dx(int ms) { return X(ms) - X(0); }

    Workspace workspace_{nullptr, nullptr, nullptr};
    ScriptedDesktop desktop_;
    Clip* a_ = nullptr;
    Clip* b_ = nullptr;
    Clip* c_ = nullptr;
};

TEST_F(TimelineInputTest, APressSelectsAndADragMovesTheClipInTime) {
    Drag(X(6000), LaneY(0), X(6000) + Dx(1000), LaneY(0));
    EXPECT_EQ(root().current_clip(), b_);
    EXPECT_EQ(root().selection(), std::vector<Clip*>{b_});
    EXPECT_EQ(b_->GetStart(), 6000);
    EXPECT_EQ(b_->GetLength(), 3000);
    EXPECT_EQ(b_->header().start, 6000);
    EXPECT_EQ(b_->header().track, 0);
    EXPECT_TRUE(root().dirty());
    // The arrangement grew round the moved clip.
    EXPECT_EQ(root().GetLength(), 9000);
}

// A drag is one undo step, however many moves it took; undo puts the clip
// back and the project is as saved again.
TEST_F(TimelineInputTest, ADragIsOneUndoStep) {
    EXPECT_FALSE(workspace_.project_changed());
    Drag(X(6000), LaneY(0), X(6000) + Dx(1000), LaneY(1));
    ASSERT_EQ(b_->GetStart(), 6000);
    EXPECT_TRUE(workspace_.project_changed());
    EXPECT_NE(UndoEdit(workspace_), 0u);
    const int index = 1; // the clips are read back: b_ is gone, its place is not
    ASSERT_GT(root().clip_count(), index);
    EXPECT_EQ(root().clip(index)->GetStart(), 5000);
    EXPECT_EQ(root().clip(index)->header().track, 0);
    EXPECT_FALSE(workspace_.project_changed());
    EXPECT_NE(RedoEdit(workspace_), 0u);
    EXPECT_EQ(root().clip(index)->GetStart(), 6000);
}

// While a make runs a clip can be chosen but not moved: the move would wait
// at the edit gate for the whole make.
TEST_F(TimelineInputTest, ClipsDoNotMoveWhileAJobRuns) {
    workspace_.SetRunBits(kRunMaking);
    Drag(X(6000), LaneY(0), X(6000) + Dx(1000), LaneY(0));
    workspace_.ClearRunBits(kRunMaking);
    EXPECT_EQ(root().current_clip(), b_);
    EXPECT_EQ(b_->GetStart(), 5000);
    EXPECT_FALSE(workspace_.project_changed());
}

TEST_F(TimelineInputTest, ADragDownAndUpChangesTheTrack) {
    Drag(X(6000), LaneY(0), X(6000), LaneY(1));
    EXPECT_EQ(b_->header().track, 1);
    EXPECT_EQ(b_->GetStart(), 5000);
    // Onto the empty lane below the last one, and no further.
    Drag(X(6000), LaneY(1), X(6000), LaneY(2) + 200);
    EXPECT_EQ(b_->header().track, 2);
}

TEST_F(TimelineInputTest, AClipDoesNotMoveOntoAnother) {
    // c (1000-3000 on track 1) dragged up onto a (0-4000 on track 0) stays on
    // its lane; dragged right past a's end it moves in time on its lane.
    Drag(X(2000), LaneY(1), X(2000), LaneY(0));
    EXPECT_EQ(c_->header().track, 1);
    EXPECT_EQ(c_->GetStart(), 1000);
    Drag(X(2000), LaneY(1), X(2000) + Dx(3000), LaneY(0));
    EXPECT_EQ(c_->GetStart(), 4000);
    EXPECT_EQ(c_->header().track, 1); // 4000-6000 overlaps b on track 0
}

TEST_F(TimelineInputTest, TheExtendModifierAddsToTheSelection) {
    Send(kMsgLButtonDown, X(1000), LaneY(0), kMkLButton);
    Send(kMsgLButtonUp, X(1000), LaneY(0));
    Send(kMsgLButtonDown, X(6000), LaneY(0), kMkLButton | kMkControl);
    Send(kMsgLButtonUp, X(6000), LaneY(0), kMkControl);
    EXPECT_EQ(root().current_clip(), b_);
    EXPECT_EQ(root().selection(), (std::vector<Clip*>{a_, b_}));
    // Without it the selection is the one clip again.
    Send(kMsgLButtonDown, X(2000), LaneY(1), kMkLButton);
    Send(kMsgLButtonUp, X(2000), LaneY(1));
    EXPECT_EQ(root().selection(), std::vector<Clip*>{c_});
}

TEST_F(TimelineInputTest, TheGripsTrimTheCurrentClip) {
    root().set_current_clip(b_);
    const ClipStripGeometry s = ClipStrip(G(), *b_, false, false);
    const int y = s.strip.top + s.strip.height() / 2;
    // The left grip: the start moves, the end stays, the offset follows.
    Drag(s.strip.left + 1, y, s.strip.left + 1 + Dx(1000), y);
    EXPECT_EQ(b_->GetStart(), 6000);
    EXPECT_EQ(b_->End(), 8000);
    EXPECT_EQ(b_->offset(), 1000);
    EXPECT_EQ(b_->header().offset, 1000);
    // The right grip: only the length.
    const ClipStripGeometry t = ClipStrip(G(), *b_, false, false);
    Drag(t.strip.right - 1, y, t.strip.right - 1 + Dx(1200), y);
    EXPECT_EQ(b_->GetStart(), 6000);
    EXPECT_EQ(b_->GetLength(), 3000); // the end snapped to 9000
}

TEST_F(TimelineInputTest, ATrimNeverLeavesAClipWithoutLengthOrBeforeItsMedia) {
    test::ScopedFakes fakes;
    test::ScratchFolder folder("timeline-trim");
    Clip* media = root().AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(OpenMedia(*media, folder.Touch("take.avi")));
    media->SetRange(5000, 3000);
    media->header().track = 2;
    root().set_current_clip(media);
    const ClipStripGeometry s = ClipStrip(G(), *media, false, true);
    const int y = s.strip.top + s.strip.height() / 2;
    // Left, before the media's beginning: held at offset 0.
    Drag(s.strip.left + 1, y, s.strip.left + 1 - Dx(2000), y);
    EXPECT_EQ(media->GetStart(), 5000);
    EXPECT_EQ(media->offset(), 0);
    // Right, far past the left end: a short clip is left.
    Drag(s.strip.right - 1, y, s.strip.left - Dx(3000), y);
    EXPECT_GT(media->GetLength(), 0);
    EXPECT_EQ(media->GetStart(), 5000);
}

TEST_F(TimelineInputTest, TheRulerSetsTheTimeSnappedAndTheViewStaysPut) {
    root().header().view_start = 0;
    root().header().view_span = 10000;
    Send(kMsgLButtonDown, X(3400), G().top_ruler.top + 5, kMkLButton);
    EXPECT_EQ(root().time(), 3000);
    Send(kMsgMouseMove, X(7600), G().top_ruler.top + 5, kMkLButton);
    EXPECT_EQ(root().time(), 8000);
    EXPECT_EQ(root().header().view_start, 0);
    Send(kMsgLButtonUp, X(7600), G().top_ruler.top + 5);
    EXPECT_EQ(root().capture(), nullptr);
}

TEST_F(TimelineInputTest, TheMakeStripHandlesMoveTheMakeRange) {
    root().header().make_start = 0;
    root().header().make_end = 10000;
    root().header().auto_adjust_make_strip = 1;
    const int y = G().make_strip.top + 3;
    Drag(X(10000) - 2, y, X(10000) - 2 - Dx(2000), y);
    EXPECT_EQ(root().header().make_end, 8000);
    EXPECT_EQ(root().header().auto_adjust_make_strip, 0);
    Drag(X(0) + 2, y, X(0) + 2 + Dx(1000), y);
    EXPECT_EQ(root().header().make_start, 1000);
    EXPECT_EQ(root().header().make_end, 8000);
}

TEST_F(TimelineInputTest, ZoomButtonsChangeTheViewAndFullViewShowsEverything) {
    root().SetTime(5000);
    auto press = [&](int k) {
        const Rect r = G().zoom[k];
        Send(kMsgLButtonDown, r.left + 3, r.top + 3, kMkLButton);
        Send(kMsgLButtonUp, r.left + 3, r.top + 3);
    };
    press(0); // in
    EXPECT_EQ(root().header().view_span, 5000);
    EXPECT_EQ(root().header().view_start, 2500);
    press(0);
    EXPECT_EQ(root().header().view_span, 2500);
    press(1); // out
    EXPECT_EQ(root().header().view_span, 5000);
    const int lanes = root().view().lane_height;
    press(2); // taller lanes
    EXPECT_GT(root().view().lane_height, lanes);
    press(4); // "F"
    EXPECT_EQ(root().header().view_start, 0);
    EXPECT_EQ(root().header().view_span, 10000);
}

TEST_F(TimelineInputTest, TheClipMenuOfATrackZeroClipHasNoTopOrUp) {
    root().SetTime(6000);
    desktop_.QueueMenuChoice(0);
    Send(kMsgRButtonDown, X(6000), LaneY(0), kMkRButton);
    EXPECT_EQ(root().current_clip(), b_);
    const std::vector<Question> asked = desktop_.questions();
    ASSERT_FALSE(asked.empty());
    const Menu* menu = std::get_if<Menu>(&asked.back().request);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Find(4), nullptr);
    EXPECT_EQ(menu->Find(2), nullptr);
    for (int id : {3, 5, 227, 228, 8, 24, 23})
        EXPECT_NE(menu->Find(id), nullptr) << id;
    EXPECT_EQ(menu->Find(183), nullptr); // no media to play

    // A clip below the top lane is offered Top and Up.
    const Menu lower = ClipMenu(root(), *c_).Build();
    EXPECT_NE(lower.Find(4), nullptr);
    EXPECT_NE(lower.Find(2), nullptr);
    // Split only where the time cursor lies inside the clip.
    root().SetTime(500);
    EXPECT_EQ(ClipMenu(root(), *b_).Build().Find(228), nullptr);
}

TEST_F(TimelineInputTest, TheClipMenuRunsViewItemOnly) {
    desktop_.QueueMenuChoice(24);
    Send(kMsgRButtonDown, X(6000), LaneY(0), kMkRButton);
    EXPECT_EQ(root().header().view_start, 5000);
    EXPECT_EQ(root().header().view_span, 3000);
}

TEST_F(TimelineInputTest, InfoBoxesShowTheClipAndToggleMutesOfWhatItHas) {
    Option* boxes = Preferences().layout().Find(486);
    ASSERT_NE(boxes, nullptr);
    const double saved = boxes->number;
    boxes->number = 1;
    test::ScopedFakes fakes;
    test::ScratchFolder folder("timeline-boxes");
    Clip* sound = root().AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(OpenMedia(*sound, folder.Touch("tone.wav")));
    sound->SetRange(0, 3000);
    sound->header().track = 2;
    const ClipStripGeometry s = ClipStrip(G(), *sound, true, false);
    ASSERT_FALSE(s.audio_mute.empty());
    auto press = [&](const Rect& r) {
        Send(kMsgLButtonDown, r.left + 3, r.top + 3, kMkLButton);
        Send(kMsgLButtonUp, r.left + 3, r.top + 3);
    };
    press(s.audio_mute);
    EXPECT_EQ(sound->header().audio_mute, 1);
    press(s.video_mute); // no pictures: nothing to mute
    EXPECT_EQ(sound->header().video_mute, 0);
    press(s.audio_mute);
    EXPECT_EQ(sound->header().audio_mute, 0);
    desktop_.ClearRecords();
    press(s.info);
    const std::vector<Question> asked = desktop_.questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("tone.wav"), std::string::npos);
    boxes->number = saved;
}

TEST_F(TimelineInputTest, ADroppedFileLandsAtTheTimeAndLaneUnderThePoint) {
    test::ScopedFakes fakes;
    test::ScratchFolder folder("timeline-drop");
    DroppedFiles files;
    files.paths = {folder.Touch("clip.avi"), folder.Touch("missing.xyz")};
    Send(kMsgDropFiles, X(2000), LaneY(2), reinterpret_cast<WParam>(&files));
    ASSERT_EQ(root().clip_count(), 4); // the unreadable one is left out
    Clip* dropped = root().clip(3);
    EXPECT_EQ(dropped->GetStart(), 2000);
    EXPECT_EQ(dropped->GetLength(), 8000);
    EXPECT_EQ(dropped->header().track, 2);
    EXPECT_EQ(root().current_clip(), dropped);
    // Onto a lane taken at that time: the first free lane below.
    files.paths = {folder.Touch("other.avi")};
    Send(kMsgDropFiles, X(1200), LaneY(0), reinterpret_cast<WParam>(&files));
    ASSERT_EQ(root().clip_count(), 5);
    EXPECT_EQ(root().clip(4)->header().track, 3);
}

TEST_F(TimelineInputTest, MessagesOutsideTheTimeLineAreLeftToTheRoot) {
    ResultFlags result = 0;
    EXPECT_FALSE(workspace_.timeline().Message(nullptr, kMsgLButtonDown, 10, 10, kMkLButton, &result));
    EXPECT_TRUE(workspace_.timeline().Message(nullptr, kMsgLButtonDown, X(6000), LaneY(0), kMkLButton, &result));
    // Once a drag began here it follows the pointer anywhere.
    EXPECT_TRUE(workspace_.timeline().Message(nullptr, kMsgMouseMove, 10, 10, kMkLButton, &result));
    EXPECT_TRUE(workspace_.timeline().Message(nullptr, kMsgLButtonUp, 10, 10, 0, &result));
    EXPECT_FALSE(workspace_.timeline().dragging());
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

TEST_F(TimelineInputTest, HoverShowsWhatAPressWouldDo) {
    root().set_current_clip(b_);
    const ClipStripGeometry s = ClipStrip(G(), *b_, false, false);
    const int y = s.strip.top + s.strip.height() / 2;
    Send(kMsgMouseMove, s.strip.right - 1, y);
    EXPECT_EQ(desktop_.cursor(), CursorShape::SizeWE);
    EXPECT_EQ(workspace_.status_text().rfind(StringById(496), 0), 0u) << workspace_.status_text();
    EXPECT_EQ(workspace_.timeline().state().hover_clip, b_);
    Send(kMsgMouseMove, X(6000), y);
    EXPECT_EQ(desktop_.cursor(), CursorShape::SizeAll);
    Send(kMsgMouseMove, X(6000), G().top_ruler.top + 4);
    EXPECT_EQ(desktop_.cursor(), CursorShape::Arrow);
    EXPECT_EQ(workspace_.timeline().state().hover_clip, nullptr);
    // Leaving the time line over a clip gives the arrow back.
    Send(kMsgMouseMove, X(6000), y);
    Send(kMsgMouseMove, 5, 5);
    EXPECT_EQ(desktop_.cursor(), CursorShape::Arrow);
    EXPECT_EQ(workspace_.timeline().state().hover_clip, nullptr);
}

TEST_F(TimelineInputTest, F1ShowsTheTopicOfWhatIsUnderThePointer) {
    struct Case {
        int x, y, topic;
    };
    const Case cases[] = {
        {X(4500), LaneY(0), 353}, // the gap between two clips
        {X(6000), LaneY(0), 385}, // a clip that is not the current one
        {X(6000), G().top_ruler.top + 4, 383},
    };
    for (const Case& c : cases) {
        desktop_.ClearRecords();
        Send(kMsgKeyUp, c.x, c.y, kVkF1);
        const std::vector<Question> asked = desktop_.questions();
        ASSERT_EQ(asked.size(), 1u) << c.topic;
        EXPECT_EQ(asked[0].text, StringById(c.topic));
    }
    root().set_current_clip(b_);
    desktop_.ClearRecords();
    Send(kMsgKeyUp, X(6000), LaneY(0), kVkF1);
    ASSERT_EQ(desktop_.questions().size(), 1u);
    EXPECT_EQ(desktop_.questions()[0].text, StringById(384));
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

TEST_F(TimelineInputTest, TheTempoFieldsOfferTheirValuesAndTakeTheChoice) {
    auto press = [&](int k) {
        const Rect r = G().tempo_fields[k];
        Send(kMsgLButtonDown, r.left + 2, r.top + 2, kMkLButton);
        Send(kMsgLButtonUp, r.left + 2, r.top + 2);
    };
    auto last_menu = [&]() -> Menu {
        const std::vector<Question> asked = desktop_.questions();
        const Menu* menu = asked.empty() ? nullptr : std::get_if<Menu>(&asked.back().request);
        return menu ? *menu : Menu{};
    };
    auto commands = [](const Menu& menu) {
        std::vector<int> ids;
        for (const MenuEntry& e : menu.entries)
            ids.push_back(e.id);
        return ids;
    };
    // Quantize: the sixteen modes in table order.
    desktop_.QueueMenuChoice(164);
    press(4);
    std::vector<int> modes;
    for (const QuantizeMode& m : kQuantizeModes)
        modes.push_back(m.id);
    EXPECT_EQ(commands(last_menu()), modes);
    EXPECT_EQ(root().tempo_grid().values().quantize, 164);
    // Units per bar 1..16, unit size 1..64 in powers of two.
    desktop_.QueueMenuChoice(7);
    press(1);
    EXPECT_EQ(commands(last_menu()).size(), 16u);
    EXPECT_EQ(root().tempo_grid().values().units_per_bar, 7);
    desktop_.QueueMenuChoice(16);
    press(3);
    EXPECT_EQ(commands(last_menu()), (std::vector<int>{1, 2, 4, 8, 16, 32, 64}));
    EXPECT_EQ(root().tempo_grid().values().unit_size, 16);
    // Beats per minute by number, clamped into its range; a dismissed entry
    // changes nothing.
    desktop_.QueueNumber(500.0);
    press(0);
    EXPECT_EQ(root().tempo_grid().values().beats_per_minute, 240.0);
    desktop_.QueueNumber(std::nullopt);
    press(0);
    EXPECT_EQ(root().tempo_grid().values().beats_per_minute, 240.0);
    desktop_.QueueMenuChoice(0);
    press(4);
    EXPECT_EQ(root().tempo_grid().values().quantize, 164);
    // The children take the arrangement's grid.
    EXPECT_EQ(a_->tempo_grid().values().quantize, 164);
    EXPECT_EQ(a_->tempo_grid().values().beats_per_minute, 240.0);
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

// A desktop whose menu is "open" while it sends more input, as a nested event
// loop would.
class ReenteringDesktop : public ScriptedDesktop {
public:
    std::function<void()> while_open;
    int ShowPopupMenu(const Menu& menu, const MenuAnchor& anchor = {}) override {
        if (while_open)
            while_open();
        return ScriptedDesktop::ShowPopupMenu(menu, anchor);
    }
};

TEST_F(TimelineInputTest, InputWhileAMenuIsOpenStartsNothing) {
    ReenteringDesktop desktop;
    SetCurrentDesktop(&desktop);
    desktop.while_open = [&] {
        // A press on another clip and a drag while the menu is up.
        Send(kMsgLButtonDown, X(1000), LaneY(0), kMkLButton);
        Send(kMsgMouseMove, X(3000), LaneY(0), kMkLButton);
        Send(kMsgLButtonUp, X(3000), LaneY(0));
    };
    desktop.QueueMenuChoice(0);
    Send(kMsgRButtonDown, X(6000), LaneY(0), kMkRButton);
    EXPECT_EQ(root().current_clip(), b_);
    EXPECT_EQ(a_->GetStart(), 0);
    EXPECT_FALSE(workspace_.timeline().dragging());
    SetCurrentDesktop(&desktop_);
}

} // namespace
} // namespace vellum

#include <filesystem>

#include "../platform/qt_test_application.h"
#include "app/app_frame.h"
#include "app/startup.h"
#include "platform/paths.h"
#include "platform/surface.h"
#include "view/theme.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// The real window: its messages reach the time line through the frame and
// the root, and what it shows is what the time line's geometry says.
class WindowedTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(EnsureTestApplication(), nullptr);
        dir_ = fs::temp_directory_path() / ("vellum-timeline-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "program");
        fs::create_directories(dir_ / "data");
        SetProgramFolderForTesting((dir_ / "program").string());
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        SetCurrentDesktop(&desktop_);
        program_ = std::make_unique<Program>("");
        ASSERT_EQ(program_->Start(), 0);
    }
    void TearDown() override {
        program_.reset();
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
        fs::remove_all(dir_);
    }
    Clip& root() { return *program_->frame()->root_clip(); }
    Workspace& workspace() { return *Workspace::Of(root()); }
    void Post(uint32_t message, int x, int y, WParam wparam) {
        bool handled = false;
        const intptr_t lparam = static_cast<intptr_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
        program_->frame()->WindowProc(program_->window(), message, wparam, lparam, &handled);
    }

    fs::path dir_;
    ScriptedDesktop desktop_;
    std::unique_ptr<Program> program_;
};

TEST_F(WindowedTimelineTest, PressesInTheTimeLineReachItAndTheCursorIsPaintedAtTheTime) {
    Clip& r = root();
    Clip* clip = r.AppendClip(std::make_unique<Clip>(r.frame()));
    clip->SetRange(2000, 3000);
    r.SetRange(0, 8000);
    r.Layout(program_->window()->ClientRect());
    const Rect area = workspace().layout().timeline;
    ASSERT_FALSE(area.empty());
    EXPECT_EQ(workspace().timeline().state().area, area);
    TimelineGeometry g = workspace().timeline().Geometry();

    // A press on the ruler moves the time; a press on the strip selects it.
    Post(kMsgLButtonDown, g.TimeX(6000), g.top_ruler.top + 5, kMkLButton);
    Post(kMsgLButtonUp, g.TimeX(6000), g.top_ruler.top + 5, 0);
    EXPECT_EQ(r.time(), g.XTime(g.TimeX(6000)));
    const Rect lane = g.LaneRect(0);
    Post(kMsgLButtonDown, g.TimeX(3000), lane.bottom - 6, kMkLButton);
    Post(kMsgLButtonUp, g.TimeX(3000), lane.bottom - 6, 0);
    EXPECT_EQ(r.current_clip(), clip);

    // The picture: the cursor's column in the accent colour across the lanes.
    r.Layout(program_->window()->ClientRect());
    g = workspace().timeline().Geometry();
    Surface& shown = program_->window()->BackBuffer();
    std::unique_ptr<Surface> one = Surface::Create(1, 1);
    Canvas(*one).FillRect(Rect{0, 0, 1, 1}, theme::kAccent);
    uint32_t accent = 0;
    {
        SurfaceLock lock(*one);
        accent = lock.row(0)[0] & 0xFFFFFF;
    }
    SurfaceLock lock(shown);
    ASSERT_TRUE(lock);
    const int x = std::min(g.TimeX(r.time()), g.lanes.right - 2);
    EXPECT_EQ(lock.row(g.lanes.bottom - 2)[x] & 0xFFFFFF, accent);
    EXPECT_EQ(lock.row(g.top_ruler.bottom - 2)[x] & 0xFFFFFF, accent);

    // A press outside the time line is not the time line's.
    const int time = r.time();
    Post(kMsgLButtonDown, 5, area.top - 20, kMkLButton);
    Post(kMsgLButtonUp, 5, area.top - 20, 0);
    EXPECT_EQ(r.time(), time);
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

TEST_F(TimelineInputTest, EscDuringADragPutsTheClipBack) {
    root().set_current_clip(b_);
    Send(kMsgLButtonDown, X(6000), LaneY(0), kMkLButton);
    Send(kMsgMouseMove, X(6000) + Dx(1000), LaneY(1), kMkLButton);
    ASSERT_EQ(b_->GetStart(), 6000);
    ASSERT_EQ(b_->header().track, 1);
    Send(kMsgKeyUp, X(6000) + Dx(1000), LaneY(1), kVkEscape);
    EXPECT_FALSE(workspace_.timeline().dragging());
    EXPECT_EQ(b_->GetStart(), 5000);
    EXPECT_EQ(b_->GetLength(), 3000);
    EXPECT_EQ(b_->header().track, 0);
    // A trim put back restores the offset as well.
    const ClipStripGeometry s = ClipStrip(G(), *b_, false, false);
    const int y = s.strip.top + s.strip.height() / 2;
    Send(kMsgLButtonDown, s.strip.left + 1, y, kMkLButton);
    Send(kMsgMouseMove, s.strip.left + 1 + Dx(1000), y, kMkLButton);
    ASSERT_EQ(b_->offset(), 1000);
    Send(kMsgKeyUp, s.strip.left + 1 + Dx(1000), y, kVkEscape);
    EXPECT_EQ(b_->offset(), 0);
    EXPECT_EQ(b_->GetStart(), 5000);
    EXPECT_EQ(b_->GetLength(), 3000);
    // The release that follows changes nothing more.
    Send(kMsgLButtonUp, s.strip.left + 1 + Dx(1000), y, 0);
    EXPECT_EQ(b_->GetStart(), 5000);
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

TEST_F(TimelineInputTest, WithoutAGridDraggedEdgesStickToNearbyEdges) {
    root().tempo_grid().SetQuantize(kQuantizeOff);
    // b's start dragged to 3 pixels right of a's end sticks to it.
    Drag(X(6000), LaneY(0), X(6000) - (X(5000) - X(4000)) + 3, LaneY(0));
    EXPECT_EQ(b_->GetStart(), 4000);
    EXPECT_EQ(root().GetLength(), 7000);
    // c's end (1000-3000) dragged to 2 pixels short of the time cursor sticks there.
    root().SetTime(5000);
    Drag(X(2000), LaneY(1), X(2000) + (X(5000) - X(3000)) - 2, LaneY(1));
    EXPECT_EQ(c_->End(), 5000);
    EXPECT_EQ(c_->GetStart(), 3000);
    // Far from everything it goes where the pointer says.
    Drag(X(4000), LaneY(1), X(4000) + Dx(777), LaneY(1));
    EXPECT_NEAR(c_->GetStart(), 3777, 12);
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

TEST_F(TimelineInputTest, AClipDeletedWhileDraggedEndsTheDrag) {
    Send(kMsgLButtonDown, X(6000), LaneY(0), kMkLButton);
    ASSERT_TRUE(workspace_.timeline().dragging());
    root().DestroyClip(b_);
    Send(kMsgMouseMove, X(7000), LaneY(1), kMkLButton);
    EXPECT_FALSE(workspace_.timeline().dragging());
    Send(kMsgLButtonUp, X(7000), LaneY(1));
    EXPECT_EQ(root().clip_count(), 2);
    EXPECT_EQ(a_->GetStart(), 0);
    EXPECT_EQ(c_->GetStart(), 1000);
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

// Several clips chosen with the extend modifier move as one: by the dragged
// clip's time and lanes, as one undo step. Beside a (0-4000, lane 0),
// b (5000-8000, lane 0) and c (1000-3000, lane 1) there is d (4000-6000,
// lane 1), which stays; a keeps the arrangement's start where it is.
// Where a clip lies: its start and its lane.
struct Place {
    int start, track;
    friend bool operator==(const Place&, const Place&) = default;
};

void PrintTo(const Place& p, std::ostream* out) { *out << p.start << " on " << p.track; }

class GroupMoveTest : public TimelineInputTest {
protected:
    void SetUp() override {
        TimelineInputTest::SetUp();
        d_ = Add(4000, 2000, 1);
    }
    // Selects the clips by a plain press on the first and extending presses
    // on the rest.
    void Select(std::initializer_list<std::pair<int, int>> points) {
        WParam keys = 0;
        for (const auto& [x, y] : points) {
            Send(kMsgLButtonDown, x, y, kMkLButton | keys);
            Send(kMsgLButtonUp, x, y, keys);
            keys = kMkControl;
        }
    }
    void SelectBAndC() { Select({{X(6000), LaneY(0)}, {X(2000), LaneY(1)}}); }
    static Place At(const Clip* clip) { return Place{clip->GetStart(), clip->header().track}; }

    Clip* d_ = nullptr;
};

TEST_F(GroupMoveTest, TheSelectionMovesByTheDraggedClipsTimeAndUndoesAsOneStep) {
    SelectBAndC();
    ASSERT_EQ(root().selection(), (std::vector<Clip*>{b_, c_}));
    Drag(X(2000), LaneY(1), X(2000) + Dx(1000), LaneY(1));
    EXPECT_EQ(At(b_), (Place{6000, 0}));
    EXPECT_EQ(At(c_), (Place{2000, 1}));
    EXPECT_EQ(At(a_), (Place{0, 0}));
    EXPECT_EQ(At(d_), (Place{4000, 1}));
    EXPECT_EQ(root().current_clip(), c_);
    EXPECT_EQ(root().selection(), (std::vector<Clip*>{b_, c_}));
    ASSERT_EQ(workspace_.undo_history().count(), 1);
    // One undo puts both back (the clips are read back, in their order).
    EXPECT_NE(UndoEdit(workspace_), 0u);
    ASSERT_EQ(root().clip_count(), 4);
    EXPECT_EQ(At(root().clip(1)), (Place{5000, 0}));
    EXPECT_EQ(At(root().clip(2)), (Place{1000, 1}));
    EXPECT_FALSE(workspace_.project_changed());
    EXPECT_NE(RedoEdit(workspace_), 0u);
    EXPECT_EQ(At(root().clip(1)), (Place{6000, 0}));
    EXPECT_EQ(At(root().clip(2)), (Place{2000, 1}));
}

TEST_F(GroupMoveTest, APlainPressOnASelectedClipKeepsTheSelectionUnlessItIsOnlyAClick) {
    SelectBAndC();
    // Without the modifier, a drag of b takes c along.
    Drag(X(6000), LaneY(0), X(6000) + Dx(1000), LaneY(0));
    EXPECT_EQ(At(b_), (Place{6000, 0}));
    EXPECT_EQ(At(c_), (Place{2000, 1}));
    EXPECT_EQ(root().current_clip(), b_);
    // A click that moves nothing leaves b alone selected.
    Send(kMsgLButtonDown, X(7000), LaneY(0), kMkLButton);
    EXPECT_EQ(root().selection(), (std::vector<Clip*>{b_, c_}));
    Send(kMsgLButtonUp, X(7000), LaneY(0));
    EXPECT_EQ(root().selection(), std::vector<Clip*>{b_});
}

// The edges: no clip of the group goes before the start or above the top
// lane, and where one would land on a clip that stays, all stay where they
// last fitted, as a single clip does.
struct GroupCase {
    const char* name;
    int dt_ms;      // c dragged this much in time
    int lanes;      // and in lanes
    int b_start, b_track, c_start, c_track;
};

void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

class GroupMoveEdges : public GroupMoveTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupMoveEdges, TheGroupMovesAsTheSingleClipRulesAllow) {
    const GroupCase k = GetParam();
    SelectBAndC();
    // Times before the view have no column: a drag left is the pixels of
    // the same time to the right, negated.
    const int dx = k.dt_ms >= 0 ? Dx(k.dt_ms) : -Dx(-k.dt_ms);
    Drag(X(2000), LaneY(1), X(2000) + dx, LaneY(1 + k.lanes));
    EXPECT_EQ(At(b_), (Place{k.b_start, k.b_track}));
    EXPECT_EQ(At(c_), (Place{k.c_start, k.c_track}));
    EXPECT_EQ(At(a_), (Place{0, 0}));
    EXPECT_EQ(At(d_), (Place{4000, 1}));
    EXPECT_EQ(workspace_.project_changed(), k.b_start != 5000 || k.b_track != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupMoveEdges,
    ::testing::Values(
        // c reaches the start first; b stops 1 s earlier, touching a.
        GroupCase{"stops_at_the_start", -3000, 0, 4000, 0, 0, 1},
        // b is on the top lane: the group does not go up.
        GroupCase{"not_above_the_top_lane", 0, -1, 5000, 0, 1000, 1},
        // One lane down b would land on d: nothing moves.
        GroupCase{"not_down_onto_a_clip_that_stays", 0, 1, 5000, 0, 1000, 1},
        // Half way (1 s) they fit; 2 s later c would overlap d, so they stay
        // where they last fitted.
        GroupCase{"not_later_onto_a_clip_that_stays", 2000, 0, 6000, 0, 2000, 1},
        // A second later b clears d, and both go a lane down.
        GroupCase{"down_a_lane_past_it", 1000, 1, 6000, 1, 2000, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroupMoveTest, TheDraggedClipSticksToEdgesOfClipsThatStayAndEscPutsAllBack) {
    root().tempo_grid().SetQuantize(kQuantizeOff);
    // b let go 3 pixels right of a's end sticks to it, and c moves by the
    // same time.
    SelectBAndC();
    Drag(X(6000), LaneY(0), X(6000) - (X(5000) - X(4000)) + 3, LaneY(0));
    EXPECT_EQ(At(b_), (Place{4000, 0}));
    EXPECT_EQ(At(c_), (Place{0, 1}));
    // Esc in the middle of the next drag puts both back.
    Send(kMsgLButtonDown, X(5000), LaneY(0), kMkLButton);
    Send(kMsgMouseMove, X(5000) + Dx(2500), LaneY(1), kMkLButton);
    ASSERT_NE(At(b_), (Place{4000, 0}));
    Send(kMsgKeyUp, X(5000) + Dx(2500), LaneY(1), kVkEscape);
    EXPECT_EQ(At(b_), (Place{4000, 0}));
    EXPECT_EQ(At(c_), (Place{0, 1}));
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

// A click on a clip only chooses it: neither the grid nor a nearby edge
// moves or trims it, and there is no step to undo.
TEST_F(TimelineInputTest, AClickNeitherMovesNorTrimsAClipOffTheGrid) {
    for (const int quantize : {161, kQuantizeOff}) {
        SCOPED_TRACE(quantize);
        root().tempo_grid().SetQuantize(quantize);
        b_->SetStart(4030); // off the grid, 30 ms after a's end
        const ClipStripGeometry s = ClipStrip(G(), *b_, false, false);
        const int y = s.strip.top + s.strip.height() / 2;
        for (const int x : {s.strip.left + s.strip.width() / 2, s.strip.left + 1, s.strip.right - 2}) {
            Send(kMsgLButtonDown, x, y, kMkLButton);
            Send(kMsgLButtonUp, x, y);
            EXPECT_EQ(b_->GetStart(), 4030);
            EXPECT_EQ(b_->GetLength(), 3000);
            EXPECT_EQ(b_->offset(), 0);
        }
        EXPECT_EQ(root().current_clip(), b_);
        EXPECT_EQ(workspace_.undo_history().count(), 0);
    }
}

} // namespace
} // namespace vellum
