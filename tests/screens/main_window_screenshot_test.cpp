// The main window with the demo project open, grabbed at the sizes people
// use: the pictures are kept under the build's tests/screenshots/ to be
// looked at, and checked for what must be there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_frame.h"
#include "app/workspace_editors.h"
#include "app/startup.h"
#include "app/workspace.h"
#include "media/picture_loader.h"
#include "media/still_output.h"
#include "platform/canvas.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "project/clip.h"
#include "view/selected_clip_rows.h"
#include "view/theme.h"
#include "view/timeline_geometry.h"
#include "view/view_geometry.h"
#include "view/workspace_view.h"
#include "../platform/program_run.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

fs::path ProgramFolder() { return fs::path(VELLUM_PROGRAM).parent_path(); }
fs::path DemoProject() { return ProgramFolder() / "samps" / "demo.vpr"; }
fs::path ShotFolder() { return ProgramFolder() / "tests" / "screenshots"; }

uint32_t Pixel(Surface& s, int x, int y) {
    SurfaceLock lock(s);
    return lock ? lock.row(y)[x] & 0xFFFFFFu : 0;
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// How many pixels of the rectangle differ from the ground colour of the
// window: a region that was painted has content, not just its ground.
int DistinctColours(Surface& s, const Rect& r) {
    SurfaceLock lock(s);
    std::vector<uint32_t> seen;
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2) {
            const uint32_t p = lock.row(y)[x] & 0xFFFFFFu;
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) {
                seen.push_back(p);
                if (seen.size() > 64)
                    return static_cast<int>(seen.size());
            }
        }
    return static_cast<int>(seen.size());
}

// Waits until the worker has run what was posted (WaitWorkerIdle would
// withdraw a preview that has not started yet).
void Settle(Workspace& workspace) {
    while (workspace.worker()->pending_command() != kWorkerNone || !workspace.worker()->idle())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The grey level of a screen pixel (0x00RRGGBB), and how far its channels
// lie apart (0 for a grey).
int Brightness(uint32_t p) { return (299 * Channel(p, 16) + 587 * Channel(p, 8) + 114 * Channel(p, 0)) / 1000; }
int Colourfulness(uint32_t p) {
    const int r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
    return std::max({r, g, b}) - std::min({r, g, b});
}
// A colour as the window's picture holds it once painted.
uint32_t OnScreen(ColorRef c) {
    std::unique_ptr<Surface> one = Surface::Create(1, 1);
    Canvas(*one).FillRect(Rect{0, 0, 1, 1}, c);
    return Pixel(*one, 0, 0);
}

// The look of what the window paints in the skin's and the window's own
// colours: the parameters list dark with light names, its buttons wide
// enough for a caption, the time line's fields quiet.
void ExpectDarkParameters(Surface& shot, Workspace& workspace, const std::string& name) {
    ParametersPanel& panel = workspace.editors().panel();
    const Rect list = panel.rect();
    ASSERT_FALSE(list.empty()) << name;
    long long sum = 0, count = 0;
    int brightest = 0;
    for (int y = list.top; y < list.bottom; y += 2)
        for (int x = list.left; x < list.right; x += 2) {
            const int b = Brightness(Pixel(shot, x, y));
            sum += b;
            ++count;
            // Names only: the sliders' curve colours are left out.
            if (x < list.left + list.width() / 2)
                brightest = std::max(brightest, b);
        }
    EXPECT_LT(sum / count, 80) << name << ": the parameters list is not dark";
    EXPECT_GT(brightest, 170) << name << ": no light text in the parameters list";
    const Rect previous = panel.previous_button().rect();
    const Rect next = panel.next_button().rect();
    EXPECT_TRUE(Intersect(previous, next).empty()) << name;
    Font font;
    font.pixel_height = panel.look().font_height;
    for (int id : {kCmdPreviousKeyFrame, kCmdNextKeyFrame}) {
        const Rect button = id == kCmdNextKeyFrame ? next : previous;
        EXPECT_EQ(Intersect(button, list), button) << name;
        EXPECT_GE(button.width(), list.width() / 3) << name;
        // Its caption, or the arrow alone, fits: nothing is cut to dots.
        const std::string caption = panel.ButtonCaption(id);
        EXPECT_LE(MeasureText(font, caption).width, button.width() - 8) << name << " " << caption;
    }
}

void ExpectQuietTimeFields(Surface& shot, Workspace& workspace, const std::string& name) {
    const TimelineGeometry g =
        ComputeTimelineGeometry(workspace.layout().timeline, workspace.root(), TimelineState{});
    const Rect fields[] = {g.tempo_fields[0], g.tempo_fields[4], g.make_start_time, g.make_end_time};
    for (const Rect& field : fields) {
        ASSERT_FALSE(field.empty()) << name;
        // Inside the rounded border, clear of the figures.
        const uint32_t ground = Pixel(shot, field.left + 3, field.top + 3);
        EXPECT_LT(Brightness(ground), 110) << name << ": a loud time field";
        EXPECT_LT(Colourfulness(ground), 80) << name << ": a loud time field";
    }
}

struct Size {
    int width, height;
};

void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class MainWindowShots : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        ASSERT_TRUE(fs::exists(DemoProject())) << DemoProject();
        // The real program folder: its skins, pictures and demo project.
        SetProgramFolderForTesting(ProgramFolder().string());
        SetCurrentDesktop(&desktop_);
        fs::create_directories(ShotFolder());
    }
    void TearDown() override {
        program_.reset();
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
    }

    // Opens the demo in a window of the size and paints it once the worker
    // has made the preview.
    Workspace& Open(const Size& size) {
        program_ = std::make_unique<Program>(DemoProject().string());
        EXPECT_EQ(program_->Start(), 0);
        MainWindow& window = *program_->window();
        // The client area is the size asked for, whatever the window holds
        // around it (a menu bar).
        QWidget* top = window.widget()->window();
        top->resize(size.width, size.height);
        QApplication::processEvents();
        const Rect client = window.ClientRect();
        top->resize(2 * size.width - client.width(), 2 * size.height - client.height());
        QApplication::processEvents();
        Workspace& workspace = *Workspace::Of(*program_->frame()->root_clip());
        workspace.WakeWorker();
        Settle(workspace);
        QApplication::processEvents();
        workspace.root().Layout(window.ClientRect());
        return workspace;
    }

    ScriptedDesktop desktop_;
    std::unique_ptr<Program> program_;
};

