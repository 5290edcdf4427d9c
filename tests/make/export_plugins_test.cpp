// The export plug-ins of the build, driven through the plug-in interface
// with a moving gradient and a sine tone; what they write is read back with
// libav.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <ostream>

#include <algorithm>
#include <fstream>

#include "export_test_support.h"
#include "media_probe.h"

namespace vellum::test {
namespace {

// VELLUM_PLUGINS is joined to the file name with no separator, so it has to end in a path
// separator for these to name files inside the plug-in folder.
const std::string kStreamout = std::string(VELLUM_PLUGINS) + "streamout.so";
const std::string kMediaout = std::string(VELLUM_PLUGINS) + "mediaout.so";

// Reads the whole file as bytes; a file that cannot be opened gives an empty string rather than an
// error, which the comparisons below then treat as a mismatch.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- RealMedia ---------------------------------------------------------------

TEST(StreamoutFile, MovieHasRealVideoAndAc3WithEveryFrameAndTheTags) {
    // LoadedPlugin counts as loaded only when the library registered at least one export, and
    // plugin() is the first of them.
    LoadedPlugin loaded(kStreamout);
    ASSERT_TRUE(loaded.loaded());
    ExportPlugin& plugin = loaded.plugin();
    EXPECT_STREQ(plugin.display_name, "RealMedia(tm)");
    EXPECT_EQ(ExportFileExtension(plugin, true, true), ".rm");
    OutputFolder folder;
    MakeSpec setup;
    setup.output = folder / "movie.rm";
    // The default spec makes 320 x 240 pictures at 15 frames a second for 1000 ms, with the tone
    // and the three meta texts; failed_writes counts every write call that returned false.
    const MakeResult made = RunMake(plugin, setup);
    ASSERT_TRUE(made.began);
    EXPECT_EQ(made.failed_writes, 0);

    const ProbedFile file = ProbeMedia(setup.output);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.format, "rm");
    ASSERT_EQ(file.streams.size(), 2u);
    const ProbedStream* video = file.Find(AVMEDIA_TYPE_VIDEO);
    const ProbedStream* audio = file.Find(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, "rv20");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    // One packet per frame: 15 frames a second over the default 1000 ms gives 15.
    EXPECT_EQ(video->packets, 15);
    EXPECT_EQ(audio->codec, "ac3");
    EXPECT_EQ(audio->sample_rate, 44100);
    EXPECT_NEAR(file.duration_seconds, 1.0, 0.1);
    // These are the default MakeSpec::meta texts, so the plug-in must pass each of them through
    // unchanged.
    EXPECT_EQ(file.tags.at("title"), "A Title");
    EXPECT_EQ(file.tags.at("author"), "An Author");
    EXPECT_EQ(file.tags.at("copyright"), "(c) Someone");
    EXPECT_FALSE(file.tags.at("comment").empty()); // the credit line
    // Names() lists every entry, so a single name proves that no part file or other side file was
    // left beside the movie.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"movie.rm"});
}

// With no pictures asked for, the plug-in must still offer a sound-only make and write a file with
// a single audio stream.
TEST(StreamoutFile, SoundOnlyMakeIsARealAudioFileWithoutPictures) {
    LoadedPlugin loaded(kStreamout);
    ASSERT_TRUE(loaded.loaded());
    ExportPlugin& plugin = loaded.plugin();
    EXPECT_TRUE(ExportCanExport(plugin, true, false));
    EXPECT_EQ(ExportFileExtension(plugin, false, true), ".ra");
    OutputFolder folder;
    MakeSpec setup;
    setup.output = folder / "sound.ra";
    setup.video = false;
    setup.length_ms = 2000;
    ASSERT_TRUE(RunMake(plugin, setup).began);
    const ProbedFile file = ProbeMedia(setup.output);
    ASSERT_TRUE(file.ok);
    ASSERT_EQ(file.streams.size(), 1u);
    EXPECT_EQ(file.streams[0].kind, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(file.streams[0].codec, "ac3");
}

// The sizes are rounded up to the next multiple of four: 161 becomes 41 × 4 = 164, and 119 becomes
// 30 × 4 = 120.
TEST(StreamoutFile, SizesThatAreNoMultipleOfFourAreScaledForTheCodec) {
    LoadedPlugin loaded(kStreamout);
    ASSERT_TRUE(loaded.loaded());
    OutputFolder folder;
    MakeSpec setup;
    setup.output = folder / "odd.rm";
    setup.width = 161;
    setup.height = 119;
    setup.audio = false;
    ASSERT_TRUE(RunMake(loaded.plugin(), setup).began);
    const ProbedFile file = ProbeMedia(setup.output);
    ASSERT_TRUE(file.ok && file.Find(AVMEDIA_TYPE_VIDEO));
    EXPECT_EQ(file.Find(AVMEDIA_TYPE_VIDEO)->width, 164);
    EXPECT_EQ(file.Find(AVMEDIA_TYPE_VIDEO)->height, 120);
}

TEST(StreamoutFile, LargeDetailedPicturesFitTheFormatsPacketLimit) {
    // A 720 x 576 key frame of fine detail comes out far above 64 KB unless
    // the encoder is held to it; the format cannot carry a larger packet.
    LoadedPlugin loaded(kStreamout);
    ASSERT_TRUE(loaded.loaded());
    OutputFolder folder;
    MakeSpec setup;
    setup.output = folder / "pal.rm";
    setup.width = 720;
    setup.height = 576;
    // PaintGradient then fills the frame with TexturePixel, whose x*y term changes from pixel to
    // pixel and so makes a costly key frame.
    setup.textured = true;
    // At 5 frames a second the 1000 ms make holds 5 frames, and each must arrive as its own
    // packet, none dropped for size.
    setup.fps = 5;
    const MakeResult made = RunMake(loaded.plugin(), setup);
    ASSERT_TRUE(made.began);
    EXPECT_EQ(made.failed_writes, 0);
    const ProbedFile file = ProbeMedia(setup.output);
    ASSERT_TRUE(file.ok && file.Find(AVMEDIA_TYPE_VIDEO));
    EXPECT_EQ(file.Find(AVMEDIA_TYPE_VIDEO)->packets, 5);
}

// The copy stands alone in an empty folder, so nothing that the library would find beside it in
// the plug-in folder is there; loading must fail and leave no export registered.
TEST(StreamoutFile, WithoutItsEngineThePluginOffersNothing) {
    OutputFolder folder;
    const std::string alone = folder / "streamout.so";
    fs::copy_file(kStreamout, alone);
    PluginLists lists;
    EXPECT_FALSE(lists.LoadPlugin(alone));
    EXPECT_TRUE(lists.exports().empty());
}

// --- Modern formats ----------------------------------------------------------

struct FormatCase {
    // The output file name; its extension picks the container, and the part after the dot also
    // names the test instance.
    const char* name;
    // The codec name as the probe reports it for the video stream.
    const char* video_codec;
    const char* audio_codec; // empty: no sound stream
};

// Makes gtest print only the file name for a case, not the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class MediaoutFormat : public ::testing::TestWithParam<FormatCase> {};

// Each case uses the default spec, so each container must hold both kinds, 15 pictures and
// two-channel sound.
TEST_P(MediaoutFormat, WritesEveryFrameAndTheSound) {
    const FormatCase& c = GetParam();
    LoadedPlugin loaded(kMediaout);
    ASSERT_TRUE(loaded.loaded());
    OutputFolder folder;
    MakeSpec setup;
    setup.output = folder / c.name; // a known extension chooses the format
    const MakeResult made = RunMake(loaded.plugin(), setup);
    ASSERT_TRUE(made.began);
    EXPECT_EQ(made.failed_writes, 0);
    const ProbedFile file = ProbeMedia(setup.output);
    ASSERT_TRUE(file.ok) << setup.output;
    const ProbedStream* video = file.Find(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, c.video_codec);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_EQ(video->packets, 15);
    const ProbedStream* audio = file.Find(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->codec, c.audio_codec);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_NEAR(file.duration_seconds, 1.0, 0.1);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{c.name}); // no temporary left
}

// The name generator keeps what follows the first dot, so "movie.mp4" becomes the instance name
// "mp4"; the names must stay distinct and alphanumeric for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(Formats, MediaoutFormat,
                         ::testing::Values(FormatCase{"movie.mp4", "h264", "aac"},
                                           FormatCase{"movie.webm", "vp9", "opus"},
                                           FormatCase{"movie.avi", "mjpeg", "pcm_s16le"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(name.find('.') + 1);
                         });

// The make starts five seconds in, yet the file must hold exactly the slices RunMake passed over,
// in order, with no padding before them.
TEST(MediaoutFile, WavHoldsExactlyTheSamplesHandedOver) {
    LoadedPlugin loaded(kMediaout);
    ASSERT_TRUE(loaded.loaded());
    ExportPlugin& plugin = loaded.plugin();
    // The default format carries sound alone too; the name asks for WAV.
    EXPECT_EQ(ExportFileExtension(plugin, false, true), ".mp4");
    OutputFolder folder;
    MakeSpec setup;
    setup.output = folder / "tone.wav";
    setup.video = false;
    setup.start_ms = 5000; // the file starts at the make's start
    const MakeResult made = RunMake(plugin, setup);
    ASSERT_TRUE(made.began);
    ASSERT_FALSE(made.sound.empty());
    const ProbedFile file = ProbeMedia(setup.output);
    ASSERT_TRUE(file.ok);
    ASSERT_EQ(file.streams.size(), 1u);
    EXPECT_EQ(file.streams[0].sample_rate, 44100);
    EXPECT_EQ(file.streams[0].channels, 2);
    // made.sound gathers every interleaved slice in the order it was written, so equality rules
    // out any dropped, added or altered sample.
    EXPECT_EQ(ReadPcmSamples(setup.output), made.sound);
}

// A .png output turns into numbered pictures: the stem, an underscore and a five-digit frame index
// from 0, then the extension.
TEST(MediaoutFile, PngSequenceIsOnePictureFilePerFrame) {
    LoadedPlugin loaded(kMediaout);
    ASSERT_TRUE(loaded.loaded());
    OutputFolder folder;
    MakeSpec setup;
    setup.output = folder / "shot.png";
    setup.length_ms = 200; // 3 frames
    const MakeResult made = RunMake(loaded.plugin(), setup);
    ASSERT_TRUE(made.began);
    // The default spec also asks for sound; a picture format has no place for it, yet no audio
    // write may report failure.
    EXPECT_EQ(made.failed_writes, 0); // the sound is dropped as chosen, not failed
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{"shot_00000.png", "shot_00001.png", "shot_00002.png"}));
    const ProbedFile picture = ProbeMedia(folder / "shot_00001.png");
    ASSERT_TRUE(picture.ok && !picture.streams.empty());
    EXPECT_EQ(picture.streams[0].codec, "png");
    EXPECT_EQ(picture.streams[0].width, 320);
}

