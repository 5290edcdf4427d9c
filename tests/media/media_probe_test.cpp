// Probing a media file for a project: a source opened to probe decodes on
// one thread and makes no picture until it draws, yet must tell the same
// facts as a source opened in full, answer the same about its first picture
// (a damaged file is still told at load), and show the same pictures once a
// clip draws with it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../platform/scratch_folder.h"
#include "media/media_source.h"
#include "media/shared_media.h"
#include "media_files.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

constexpr int kFps = 10;
constexpr int kFrames = 20;

uint32_t ColourOf(int frame) {
    return 0x204000u | static_cast<uint32_t>(frame * 11) << 16 | static_cast<uint32_t>(frame * 3);
}

std::vector<uint32_t> PixelsOf(Surface* surface) {
    std::vector<uint32_t> pixels;
    if (!surface)
        return pixels;
    SurfaceLock lock(*surface);
    if (!lock)
        return pixels;
    for (int y = 0; y < surface->height(); ++y)
        pixels.insert(pixels.end(), lock.row(y), lock.row(y) + surface->width());
    return pixels;
}

// Every PNG signature overwritten: the container still reads, no picture
// decodes.
std::string WithoutPictureStarts(std::string bytes) {
    static const std::string kSignature = "\x89PNG";
    for (size_t at = bytes.find(kSignature); at != std::string::npos;
         at = bytes.find(kSignature, at))
        bytes.replace(at, kSignature.size(), std::string(kSignature.size(), '\0'));
    return bytes;
}

class MediaProbeTest : public ::testing::Test {
protected:
    // A film of `codec`; empty when this FFmpeg cannot write it.
    std::string Film(const std::string& name, const std::string& container,
                     const std::string& codec, const std::string& pixel_format, int width,
                     int height, const AudioPlan* sound = nullptr) {
        VideoPlan video = VideoPlan::Steady(kFrames, kFps, ColourOf);
        video.codec = codec;
        video.pixel_format = pixel_format;
        video.width = width;
        video.height = height;
        const std::string path = folder_ / name;
        return WriteMedia(path, container, &video, sound) ? path : std::string();
    }

    std::string Damaged(const std::string& name, const std::string& from) {
        const std::string path = folder_ / name;
        testing_support::WriteText(path, WithoutPictureStarts(testing_support::ReadText(from)));
        return path;
    }

    ScratchFolder folder_;
};

TEST_F(MediaProbeTest, AProbingSourceTellsTheFactsAndShowsThePicturesOfAFullOne) {
    AudioPlan sound;
    sound.samples = 16000;
    std::vector<std::string> files = {
        Film("lossless.mkv", "matroska", "ffv1", "bgr0", 8, 6),
        Film("with-sound.mkv", "matroska", "ffv1", "bgr0", 8, 6, &sound),
        // Frame threads and pictures out of order, where this FFmpeg has them.
        Film("h264.mp4", "mp4", "libx264", "yuv420p", 64, 48),
        Film("mpeg4.mkv", "matroska", "mpeg4", "yuv420p", 32, 16),
        Film("png.mkv", "matroska", "png", "rgb24", 16, 16),
        Film("raw.avi", "avi", "rawvideo", "bgr24", 8, 6),
    };
    const std::string sound_only = folder_ / "sound.mka";
    ASSERT_TRUE(WriteMedia(sound_only, "matroska", nullptr, &sound));
    files.push_back(sound_only);
    ASSERT_FALSE(files[4].empty());
    files.push_back(Damaged("no-pictures.mkv", files[4]));
    const std::string whole = testing_support::ReadText(files[1]);
    for (size_t cut : {whole.size() / 3, whole.size() - 9}) {
        const std::string cut_path = folder_ / ("cut-" + std::to_string(cut) + ".mkv");
        testing_support::WriteText(cut_path, whole.substr(0, cut));
        files.push_back(cut_path);
    }

    for (const std::string& path : files) {
        if (path.empty())
            continue; // an encoder this FFmpeg lacks
        SCOPED_TRACE(path);
        std::unique_ptr<MediaSource> full = OpenMediaFile(path);
        std::unique_ptr<MediaSource> probe = OpenMediaFile(path, /*to_probe=*/true);
        ASSERT_EQ(probe != nullptr, full != nullptr);
        if (!full)
            continue;
        EXPECT_EQ(probe->kind(), full->kind());
        EXPECT_EQ(probe->has_video(), full->has_video());
        EXPECT_EQ(probe->width(), full->width());
        EXPECT_EQ(probe->height(), full->height());
        EXPECT_EQ(probe->duration_ms(), full->duration_ms());
        ASSERT_EQ(probe->has_audio(), full->has_audio());
        if (full->has_audio()) {
            EXPECT_EQ(probe->audio_format()->samples_per_sec,
                      full->audio_format()->samples_per_sec);
            EXPECT_EQ(probe->audio_format()->channels, full->audio_format()->channels);
        }
        if (!full->has_video())
            continue;
        EXPECT_EQ(probe->FirstFrameReads(), full->FrameAt(0));
        // Forward, back, the same time again, past the end and back to the
        // start: what the full source draws, the probing one draws too.
        for (int ms : {0, 40, 950, 960, 120, 1900, 1850, 2500, 0}) {
            SCOPED_TRACE(ms);
            const bool drawn = full->FrameAt(ms);
            ASSERT_EQ(probe->FrameAt(ms), drawn);
            if (drawn) {
                EXPECT_EQ(PixelsOf(probe->frame_surface()), PixelsOf(full->frame_surface()));
            }
        }
    }
}

TEST_F(MediaProbeTest, ADamagedFileAmongManyIsStillTold) {
    const std::string good = Film("good.mkv", "matroska", "png", "rgb24", 16, 16);
    ASSERT_FALSE(good.empty());
    const std::string bytes = testing_support::ReadText(good);
    std::vector<std::string> paths;
    constexpr int kFiles = 12;
    constexpr int kDamaged = 7;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = folder_ / ("m" + std::to_string(i) + ".mkv");
        testing_support::WriteText(path, i == kDamaged ? WithoutPictureStarts(bytes) : bytes);
        paths.push_back(path);
    }
    std::vector<std::shared_ptr<SharedMediaFile>> files;
    for (const std::string& path : paths)
        files.push_back(OpenSharedMediaFile(path));
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(files[i]) << "the container opens";
        const MediaFacts& facts = FactsOf(*files[i]);
        EXPECT_TRUE(facts.has_video);
        EXPECT_EQ(facts.width, 16);
        EXPECT_EQ(facts.first_frame_read, i != kDamaged);
    }
    // The clips of a good file see its pictures through the probe's reader.
    MediaUser first(files[0]);
    MediaUser second(files[0]);
    ASSERT_TRUE(first.FrameAt(0));
    std::unique_ptr<MediaSource> full = OpenMediaFile(paths[0]);
    ASSERT_TRUE(full->FrameAt(0));
    EXPECT_EQ(PixelsOf(first.picture()), PixelsOf(full->frame_surface()));
    ASSERT_TRUE(second.FrameAt(1500));
    ASSERT_TRUE(full->FrameAt(1500));
    EXPECT_EQ(PixelsOf(second.picture()), PixelsOf(full->frame_surface()));
}

} // namespace
} // namespace vellum