TEST_P(MainWindowShots, DemoProjectShowsEveryRegion) {
    const Size size = GetParam();
    Workspace& workspace = Open(size);
    MainWindow& window = *program_->window();
    ASSERT_EQ(window.ClientRect(), (Rect{0, 0, size.width, size.height}));
    Surface& shot = window.BackBuffer();
    const std::string name = "main-" + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + ".png";
    ASSERT_TRUE(SavePicture(shot, (ShotFolder() / name).string()));

    // What a full paint of the window costs (reported, not judged: the time
    // line is painted by its own region).
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        workspace.root().Layout(window.ClientRect());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        10;
    std::printf("%s: a full paint of the window takes %.2f ms\n", name.c_str(), ms);

    // Every region is painted with content of its own, not left as ground.
    const WorkspaceLayout& layout = workspace.layout();
    for (const Rect* region : {&layout.tool_row, &layout.detail, &layout.preview, &layout.params,
                               &layout.status}) {
        ASSERT_FALSE(region->empty());
        EXPECT_GT(DistinctColours(shot, *region), 4) << name;
    }

    // The controls of the tool row stand in one row inside it, apart, and
    // none is cut off by its neighbour.
    Clip& root = workspace.root();
    std::vector<Rect> row;
    for (const PlacedControl& placed : PlaceToolRow(layout.tool_row, ViewCaptionWidth(root))) {
        const Rect r = root.controls().find(placed.id)->rect();
        EXPECT_EQ(Intersect(r, layout.tool_row), r) << placed.id;
        EXPECT_GE(r.width(), 40) << placed.id;
        for (const Rect& other : row)
            EXPECT_TRUE(Intersect(r, other).empty()) << placed.id;
        row.push_back(r);
    }
    for (int id : {1, 387, 342, 343, 360, 139, 356, 358, 370, 477, 591})
        EXPECT_FALSE(root.controls().find(id)->rect().empty()) << id;

    // The preview shows the composite of the shown time: the same picture
    // `vellum --frame` makes of that time, scaled to the screen rectangle.
    const Rect shown = workspace.output_frame_screen_rect();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(Intersect(shown, layout.preview), shown);
    const fs::path frame_file = ShotFolder() / ("frame-" + name + ".bmp");
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", root.time() / 1000.0);
    const auto run = testing_support::RunProgram("--frame " + DemoProject().string() + " --at " +
                                                 at + " -o " + frame_file.string());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::unique_ptr<Surface> frame = LoadPictureFile(frame_file.string());
    ASSERT_NE(frame, nullptr);
    long long total = 0, close = 0, lit = 0;
    for (int y = shown.top + 1; y < shown.bottom - 1; y += 3)
        for (int x = shown.left + 1; x < shown.right - 1; x += 3) {
            const int fx = (x - shown.left) * frame->width() / shown.width();
            const int fy = (y - shown.top) * frame->height() / shown.height();
            const uint32_t a = Pixel(shot, x, y);
            const uint32_t b = Pixel(*frame, fx, fy);
            int diff = 0;
            for (int shift : {0, 8, 16})
                diff = std::max(diff, std::abs(Channel(a, shift) - Channel(b, shift)));
            ++total;
            close += diff <= 24;
            lit += (a & 0xF0F0F0u) != 0;
        }
    ASSERT_GT(total, 100);
    // The preview marks the current clip; everything else is the same.
    EXPECT_GT(close * 100 / total, 90) << name;
    EXPECT_GT(lit * 100 / total, 50) << "the preview is empty";

    std::printf("%s: preview %dx%d at (%d,%d), %lld%% of %lld samples within 24 of --frame\n",
                name.c_str(), shown.width(), shown.height(), shown.left, shown.top,
                close * 100 / total, total);
    EXPECT_FALSE(workspace.status_text().empty());
    ExpectDarkParameters(shot, workspace, name);
    ExpectQuietTimeFields(shot, workspace, name);

    // Hover over Apply: the status line says what a press does, from the
    // control's help topic.
    const Rect apply = root.controls().find(342)->rect();
    window.Send(kMsgMouseMove, 0, PackPoint(apply.left + 4, apply.top + 4));
    EXPECT_EQ(workspace.status_text().rfind("Apply  \u2014  Applies the changes", 0), 0u)
        << workspace.status_text();
    window.Send(kMsgMouseMove, 0, PackPoint(layout.timeline.left + 4, layout.timeline.top + 4));

    // A make a third done: the status line holds the bar and its Stop.
    workspace.SetRunBits(kRunMaking);
    workspace.SetMakeProgress(30, 90);
    root.Layout(window.ClientRect());
    const std::string making_name = "main-" + std::to_string(size.width) + "x" +
                                    std::to_string(size.height) + "-making.png";
    ASSERT_TRUE(SavePicture(shot, (ShotFolder() / making_name).string()));
    const Rect bar = ProgressBarRect(workspace.layout().progress);
    ASSERT_FALSE(bar.empty());
    const uint32_t filled = Pixel(shot, bar.left + bar.width() / 6, bar.bottom - 2);
    const uint32_t empty = Pixel(shot, bar.right - 4, bar.bottom - 2);
    EXPECT_NE(filled, empty) << "the bar shows no progress";
    EXPECT_EQ(root.controls().find(kCtlStop)->rect(), ProgressStopRect(workspace.layout().progress));
    workspace.ClearRunBits(kRunMaking);
    root.Layout(window.ClientRect());

    // With a clip that has a picture current, the clip detail shows its
    // picture and the preview outlines where it lands.
    Clip* picture_clip = nullptr;
    for (int i = 0; i < root.clip_count() && !picture_clip; ++i)
        if (root.clip(i)->generator() || root.clip(i)->has_video())
            picture_clip = root.clip(i);
    ASSERT_NE(picture_clip, nullptr);
    root.set_current_clip(picture_clip);
    // At a time the clip shows, half a second in.
    root.SetTime(picture_clip->GetStart() + 500);
    workspace.WakeWorker();
    Settle(workspace);
    root.Layout(window.ClientRect());
    const std::string picture_name = "main-" + std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + "-picture-clip.png";
    ASSERT_TRUE(SavePicture(shot, (ShotFolder() / picture_name).string()));
    const Rect source = workspace.source_frame_screen_rect();
    ASSERT_FALSE(source.empty()) << picture_name;
    EXPECT_EQ(Intersect(source, layout.detail), source);
    EXPECT_GT(DistinctColours(shot, source), 8) << "the source frame is empty";
    ExpectDarkParameters(shot, workspace, picture_name);

    // The rectangle editors' buttons lie inside their editor and leave the
    // north-west handle free to take.
    for (RectEditor* editor : {&workspace.editors().source(), &workspace.editors().destination()}) {
        ASSERT_FALSE(editor->rect().empty()) << picture_name;
        const Rect corner = editor->HandleRect(RectHandle::kNorthWest);
        for (int id : {kCmdPreviousKeyFrameRect, kCmdNextKeyFrameRect, kCmdRectOptions}) {
            const Rect button = editor->button(id)->rect();
            EXPECT_EQ(Intersect(button, editor->rect()), button) << id;
            EXPECT_TRUE(Intersect(button, corner).empty()) << id;
        }
    }

    // The current clip has its row under the lanes, in its colour coding
    // lightened along the lanes.
    const TimelineGeometry g = ComputeTimelineGeometry(layout.timeline, root, TimelineState{});
    ASSERT_FALSE(g.selected_rows.empty()) << picture_name;
    EXPECT_EQ(g.selected_rows.bottom, g.bottom_ruler.top);
    EXPECT_EQ(g.lanes.bottom, g.selected_rows.top);
    const ColorRef coding = Preferences().BackgroundFor(621);
    EXPECT_EQ(Pixel(shot, g.lanes.right - 3, g.selected_rows.top + 3), OnScreen(LightenHalf(coding)))
        << picture_name;
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowShots,
                         ::testing::Values(Size{1280, 800}, Size{1920, 1080}, Size{1024, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
} // namespace vellum

// The windows need the display's application object (xcb under Xvfb).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