// The pictures cannot go into WAV, so the plug-in switches to its default format and changes the
// extension, keeping the stem.
TEST(MediaoutFile, AFormatThatCannotCarryTheMakeGivesWayToOneThatCan) {
    LoadedPlugin loaded(kMediaout);
    ASSERT_TRUE(loaded.loaded());
    OutputFolder folder;
    MakeSpec setup;
    setup.output = folder / "pictures.wav"; // WAV has no pictures
    setup.audio = false;
    ASSERT_TRUE(RunMake(loaded.plugin(), setup).began);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"pictures.mp4"});
}

// --- Files written whole or not at all ----------------------------------------

TEST(ExportFiles, AnUnfinishedMakeLeavesTheOldFileAndNoTemporary) {
    // Both plug-ins must keep the same promise; the library path is streamed into each message to
    // tell their failures apart.
    for (const std::string& library : {kMediaout, kStreamout}) {
        LoadedPlugin loaded(library);
        ASSERT_TRUE(loaded.loaded()) << library;
        ExportPlugin& plugin = loaded.plugin();
        OutputFolder folder;
        const std::string output = folder / (library == kMediaout ? "movie.mp4" : "movie.rm");
        // Known old contents, so that any overwrite, truncation or removal of the output shows.
        std::ofstream(output) << "precious";
        // Job fields in ExportJob order: output, pictures on, sound off, 320 x 240, 15 frames a
        // second.
        ASSERT_TRUE(GiveExportJob(plugin, {output, true, false, 320, 240, 15.0}));
        ASSERT_TRUE(ExportBegin(plugin, nullptr));
        auto surface = Surface::Create(320, 240);
        PaintGradient(*surface, 0);
        {
            // The lock lives only in this block, so the surface is unlocked before the plug-in is
            // torn down.
            SurfaceLock lock(*surface);
            EXPECT_TRUE(ExportWriteVideo(plugin, 0, FrameAccessOf(*surface)));
        }
        loaded.Unload(); // destroyed in mid-make: no End
        // The old file must survive unchanged: the frame written so far went elsewhere, not into
        // the output.
        EXPECT_EQ(ReadAll(output), "precious") << library;
        // Only the old file is left, so the part file of the abandoned make was removed along with
        // the plug-in.
        EXPECT_EQ(folder.Names().size(), 1u) << library;
    }
}

