// The times a loaded tree is left at. Reading a record puts its clip's offset
// back, which re-timed the whole tree once per record; the reader now re-times
// it once, moving the root's time as far as those re-timings one after
// another did (a root whose offset differs from its start moves at each one,
// and the view it keeps the time in is saved). The expected values below are
// what the reader gave while it re-timed once per record.

#include <gtest/gtest.h>

#include <vector>

#include "platform/scripted_desktop.h"
#include "project/clip_model.h"
#include "project/project_file.h"
#include "project_builder.h"

namespace vellum {
namespace {

using test::LoadFromBytes;
using test::PutI32At;
using test::SaveToBytes;

constexpr std::size_t kStartField = 520;
constexpr std::size_t kOffsetField = 528;
constexpr std::size_t kViewSpanField = 532;
constexpr std::size_t kViewStartField = 536;

class ProjectLoadTimingTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentDesktop(&desktop_); }
    void TearDown() override { SetCurrentDesktop(nullptr); }

    test::ScopedFakes fakes_;
    test::ScratchFolder folder_{"loadtiming"};
    ScriptedDesktop desktop_;
};

// Every time the tree keeps, clip by clip in file order: the clip's own, its
// media time, its variables' and each effect's.
void CollectTimes(const Clip& clip, std::vector<int>& out) {
    out.push_back(clip.time());
    out.push_back(clip.media_time());
    out.push_back(clip.variables().time());
    for (int i = 0; i < clip.video_effect_count(); ++i)
        out.push_back(clip.video_effect(i)->time());
    for (int i = 0; i < clip.audio_effect_count(); ++i)
        out.push_back(clip.audio_effect(i)->time());
    for (int i = 0; i < clip.clip_count(); ++i)
        CollectTimes(*clip.clip(i), out);
}

// The full project with offsets two levels down: a sub arrangement whose
// clips start inside their media, one of them itself an arrangement.
std::vector<std::uint8_t> NestedProjectBytes(const test::ScratchFolder& folder) {
    Clip root(nullptr, nullptr, nullptr);
    test::BuildFullProject(root, folder);
    Clip* sub = root.clip(2);
    Clip* inner_film = test::AddMedia(*sub, folder, "inner.avi", 300, 2500);
    inner_film->RestoreOffset(700);
    test::Key(*inner_film, kClipTimeMapper.id, 0, 0.0);
    test::Key(*inner_film, kClipTimeMapper.id, 8000, 1.0);
    test::AddVideoEffect(*inner_film, 28);
    Clip* deeper = test::AddSubArrangement(*sub, 100, 3000);
    Clip* deep_sound = test::AddMedia(*deeper, folder, "deep.wav", 200, 1500);
    deep_sound->RestoreOffset(400);
    test::AddAudioEffect(*deep_sound, 142);
    test::AddMedia(root, folder, "last.avi", 7000, 900)->RestoreOffset(120);
    root.Apply();
    return SaveToBytes(root);
}

TEST_F(ProjectLoadTimingTest, OffsetsPutBackLeaveTheTimesOneReTimingPerRecordLeft) {
    const std::vector<std::uint8_t> saved = NestedProjectBytes(folder_);
    ASSERT_FALSE(saved.empty());
    // -1 keeps the saved field.
    struct Case {
        const char* what;
        int root_start;
        int root_offset;
        int view_span;
        int time_before; // the root's time before the project is read into it
        int view_start;
        std::vector<int> times;
    };
    const std::vector<Case> cases = {
        {"as saved", -1, -1, -1, 0, 0, {0,     0,     0,     0,     -750,  0,     -750,  -750,
                                        -750,  0,     0,     0,     -2000, -2000, -2000, -2500,
                                        -2500, -2500, -2000, -2000, -2000, -1600, 0,     -1600,
                                        -1600, -2100, -2100, -2100, -1900, 0,     -1900, -1900,
                                        -6000, -6000, -6000, -6880, 0,     -6880}},
        {"time before the load", -1, -1, 1500, 4321, 3571, {4321, 4321, 4321,  4321,  3571,  3571,
                                                            3571, 3571, 3571,  4321,  3000,  4321,
                                                            2321, 2321, 2321,  1821,  1821,  1821,
                                                            2321, 2321, 2321,  2721,  2721,  2721,
                                                            2721, 2221, 2221,  2221,  2421,  2421,
                                                            2421, 2421, -1679, -1679, -1679, -2559,
                                                            0,    -2559}},
        {"root offset beyond its start",
         0,
         37,
         1500,
         2000,
         1694,
         {2444, 2444, 2444, 2444, 1694, 1694, 1694,  1694,  1694,  2444,  2444, 2444, 444,
          444,  444,  -56,  -56,  -56,  444,  444,   444,   844,   844,   844,  844,  344,
          344,  344,  544,  544,  544,  544,  -3556, -3556, -3556, -4436, 0,    -4436}},
        {"root start beyond its offset",
         90,
         15,
         2000,
         6000,
         4190,
         {5190, 5190, 5190, 5190, 4440, 4440, 4440, 4440, 4440, 5190,  3000, 5190, 3190,
          3190, 3190, 2690, 2690, 2690, 3190, 3190, 3190, 3590, 3590,  3590, 3590, 3090,
          3090, 3090, 3290, 3000, 3290, 3290, -810, -810, -810, -1690, 0,    -1690}},
        {"root offset near the largest time",
         0,
         2147483000,
         1500,
         100,
         6400,
         {2147483647, 2147483647, 2147483647, 2147483647, 2147482897, 8000,       2147482897,
          2147482897, 2147482897, 2147483647, 3000,       2147483647, 2147481647, 2147481647,
          2147481647, 2147481147, 2147481147, 2147481147, 2147481647, 2147481647, 2147481647,
          2147482047, 8000,       2147482047, 2147482047, 2147481547, 2147481547, 2147481547,
          2147481747, 3000,       2147481747, 2147481747, 2147477647, 2147477647, 2147477647,
          2147476767, 8000,       2147476767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = saved;
        if (c.root_start >= 0)
            PutI32At(bytes, kStartField, c.root_start);
        if (c.root_offset >= 0)
            PutI32At(bytes, kOffsetField, c.root_offset);
        if (c.view_span >= 0)
            PutI32At(bytes, kViewSpanField, c.view_span);
        Clip loaded(nullptr, nullptr, nullptr);
        loaded.SetTime(c.time_before);
        ASSERT_EQ(LoadFromBytes(loaded, bytes), 1);
        std::vector<int> times;
        CollectTimes(loaded, times);
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(loaded.header().view_start, c.view_start);
        // The view goes into the file as the load left it.
        EXPECT_EQ(test::I32At(SaveToBytes(loaded), kViewStartField), c.view_start);
    }
}

} // namespace
} // namespace vellum
