#include "media/media_source.h"

#include <gtest/gtest.h>

#include <QImage>

#include "../platform/scratch_folder.h"
#include "media_files.h"
#include "riff_bytes.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

class OpenMediaFileTest : public ::testing::Test {
protected:
    ScratchFolder folder_;
};

TEST_F(OpenMediaFileTest, TriesTheReadersInOrder) {
    const VideoPlan video = VideoPlan::Steady(5, 10, [](int i) { return 0x202020u * i; });
    VideoPlan lossless = video;
    lossless.codec = "ffv1";
    lossless.pixel_format = "bgr0";
    AudioPlan sound;
    sound.samples = 12000;
    AudioPlan compressed = sound;
    compressed.codec = "adpcm_ms";

    // Names that lie about the content: only the content decides.
    const std::string avi = folder_ / "clip.mov";
    const std::string wav = folder_ / "sound.avi";
    const std::string adpcm_wav = folder_ / "adpcm.wav";
    const std::string mkv = folder_ / "clip.wav";
    const std::string png = folder_ / "picture.dat";
    ASSERT_TRUE(WriteMedia(avi, "avi", &video, &sound));
    ASSERT_TRUE(WriteMedia(wav, "wav", nullptr, &sound));
    ASSERT_TRUE(WriteMedia(adpcm_wav, "wav", nullptr, &compressed));
    ASSERT_TRUE(WriteMedia(mkv, "matroska", &lossless, nullptr));
    QImage image(7, 3, QImage::Format_ARGB32);
    image.fill(0xFF102030);
    ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));

    struct Case {
        std::string path;
        MediaKind kind;
        int width, height;
        int32_t duration;
        bool audio;
    };
    const Case cases[] = {
        {avi, MediaKind::Avi, 8, 6, 500, true},
        {wav, MediaKind::Wave, 0, 0, 1500, true},
        {adpcm_wav, MediaKind::Stream, 0, 0, 1500, true}, // no PCM: the stream reader decodes it
        {mkv, MediaKind::Stream, 8, 6, 400, false},
        {png, MediaKind::Picture, 7, 3, kStillPictureLengthMs, false},
    };
    for (const Case& c : cases) {
        auto media = OpenMediaFile(c.path);
        ASSERT_TRUE(media) << c.path;
        EXPECT_EQ(media->kind(), c.kind) << c.path;
        EXPECT_EQ(media->width(), c.width) << c.path;
        EXPECT_EQ(media->height(), c.height) << c.path;
        EXPECT_EQ(media->has_audio(), c.audio) << c.path;
        EXPECT_EQ(media->has_video(), c.width > 0) << c.path;
        EXPECT_EQ(media->frame_surface() != nullptr, c.width > 0) << c.path;
        // Compressed sound ends on a whole block of its codec.
        EXPECT_NEAR(media->duration_ms(), c.duration, c.path == adpcm_wav ? 50 : 0) << c.path;
        EXPECT_EQ(media->FrameAt(0), c.width > 0) << c.path;
    }
}

// FFmpeg opens a file once for the readers tried on it: an AVI container
// the AVI reader refuses (it has no pictures) still goes on to the stream
// reader, and a film's pictures and sound each read from a position of
// their own, though their streams were analysed once.
TEST_F(OpenMediaFileTest, TheStreamReaderTakesOverWhatTheOthersRefuse) {
    AudioPlan sound;
    sound.samples = 12000;
    const std::string sound_avi = folder_ / "sound-only.avi";
    ASSERT_TRUE(WriteMedia(sound_avi, "avi", nullptr, &sound));
    VideoPlan video = VideoPlan::Steady(5, 10, [](int i) { return 0x202020u * i; });
    video.codec = "ffv1";
    video.pixel_format = "bgr0";
    const std::string film = folder_ / "film.mkv";
    ASSERT_TRUE(WriteMedia(film, "matroska", &video, &sound));

    const std::unique_ptr<MediaSource> heard = OpenMediaFile(sound_avi);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->kind(), MediaKind::Stream);
    EXPECT_FALSE(heard->has_video());
    // As FFmpeg tells it for the container (its estimate for an AVI of sound).
    EXPECT_EQ(heard->duration_ms(),
              static_cast<int32_t>(ProbeDurationSeconds(sound_avi) * 1000.0));

    const std::unique_ptr<MediaSource> both = OpenMediaFile(film);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->kind(), MediaKind::Stream);
    EXPECT_EQ(both->width(), 8);
    EXPECT_EQ(both->height(), 6);
    for (MediaSource* media : {heard.get(), both.get()}) {
        ASSERT_TRUE(media->has_audio());
        EXPECT_EQ(media->audio_format()->samples_per_sec, 8000u);
        EXPECT_EQ(media->audio_format()->channels, 1);
    }
    // Pictures near the end, then sound from the start, then pictures again.
    EXPECT_TRUE(both->FrameAt(400));
    for (MediaSource* media : {heard.get(), both.get()}) {
        const AudioBuffer* second = media->AudioSecondAt(0);
        ASSERT_NE(second, nullptr);
        ASSERT_GE(second->size(), 20u);
        for (int i = 0; i < 10; ++i) {
            const int16_t sample =
                static_cast<int16_t>((*second)[2 * i] | ((*second)[2 * i + 1] << 8));
            EXPECT_EQ(sample, sound.sample(i, 0)) << i;
        }
    }
    EXPECT_TRUE(both->FrameAt(100));
}