// A picture sequence abandoned on the way leaves none of its pictures, and
// an old picture of the same name stays as it was; while it is made none of
// its pictures shows under its final name.
TEST(ExportFiles, AnUnfinishedPngSequenceLeavesNoPictures) {
    LoadedPlugin loaded(kMediaout);
    ASSERT_TRUE(loaded.loaded());
    ExportPlugin& plugin = loaded.plugin();
    OutputFolder folder;
    const std::string output = folder / "shot.png";
    // A file already holding the first picture's final name, which the make would otherwise
    // overwrite.
    std::ofstream(folder / "shot_00000.png") << "precious";
    ASSERT_TRUE(GiveExportJob(plugin, {output, true, false, 320, 240, 15.0}));
    ASSERT_TRUE(ExportBegin(plugin, nullptr));
    auto surface = Surface::Create(320, 240);
    for (int i = 0; i < 3; ++i) {
        PaintGradient(*surface, i);
        SurfaceLock lock(*surface);
        // Frame times are i × 66 ms, near the 15 frames a second the job asks for.
        EXPECT_TRUE(ExportWriteVideo(plugin, i * 66, FrameAccessOf(*surface)));
    }
    // rfind with position 0 is a starts-with test; the single match is the old picture, so none of
    // the three new ones is visible under a final name yet.
    const std::vector<std::string> during = folder.Names();
    EXPECT_EQ(std::count_if(during.begin(), during.end(),
                            [](const std::string& n) { return n.rfind("shot_", 0) == 0; }),
              1);
    loaded.Unload(); // destroyed in mid-make: no End
    // Nothing new is left after the teardown, and the old picture keeps its contents.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"shot_00000.png"});
    EXPECT_EQ(ReadAll(folder / "shot_00000.png"), "precious");
}

