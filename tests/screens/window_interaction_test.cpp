// The real window driven by synthetic pointer events only: the borders
// between the regions dragged, remembered across a restart and put back by
// a double click; two clips chosen with Ctrl and a click, dragged together
// and put back together by one undo.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../platform/scratch_folder.h"
#include "app/app_frame.h"
#include "app/splitter_input.h"
#include "app/startup.h"
#include "app/timeline_input.h"
#include "app/workspace.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "media/still_output.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "platform/undo_history.h"
#include "project/clip.h"
#include "view/splitters.h"
#include "view/theme.h"
#include "view/timeline_geometry.h"
#include "window_test_support.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

constexpr int kIdsSplitterStatus = 930;

using window_test::ProgramFolder;
using window_test::ShotFolder;

using window_test::PixelAt;

uint32_t Rgb(ColorRef c) {
    return static_cast<uint32_t>(ColorRefRed(c) << 16 | ColorRefGreen(c) << 8 | ColorRefBlue(c));
}

using window_test::Settle;

class WindowInteraction : public ::testing::Test, protected window_test::WindowDriver {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vellum-interaction-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The remembered placement and regions are this test's own: what it
        // leaves must not reach the other pictures of the window.
        config_home_.emplace("XDG_CONFIG_HOME", (folder_ / "config").string());
        SetProgramFolderForTesting(ProgramFolder().string());
        SetCurrentDesktop(&desktop_);
        picture_ = (folder_ / "blue.png").string();
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor(30, 60, 200));
        ASSERT_TRUE(image.save(QString::fromStdString(picture_)));
    }
    void TearDown() override {
        program_.reset();
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
        config_home_.reset();
        fs::remove_all(folder_);
    }

    const WorkspaceLayout& Layout() { return workspace().layout(); }
    void Click(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, keys);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, keys);
        Settle(workspace());
    }
    // The pointer arrives over `from` first, as a hand's would.
    void Drag(QPoint from, QPoint to) {
        Mouse(QEvent::MouseMove, from, Qt::NoButton);
        WindowDriver::Drag(from, to);
    }
    void DoubleClick(QPoint at) {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        Settle(workspace());
        Paint();
    }
    void Drop(int time, int track) { WindowDriver::Drop(picture_, time, track); }
    QPoint Middle(const Rect& r) { return QPoint(r.left + r.width() / 2, r.top + r.height() / 2); }
    QPoint StripMiddle(const Clip& clip) {
        return Middle(ClipStrip(Geometry(), clip, false, false).strip);
    }

    fs::path folder_;
    std::optional<testing_support::ScopedEnv> config_home_;
    std::string picture_;
    ScriptedDesktop desktop_;
};

