// Makes at the large output sizes through the real program, each file read
// back with ffprobe: every format of the media plug-in writes 1920 x 1080
// pictures, and H.264 carries a level whose limits hold the picture size and
// rate (a level too low for the size is refused by players and hardware).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../headless_command.h"
#include "../project/project_builder.h"
#include "media_probe.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "project/clip_model.h"
#include "project/open_media.h"

namespace vellum {
namespace {

using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchFolder;

// The first video stream of a written file; an empty one when there is none.
test::ProbedStream ProbeVideo(const std::string& path) {
    const test::ProbedFile file = test::ProbeMedia(path);
    const test::ProbedStream* video = file.Find(AVMEDIA_TYPE_VIDEO);
    return video ? *video : test::ProbedStream{};
}

// The largest frame (in 16 x 16 blocks) and block rate an H.264 level
// allows; 0 for a level not in the list.
struct LevelLimits {
    int level, frame_blocks, blocks_a_second;
};
constexpr LevelLimits kLevels[] = {
    {30, 1620, 40500},    {31, 3600, 108000},   {32, 5120, 216000},   {40, 8192, 245760},
    {41, 8192, 245760},   {42, 8704, 522240},   {50, 22080, 589824},  {51, 36864, 983040},
    {52, 36864, 2073600}, {60, 139264, 4177920}, {61, 139264, 8355840}, {62, 139264, 16711680},
};

bool LevelHolds(int level, int width, int height, int fps) {
    const int blocks = ((width + 15) / 16) * ((height + 15) / 16);
    for (const LevelLimits& l : kLevels)
        if (l.level == level)
            return blocks <= l.frame_blocks && blocks * fps <= l.blocks_a_second;
    return false;
}

// A 1080p clip from FFmpeg's test source over a gradient, with a text clip
// over both, at the given size; 15 frames a second.
void SaveHdProject(const std::string& path, int size_id) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string clip = (folder / "source1080.mp4").string();
    if (!std::filesystem::exists(clip))
        testing_support::RunCommand("ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 25 "
                 "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -y '" +
                 clip + "'");
    ASSERT_TRUE(std::filesystem::exists(clip)) << "ffmpeg could not make the source clip";
    Clip root(nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetVideoFormat(root, size_id));
    root.SetRange(0, 1000);
    Clip* gradient = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*gradient, kClipTypeGradient));
    gradient->SetRange(0, 1000);
    gradient->header().track = 2;
    Clip* video = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(OpenMedia(*video, clip));
    ASSERT_TRUE(SetDestinationRect(*video, 0, {0.25, 0.25, 1, 1}));
    video->SetRange(0, 1000);
    video->header().track = 1;
    Clip* text = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*text, kClipTypeText));
    ASSERT_TRUE(SetHeaderText(text->header().name, "Large"));
    text->SetRange(0, 1000);
    ASSERT_TRUE(test::SaveToFile(root, path));
}

void Save1080(const std::string& path) {
    SaveHdProject(path, 881);
}

using HdMake = testing_support::HeadlessCommandTest<Save1080>;

TEST_F(HdMake, EveryFormatWritesTheFullSize) {
    const struct {
        const char* name; // the file given to -o
        const char* probed; // the file read back
        const char* codec;
    } cases[] = {
        {"hd.mp4", "hd.mp4", "h264"},
        {"hd.webm", "hd.webm", "vp9"},
        {"hd.avi", "hd.avi", "mjpeg"},
        {"hd.png", "hd_00002.png", "png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run =
            RunProgram("--make " + project_ + " -o " + (folder_ / c.name) + " --from 0 --to 0.2");
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const test::ProbedStream video = ProbeVideo(folder_ / c.probed);
        EXPECT_EQ(video.codec, c.codec);
        EXPECT_EQ(video.width, 1920);
        EXPECT_EQ(video.height, 1080);
        if (std::string(c.codec) != "png") {
            EXPECT_EQ(video.packets, 3);
        }
        if (std::string(c.codec) == "h264") {
            EXPECT_TRUE(LevelHolds(video.level, 1920, 1080, 15)) << "level " << video.level;
        }
    }
}

// 4K needs a level of 5.1 or more; a level chosen for smaller pictures
// would be a file that plays here and is refused elsewhere.
TEST(HdMakeLevels, H264LevelsHoldEveryLargeSize) {
    const struct {
        int id, width, height;
    } sizes[] = {{880, 1280, 720}, {882, 3840, 2160}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.id);
        ScratchFolder folder;
        const std::string project = folder / "show.vpr";
        SaveHdProject(project, s.id);
        const std::string out = folder / "level.mp4";
        const ProgramRun run = RunProgram("--make " + project + " -o " + out + " --from 0 --to 0.1");
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const test::ProbedStream video = ProbeVideo(out);
        EXPECT_EQ(video.width, s.width);
        EXPECT_EQ(video.height, s.height);
        EXPECT_TRUE(LevelHolds(video.level, s.width, s.height, 15)) << "level " << video.level;
    }
}

// The RealMedia container takes no packet over 64 kB: the plug-in's rate
// limit must keep even a 4K picture under it.
TEST(HdMakeStreamout, RealMediaTakesTheLargeSizes) {
    const struct {
        int id, width, height;
    } sizes[] = {{881, 1920, 1080}, {882, 3840, 2160}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.id);
        ScratchFolder folder;
        const std::string project = folder / "show.vpr";
        SaveHdProject(project, s.id);
        const std::string out = folder / "large.rm";
        const ProgramRun run = RunProgram("--make " + project + " -o " + out + " --from 0 --to 0.2");
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const test::ProbedStream video = ProbeVideo(out);
        EXPECT_EQ(video.width, s.width);
        EXPECT_EQ(video.height, s.height);
        EXPECT_EQ(video.packets, 3);
    }
}

} // namespace
} // namespace vellum