// The part file a make writes is locked while the make runs; part files left
// by earlier makes to the same output that nobody holds (a killed make's) are
// removed when the next one starts, while a held one, another output's and a
// link planted under a part file's name are left alone.
TEST(ExportFiles, AbandonedPartFilesGoAndTheWrittenOneIsLocked) {
    LoadedPlugin loaded(kMediaout);
    ASSERT_TRUE(loaded.loaded());
    ExportPlugin& plugin = loaded.plugin();
    OutputFolder folder;
    const std::string output = folder / "movie.mp4";
    // Only the eight hex digits differ among these three; other's differs in the output name it
    // belongs to.
    const std::string stale = folder / ".movie.mp4.0badf00d.part";
    const std::string held = folder / ".movie.mp4.12345678.part";
    const std::string other = folder / ".other.mp4.0badf00d.part";
    const std::string planted = folder / ".movie.mp4.deadbeef.part";
    for (const std::string& path : {stale, held, other, folder / "victim"})
        std::ofstream(path) << "part";
    // planted is a link to victim, which holds plain contents; the make must neither follow the
    // link nor remove it.
    fs::create_symlink(folder / "victim", planted);
    // A flock lock belongs to this open file description, so the plug-in's own open of the file in
    // this same process still finds it held.
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(GiveExportJob(plugin, {output, true, false, 320, 240, 15.0}));
    ASSERT_TRUE(ExportBegin(plugin, nullptr));
    // The unheld part file of the same output is gone as soon as Begin returns.
    EXPECT_FALSE(fs::exists(stale));
    std::string written;
    // stale is already gone and other has a different prefix, so only the make's own part file
    // passes this filter.
    for (const std::string& name : folder.Names())
        if (name.rfind(".movie.mp4.", 0) == 0 && folder / name != held && folder / name != planted)
            written = folder / name;
    ASSERT_FALSE(written.empty());
    const int probe = ::open(written.c_str(), O_RDONLY);
    ASSERT_GE(probe, 0);
    // A non-blocking exclusive attempt through a fresh descriptor fails only if the plug-in holds
    // a lock on the file.
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the make's part file is not locked";
    ::close(probe);
    auto surface = Surface::Create(320, 240);
    PaintGradient(*surface, 0);
    {
        SurfaceLock lock(*surface);
        EXPECT_TRUE(ExportWriteVideo(plugin, 0, FrameAccessOf(*surface)));
    }
    // End runs while holder is still locked, so the held part file must stay in place.
    EXPECT_TRUE(ExportEnd(plugin));
    ::close(holder);
    EXPECT_TRUE(ProbeMedia(output).ok);
    // Names() sorts bytewise, so the dot-prefixed part files come first; the make's own part file
    // is gone and the finished output has taken its place.
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{".movie.mp4.12345678.part", ".movie.mp4.deadbeef.part",
                                        ".other.mp4.0badf00d.part", "movie.mp4", "victim"}));
    // The link's target keeps its contents, so cleaning up did not reach through the link.
    EXPECT_EQ(ReadAll(folder / "victim"), "part");
}

