// A user's session with the real window, driven by synthetic pointer and key
// events only: a picture dropped on the time line, moved, trimmed, an effect
// added, the effect undone and redone with the keys, the project saved, made
// into a file from the Make menu, and opened again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/app_frame.h"
#include "app/media_engine.h"
#include "app/startup.h"
#include "app/timeline_input.h"
#include "app/workspace.h"
#include "make/make_job.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "project/clip.h"
#include "project/project_file.h"
#include "view/timeline_geometry.h"
#include "window_test_support.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

constexpr int kCmdAddVideoEffect = 366;
constexpr int kOpacityEffect = 103;
constexpr int kCmdMake = 360;

using window_test::ProgramFolder;

using window_test::Settle;

class EditSession : public ::testing::Test, protected window_test::WindowDriver {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vellum-session-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The real program folder: its skins and export plug-ins.
        SetProgramFolderForTesting(ProgramFolder().string());
        SetCurrentDesktop(&desktop_);
        picture_ = (folder_ / "red.png").string();
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        ASSERT_TRUE(image.save(QString::fromStdString(picture_)));
    }
    void TearDown() override {
        program_.reset();
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
        fs::remove_all(folder_);
    }

    Rect Strip(const Clip& clip) { return ClipStrip(Geometry(), clip, false, false).strip; }

    int EffectCount(const Clip& clip) { return clip.video_effect_count(); }
    // The picture let go over a lane at a time.
    void Drop(int time, int track) { WindowDriver::Drop(picture_, time, track); }
    // Pixels of the time line in milliseconds (drags land within one of them).
    int Slack() {
        const TimelineGeometry g = Geometry();
        return g.XTime(g.lanes.left + 2) - g.XTime(g.lanes.left) + 1;
    }

    fs::path folder_;
    std::string picture_;
    ScriptedDesktop desktop_;
};

TEST_F(EditSession, DropMoveTrimEffectUndoSaveReopenAndMake) {
    Open("");
    ASSERT_EQ(root().clip_count(), 0);

    // Two pictures dropped: one at the start of the first lane, one on the
    // second lane at three seconds (the arrangement begins with its first
    // clip, so the first one keeps the second where it was dropped).
    Drop(0, 0);
    Drop(3000, 1);
    ASSERT_EQ(root().clip_count(), 2);
    Clip* clip = root().clip(1);
    EXPECT_NEAR(clip->GetStart(), 3000, Slack());
    EXPECT_EQ(clip->header().track, 1);
    EXPECT_TRUE(workspace().project_changed());

    // Moved right by about two seconds, by its middle.
    const int start = clip->GetStart();
    const int length = clip->GetLength();
    {
        const Rect s = Strip(*clip);
        ASSERT_FALSE(s.empty());
        const QPoint from(s.left + s.width() / 2, s.top + s.height() / 2);
        const TimelineGeometry g = Geometry();
        Drag(from, from + QPoint(g.TimeX(2000) - g.TimeX(0), 0));
    }
    EXPECT_NEAR(clip->GetStart(), start + 2000, Slack());
    EXPECT_EQ(clip->GetLength(), length);
    EXPECT_EQ(root().current_clip(), clip);

    // Its end trimmed back by a second through the right grip.
    const int moved_start = clip->GetStart();
    {
        const ClipStripGeometry s = ClipStrip(Geometry(), *clip, false, false);
        ASSERT_FALSE(s.right_grip.empty());
        const QPoint from(s.right_grip.left + s.right_grip.width() / 2,
                          s.right_grip.top + s.right_grip.height() / 2);
        const TimelineGeometry g = Geometry();
        Drag(from, from - QPoint(g.TimeX(1000) - g.TimeX(0), 0));
    }
    EXPECT_EQ(clip->GetStart(), moved_start);
    EXPECT_NEAR(clip->GetLength(), length - 1000, Slack());
    const int trimmed_length = clip->GetLength();

    // An effect on the arrangement from the menu bar's Add Video Effect, then
    // undone and redone with the keys.
    desktop_.QueueMenuChoice(kOpacityEffect);
    window().Send(kMsgCommand, kCmdAddVideoEffect, 0);
    Settle(workspace());
    ASSERT_EQ(EffectCount(root()), 1);
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EffectCount(root()), 0);
    Keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(EffectCount(root()), 1);
    ASSERT_EQ(root().clip_count(), 2);

    // Saved with Ctrl+S (a new project asks where), and the title says so.
    const fs::path saved = folder_ / "session.vpr";
    desktop_.QueueFile(saved.string());
    Keys(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_FALSE(workspace().project_changed());
    EXPECT_EQ(window().Caption().rfind("session.vpr - ", 0), 0u) << window().Caption();

    // Made from the Make menu through the media plug-in: its menu and file
    // dialog answered by the desktop, its own options dialog by a click on
    // its Ok, as a person would.
    int media_plugin = 0;
    const auto exports = program_->frame()->media_engine()->plugins().exports();
    for (size_t i = 0; i < exports.size(); ++i)
        if (exports[i].file_name == "mediaout.so")
            media_plugin = static_cast<int>(i) + 1;
    ASSERT_NE(media_plugin, 0) << "no media export plug-in beside the program";
    desktop_.QueueMenuChoice(media_plugin);
    desktop_.QueueFile((folder_ / "session-made").string());
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
        if (QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr)
            QTest::mouseClick(ok, Qt::LeftButton);
    });
    answer.start(50);
    ASSERT_TRUE(window().TriggerMenuCommand(kCmdMake));
    answer.stop();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (workspace().making() && std::chrono::steady_clock::now() < give_up)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    Settle(workspace());
    const MakeResult result = workspace().last_make_result();
    ASSERT_TRUE(result.made) << "the make made nothing";
    EXPECT_GT(result.frames_done, 0);
    ASSERT_TRUE(fs::exists(result.output_file)) << result.output_file;
    EXPECT_GT(fs::file_size(result.output_file), 1000u);

    // Opened again: the clip is where it was left, with the effect.
    program_.reset();
    Open(saved.string());
    ASSERT_EQ(root().clip_count(), 2);
    clip = root().clip(1);
    EXPECT_EQ(clip->GetStart(), moved_start);
    EXPECT_EQ(clip->GetLength(), trimmed_length);
    EXPECT_EQ(EffectCount(root()), 1);

}

} // namespace
} // namespace vellum
