// Repainting the time line of a 200-clip project: the region as a 1920 x 1080
// window shows it, every clip strip with its name, the rulers, the make strip
// and the time cursor. One paint has to fit well inside a frame period
// (16.7 ms at 60 Hz) so that dragging and playback stay smooth.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "media/still_output.h"
#include "platform/canvas.h"
#include "platform/surface.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "view/timeline_geometry.h"
#include "view/workspace_view.h"

namespace {

using namespace vellum;

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "bench_timeline_paint";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

// 200 clips of 2 to 6 seconds over 8 tracks, end to end with gaps.
std::unique_ptr<Clip> Project() {
    auto root = std::make_unique<Clip>(nullptr, nullptr, nullptr);
    int ends[8] = {};
    for (int i = 0; i < 200; ++i) {
        Clip* clip = root->AppendClip(std::make_unique<Clip>(nullptr));
        const int track = i % 8;
        const int length = 2000 + (i * 733) % 4000;
        clip->SetRange(ends[track] + (i * 311) % 900, length);
        ends[track] = clip->End();
        clip->header().track = track;
        char text[64];
        std::snprintf(text, sizeof text, "shot_%03d_take_%d.avi", i, i % 5);
        SetHeaderText(clip->header().name, text);
    }
    int length = 0;
    for (int e : ends)
        length = std::max(length, e);
    root->SetRange(0, length);
    root->header().make_start = 0;
    root->header().make_end = length;
    root->set_current_clip(root->clip(17));
    root->AddToSelection(root->clip(17));
    root->AddToSelection(root->clip(42));
    root->view().lane_height = 40;
    root->SetTime(length / 3);
    return root;
}

void PaintOnce(benchmark::State& state, int view_share) {
    App();
    std::unique_ptr<Clip> root = Project();
    if (view_share > 1) {
        root->header().view_span = root->GetLength() / view_share;
        root->header().view_start = root->GetLength() / 3;
    }
    auto surface = Surface::Create(1920, 1080);
    const Rect area{0, 585, 1920, 1056}; // the time line of a 1920 x 1080 window
    TimelineState timeline;
    ViewContext view(*root);
    view.timeline = &timeline;
    Canvas canvas(*surface);
    for (auto _ : state) {
        PaintTimeline(canvas, area, view);
        benchmark::ClobberMemory();
    }
    state.counters["clips"] = root->clip_count();
    // VELLUM_BENCH_PICTURE=FILE.png keeps the last picture, to look at.
    if (const char* path = std::getenv("VELLUM_BENCH_PICTURE"))
        SavePicture(*surface, std::string(path) + (view_share > 1 ? "-zoomed.png" : "-whole.png"));
}

void BM_TimelinePaint200ClipsWhole(benchmark::State& state) { PaintOnce(state, 1); }
BENCHMARK(BM_TimelinePaint200ClipsWhole)->Unit(benchmark::kMillisecond);

void BM_TimelinePaint200ClipsZoomed(benchmark::State& state) { PaintOnce(state, 8); }
BENCHMARK(BM_TimelinePaint200ClipsZoomed)->Unit(benchmark::kMillisecond);

} // namespace