TEST(ExportFiles, AFinishedMakeReplacesTheOldFile) {
    LoadedPlugin loaded(kMediaout);
    ASSERT_TRUE(loaded.loaded());
    OutputFolder folder;
    MakeSpec setup;
    setup.output = folder / "tone.wav";
    setup.video = false;
    std::ofstream(setup.output) << "old";
    ASSERT_TRUE(RunMake(loaded.plugin(), setup).began);
    EXPECT_TRUE(ProbeMedia(setup.output).ok);
    // The old file was replaced, not kept beside the new one under another name.
    EXPECT_EQ(folder.Names().size(), 1u);
}

TEST(ExportFiles, WritingBeforeBeginOrWithASmallerPictureFails) {
    for (const std::string& library : {kMediaout, kStreamout}) {
        LoadedPlugin loaded(library);
        ASSERT_TRUE(loaded.loaded());
        ExportPlugin& plugin = loaded.plugin();
        auto small = Surface::Create(160, 120);
        SurfaceLock lock(*small);
        // Four samples of silence, 8 bytes, which the first ExportWriteAudio call passes as its
        // length.
        const std::int16_t silence[4] = {};
        // Before any job or Begin, neither kind of write may be accepted.
        EXPECT_FALSE(ExportWriteVideo(plugin, 0, FrameAccessOf(*small))) << library;
        EXPECT_FALSE(
            ExportWriteAudio(plugin, 0, reinterpret_cast<const std::uint8_t*>(silence), 8));
        OutputFolder folder;
        // The job wants 320 x 240, so the 160 x 120 surface is smaller than a frame must be.
        ASSERT_TRUE(GiveExportJob(plugin, {folder / "x.rm", true, true, 320, 240, 15.0}));
        ASSERT_TRUE(ExportBegin(plugin, nullptr)) << library;
        EXPECT_FALSE(ExportWriteVideo(plugin, 0, FrameAccessOf(*small))) << library;
        // End's result is not checked; it only closes the make before the plug-in is unloaded.
        ExportEnd(plugin);
    }
}

TEST(ExportFiles, BeginRefusesAMakeWithNeitherKind) {
    for (const std::string& library : {kMediaout, kStreamout}) {
        LoadedPlugin loaded(library);
        ASSERT_TRUE(loaded.loaded());
        ExportPlugin& plugin = loaded.plugin();
        OutputFolder folder;
        // A job with neither pictures nor sound; Begin must refuse it before creating any file.
        ASSERT_TRUE(GiveExportJob(plugin, {folder / "x.rm", false, false, 320, 240, 15.0}));
        EXPECT_FALSE(ExportBegin(plugin, nullptr)) << library;
        EXPECT_FALSE(ExportCanExport(plugin, false, false));
        EXPECT_TRUE(folder.Names().empty());
    }
}

// With no one to show the options to, the call must return true and leave the chosen format as it
// was, which shows in the extension staying the same.
TEST(ExportFiles, WithNoOneToAskTheOptionsAreKeptAndConfirmed) {
    for (const std::string& library : {kMediaout, kStreamout}) {
        LoadedPlugin loaded(library);
        ASSERT_TRUE(loaded.loaded());
        const std::string before = ExportFileExtension(loaded.plugin(), true, true);
        EXPECT_TRUE(ExportShowOptions(loaded.plugin(), nullptr)) << library;
        EXPECT_EQ(ExportFileExtension(loaded.plugin(), true, true), before);
    }
}

} // namespace
} // namespace vellum::test