TEST_F(OpenMediaFileTest, ASoundCacheFilledFromTheReader) {
    const std::string wav = folder_ / "sound.wav";
    AudioPlan sound;
    sound.codec = "pcm_u8";
    sound.samples = 12000;
    ASSERT_TRUE(WriteMedia(wav, "wav", nullptr, &sound));
    auto media = OpenMediaFile(wav);
    ASSERT_TRUE(media);
    auto cache = media->MakeSoundCache();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->block_count(), 2);
    std::vector<uint8_t> out(8000);
    ASSERT_EQ(cache->Read(1000, 400, out.data(), out.size()), 3200u);
    for (int i = 0; i < 3200; ++i)
        ASSERT_EQ(out[i], static_cast<uint8_t>((((8000 + i) * 7) % 30000 >> 8) + 128)) << i;

    // Pictures have no sound to cache.
    const std::string png = folder_ / "p.png";
    QImage(2, 2, QImage::Format_ARGB32).save(QString::fromStdString(png));
    auto picture = OpenMediaFile(png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->MakeSoundCache(), nullptr);
}

TEST_F(OpenMediaFileTest, AFileNoReaderOpensGivesNothing) {
    const std::string text = folder_ / "readme.avi";
    testing_support::WriteText(text, "RIFF but not really.\n");
    EXPECT_EQ(OpenMediaFile(text), nullptr);
    const std::string junk = folder_ / "noise.mp4";
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    testing_support::WriteText(junk, noise);
    EXPECT_EQ(OpenMediaFile(junk), nullptr);
    EXPECT_EQ(OpenMediaFile(folder_ / "missing.wav"), nullptr);
}

// WAVE headers whose sound the mixer cannot take are never opened as a WAVE
// to be heard as silence: they are refused like any unreadable file, or left
// to the stream reader when it can decode them (seven-bit samples sit in
// bytes and decode as eight-bit ones).
TEST_F(OpenMediaFileTest, AWaveWhoseSoundCannotBeMixedIsRefusedOrDecoded) {
    const struct {
        const char* name;
        WaveShape shape;
        bool decoded;
    } cases[] = {
        {"no channels", {1, 0, 8000, 8, 8000, 1}, false},
        {"65535 channels", {1, 65535, 8000, 8, -1, -1}, false},
        {"no bits", {1, 1, 8000, 0, 8000, 1}, false},
        {"seven bits", {1, 1, 8000, 7, 8000, 1}, true},
    };
    for (const auto& c : cases) {
        const std::string path = folder_ / (std::string(c.name) + ".wav");
        WriteBytes(path, WaveFile(c.shape, Bytes(16000, 0x40)));
        const std::unique_ptr<MediaSource> media = OpenMediaFile(path);
        if (!c.decoded) {
            EXPECT_EQ(media, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(media) << c.name;
        EXPECT_EQ(media->kind(), MediaKind::Stream) << c.name;
        ASSERT_TRUE(media->audio_format()) << c.name;
        EXPECT_TRUE(media->audio_format()->IsMixable()) << c.name;
    }
    // The mixable shapes still open as WAVE.
    for (const WaveShape& shape : {WaveShape{1, 2, 8000, 16}, WaveShape{1, 1, 8000, 8}}) {
        const std::string path = folder_ / "fine.wav";
        WriteBytes(path, WaveFile(shape, Bytes(16000, 0x40)));
        const std::unique_ptr<MediaSource> media = OpenMediaFile(path);
        ASSERT_TRUE(media);
        EXPECT_EQ(media->kind(), MediaKind::Wave);
    }
}

} // namespace
} // namespace vellum