TEST_F(WindowInteraction, SplittersResizeTheRegionsAreRememberedAndResetByADoubleClick) {
    Open();
    const WorkspaceLayout start = Layout();
    ASSERT_FALSE(start.detail.empty());
    ASSERT_FALSE(start.timeline.empty());
    const int band_y = start.preview.top + start.preview.height() / 3;

    // Hovering the border between the clip detail and the preview shows
    // what a drag does: the resize cursor, the status text.
    Mouse(QEvent::MouseMove, QPoint(start.detail.right, band_y), Qt::NoButton);
    EXPECT_EQ(desktop_.cursor(), CursorShape::SizeWE);
    EXPECT_EQ(workspace().status_text(), StringById(kIdsSplitterStatus));
    EXPECT_EQ(workspace().splitters().lit(), Splitter::kDetail);
    Mouse(QEvent::MouseMove, Middle(start.preview), Qt::NoButton);
    EXPECT_EQ(workspace().splitters().lit(), Splitter::kNone);

    // Each border dragged: the detail wider, the parameters wider, the time
    // line taller; the other borders stay where they were.
    Drag(QPoint(start.detail.right, band_y), QPoint(start.detail.right + 100, band_y));
    EXPECT_EQ(Layout().detail.right, start.detail.right + 100);
    EXPECT_EQ(Layout().preview.left, start.detail.right + 100);
    EXPECT_EQ(Layout().params.left, start.params.left);
    Drag(QPoint(start.params.left + 1, band_y), QPoint(start.params.left - 60, band_y));
    EXPECT_EQ(Layout().params.left, start.params.left - 61);
    EXPECT_EQ(Layout().detail.right, start.detail.right + 100);
    const QPoint on_timeline_border(start.preview.left + 40, start.timeline.top);
    Drag(on_timeline_border, on_timeline_border - QPoint(0, 40));
    EXPECT_EQ(desktop_.cursor(), CursorShape::SizeNS);
    EXPECT_EQ(Layout().timeline.top, start.timeline.top - 40);
    EXPECT_EQ(Layout().preview.bottom, start.timeline.top - 40);
    // The time line's own hit tests follow its new place.
    EXPECT_EQ(workspace().timeline().state().area, Layout().timeline);
    // The border under the pointer is lit (the picture is kept), and goes
    // dark when the pointer leaves it.
    const QPoint on_border(Layout().preview.left + 40, Layout().timeline.top);
    EXPECT_EQ(PixelAt(window().BackBuffer(), on_border.x(), on_border.y()), Rgb(theme::kAccent));
    fs::create_directories(ShotFolder());
    EXPECT_TRUE(SavePicture(window().BackBuffer(), (ShotFolder() / "splitter-lit.png").string()));
    Mouse(QEvent::MouseMove, Middle(Layout().preview), Qt::NoButton);
    EXPECT_NE(PixelAt(window().BackBuffer(), on_border.x(), on_border.y()), Rgb(theme::kAccent));
    EXPECT_EQ(desktop_.cursor(), CursorShape::Arrow);

    // Pushed far, a border stops where every region stays usable.
    const int detail_now = Layout().detail.right;
    Drag(QPoint(detail_now, band_y), QPoint(detail_now + 2000, band_y));
    EXPECT_GE(Layout().preview.width(), kMinPreviewWidth);
    const int timeline_now = Layout().timeline.top;
    Drag(QPoint(400, timeline_now), QPoint(400, 0));
    EXPECT_GE(Layout().preview.height(), kMinUpperHeight);
    const WorkspaceLayout dragged = Layout();

    // Closed and opened again, the window shows the regions as they were.
    program_.reset();
    Open();
    ASSERT_EQ(Layout().client, dragged.client);
    EXPECT_EQ(Layout().detail, dragged.detail);
    EXPECT_EQ(Layout().params, dragged.params);
    EXPECT_EQ(Layout().timeline, dragged.timeline);

    // A double click puts each border back where it began.
    DoubleClick(QPoint(Layout().detail.right, band_y));
    EXPECT_EQ(Layout().detail.right, start.detail.right);
    EXPECT_EQ(Layout().params.left, dragged.params.left);
    DoubleClick(QPoint(Layout().params.left, band_y));
    DoubleClick(QPoint(400, Layout().timeline.top));
    EXPECT_EQ(Layout().detail, start.detail);
    EXPECT_EQ(Layout().preview, start.preview);
    EXPECT_EQ(Layout().params, start.params);
    EXPECT_EQ(Layout().timeline, start.timeline);
}

TEST_F(WindowInteraction, TwoClipsChosenWithCtrlMoveTogetherAndOneUndoPutsBothBack) {
    Open();
    // One picture at the start that stays (the arrangement begins with it),
    // two on the lanes below at three seconds.
    Drop(0, 0);
    Drop(3000, 1);
    Drop(3000, 2);
    ASSERT_EQ(root().clip_count(), 3);
    Clip* stays = root().clip(0);
    Clip* first = root().clip(1);
    Clip* second = root().clip(2);
    const int first_start = first->GetStart();
    const int second_start = second->GetStart();
    ASSERT_EQ(first->header().track, 1);
    ASSERT_EQ(second->header().track, 2);
    const int steps = workspace().undo_history().count();

    // A click on one, Ctrl and a click on the other.
    Click(StripMiddle(*first));
    Click(StripMiddle(*second), Qt::ControlModifier);
    ASSERT_EQ(root().selection(), (std::vector<Clip*>{first, second}));

    // The second dragged two seconds later: both go by the same time.
    const TimelineGeometry g = Geometry();
    const QPoint from = StripMiddle(*second);
    Drag(from, from + QPoint(g.TimeX(2000) - g.TimeX(0), 0));
    const int shift = second->GetStart() - second_start;
    EXPECT_NEAR(shift, 2000, g.XTime(g.lanes.left + 2) - g.XTime(g.lanes.left) + 1);
    EXPECT_EQ(first->GetStart(), first_start + shift);
    EXPECT_EQ(first->header().track, 1);
    EXPECT_EQ(second->header().track, 2);
    EXPECT_EQ(stays->GetStart(), 0);
    EXPECT_EQ(workspace().undo_history().count(), steps + 1);

    // One Ctrl+Z puts both back; the clips are read back from the step.
    Keys(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(root().clip_count(), 3);
    EXPECT_EQ(root().clip(1)->GetStart(), first_start);
    EXPECT_EQ(root().clip(1)->header().track, 1);
    EXPECT_EQ(root().clip(2)->GetStart(), second_start);
    EXPECT_EQ(root().clip(2)->header().track, 2);
    EXPECT_EQ(workspace().undo_history().index(), steps);
}

} // namespace
} // namespace vellum
