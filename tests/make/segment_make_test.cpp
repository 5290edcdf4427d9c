// A make split into parts (--make --segment K/N), its sound made once
// (--make --audio-only) and the parts joined (--join): the joined file is the
// single make's, and parts that do not belong together are refused.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../headless_command.h"
#include "app/headless_join.h"
#include "app/headless_make.h"
#include "make/make_segment.h"
#include "media_probe.h"
#include "project/clip.h"
#include "project/clip_model.h"
#include "project/open_media.h"
#include "../project/project_builder.h"

namespace vellum {
namespace {

using testing_support::FailingCommand;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchFolder;

// --- Which frames a part holds -----------------------------------------------

TEST(SegmentFrames, EveryFrameBelongsToExactlyThePartTheRuleNames) {
    // Each case is a frame total and a part count; the list covers even and uneven splits, one
    // part, as many parts as frames, far more parts than frames, and a million frames.
    struct Case {
        int total;
        int parts;
    };
    const Case cases[] = {{90, 4}, {90, 1},  {1, 1},   {3, 5},   {7, 3},   {10, 10},
                          {10, 7}, {2, 100}, {1, 4},   {101, 4}, {100, 3}, {1000000, 7}};
    for (const Case& c : cases) {
        // `next` is where the next part must start; `smallest` and `largest` start at the opposite
        // extremes so that the first part sets both.
        int next = 0;
        int smallest = c.total;
        int largest = 0;
        for (int k = 1; k <= c.parts; ++k) {
            const FrameSpan span = SegmentFrames(c.total, k, c.parts);
            // Parts follow one another with no gap and no overlap, so part k starts where part k-1
            // ended.
            EXPECT_EQ(span.first, next) << c.total << " frames, part " << k << "/" << c.parts;
            // Frame i belongs to part i * N / total + 1, widened to 64 bits before the multiply.
            // For example, with 90 frames in 4 parts, frame 22 gives 88 / 90 = 0, so part 1, and
            // frame 23 gives 92 / 90 = 1, so part 2.
            for (int i = span.first; i < span.first + span.count; ++i)
                ASSERT_EQ(static_cast<std::int64_t>(i) * c.parts / c.total + 1, k)
                    << c.total << " frames, frame " << i << " in part " << k << "/" << c.parts;
            next = span.first + span.count;
            smallest = std::min(smallest, span.count);
            largest = std::max(largest, span.count);
        }
        // After the last part every frame has been handed out, none twice.
        EXPECT_EQ(next, c.total) << c.total << " frames in " << c.parts;
        // The parts never differ in size by more than one frame, whatever the split.
        EXPECT_LE(largest - smallest, 1) << c.total << " frames in " << c.parts;
    }
    // Uneven: 90 frames in 4 parts of 23, 22, 23 and 22.
    const int firsts[] = {0, 23, 45, 68, 90};
    for (int k = 1; k <= 4; ++k) {
        // With the rule, 44 * 4 / 90 = 1 but 45 * 4 / 90 = 2, so part 3 starts at 45; likewise
        // part 4 starts at 68, because 68 * 4 / 90 = 3.
        EXPECT_EQ(SegmentFrames(90, k, 4).first, firsts[k - 1]);
        EXPECT_EQ(SegmentFrames(90, k, 4).count, firsts[k] - firsts[k - 1]);
    }
    // More parts than frames: the frames go one each to parts spread out,
    // the others hold none.
    const int counts[] = {1, 1, 0, 1, 0};
    // With 3 frames in 5 parts, frame 0 maps to part 1, frame 1 to 5 / 3 + 1 = 2, and frame 2 to
    // 10 / 3 + 1 = 4, so parts 3 and 5 are empty.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(SegmentFrames(3, k, 5).count, counts[k - 1]) << "part " << k << "/5";
    // Outside 1..N, or nothing to split.
    for (const auto& [total, k, n] : {std::tuple{90, 0, 4}, std::tuple{90, 5, 4},
                                      std::tuple{0, 1, 1}, std::tuple{90, 1, 0}}) {
        // A part index of 0 or above N, no frames, or no parts all give an empty span at frame 0
        // rather than an error.
        EXPECT_EQ(SegmentFrames(total, k, n).count, 0) << k << "/" << n;
        EXPECT_EQ(SegmentFrames(total, k, n).first, 0) << k << "/" << n;
    }
}

// ParseSegment takes "K/N" text and reports through its out-parameters and an error string.
TEST(SegmentFrames, OnlyAPartOfExistingPartsIsAccepted) {
    struct Case {
        const char* text;
        int index; // 0: refused
        int parts;
    };
    // A leading zero is accepted. A sign, a decimal point, a space, trailing text, a third field,
    // a missing side, 100001 parts and a count too large for int are all refused.
    const Case cases[] = {
        {"1/1", 1, 1},    {"4/4", 4, 4}, {"3/10", 3, 10}, {"07/8", 7, 8}, {"0/4", 0, 0},
        {"5/4", 0, 0},    {"1/0", 0, 0}, {"abc", 0, 0},   {"1/", 0, 0},   {"/4", 0, 0},
        {"-1/4", 0, 0},   {"1/4x", 0, 0}, {" 1/4", 0, 0}, {"1/4/4", 0, 0}, {"", 0, 0},
        {"1/9999999999", 0, 0}, {"1/100001", 0, 0}, {"1.5/4", 0, 0},
    };
    for (const Case& c : cases) {
        // They start at -1 so that a success that left them unset cannot pass the equality checks.
        int index = -1;
        int parts = -1;
        std::string error;
        const bool parsed = ParseSegment(c.text, &index, &parts, &error);
        // An expected index of 0 marks a text that must be refused, so success is expected exactly
        // when the index is positive.
        EXPECT_EQ(parsed, c.index > 0) << c.text << ": " << error;
        if (parsed) {
            EXPECT_EQ(index, c.index) << c.text;
            EXPECT_EQ(parts, c.parts) << c.text;
        } else {
            // Every refusal names the option, so the message points the user at the switch that
            // was wrong.
            EXPECT_NE(error.find("--segment"), std::string::npos) << error;
        }
    }
}

// --- The part tag --------------------------------------------------------------

PartTag SecondOfFour() {
    // Part 2 of a 90-frame, 4-part split holds frames 23 to 44, as SegmentFrames(90, 2, 4) gives
    // them, and 6000 ms at 15 fps is 90 frames. The refusals below depend on this tag being
    // consistent.
    PartTag tag;
    tag.index = 2;
    tag.parts = 4;
    tag.first_frame = 23;
    tag.frames = 22;
    tag.total = 90;
    tag.width = 320;
    tag.height = 240;
    tag.rate = 15;
    tag.from_ms = 0;
    tag.to_ms = 6000;
    return tag;
}

TEST(PartTag, ReadsBackWhatIsWrittenAndRefusesAnythingElse) {
    // The written form is space-separated key=value fields in a fixed order, with the part as K/N,
    // the size as WxH and the range in milliseconds as from-to.
    const std::string text = FormatPartTag(SecondOfFour());
    EXPECT_EQ(text,
              "vellum_part=2/4 first_frame=23 frames=22 total=90 size=320x240 rate=15 range=0-6000");
    PartTag read;
    std::string error;
    ASSERT_TRUE(ParsePartTag(text, &read, &error)) << error;
    // Formatting what was parsed gives the same text back, so no field is lost on the way through.
    EXPECT_EQ(FormatPartTag(read), text);
    // The fields in another order, with more spaces, are the same tag.
    ASSERT_TRUE(ParsePartTag("range=0-6000  rate=15 size=320x240 total=90 frames=22 "
                             "first_frame=23 vellum_part=2/4 ",
                             &read, &error))
        << error;
    // The field order and extra spaces, including a trailing one, do not matter to the parser.
    EXPECT_EQ(FormatPartTag(read), text);

    // Each of these must fail with a non-empty error. They cover missing, duplicate, unknown and
    // empty fields, bad numbers, values out of range, and tags whose fields contradict one
    // another.
    const std::string refused[] = {
        "",
        "made by someone else",
        // a field missing, twice, unknown or empty
        "vellum_part=2/4 first_frame=23 frames=22 total=90 size=320x240 rate=15",
        "vellum_part=2/4 vellum_part=2/4 first_frame=23 frames=22 total=90 size=320x240 rate=15 "
        "range=0-6000",
        "vellum_part=2/4 first_frame=23 frames=22 total=90 size=320x240 rate=15 range=0-6000 x=1",
        "vellum_part=2/4 first_frame= frames=22 total=90 size=320x240 rate=15 range=0-6000",
        // not numbers, or numbers out of range
        "vellum_part=2/4 first_frame=23 frames=22 total=90 size=320by240 rate=15 range=0-6000",
        "vellum_part=2/4 first_frame=-23 frames=22 total=90 size=320x240 rate=15 range=0-6000",
        "vellum_part=2/4 first_frame=23 frames=22 total=90 size=0x240 rate=15 range=0-6000",
        "vellum_part=5/4 first_frame=23 frames=22 total=90 size=320x240 rate=15 range=0-6000",
        "vellum_part=2/4 first_frame=23 frames=22 total=90 size=320x240 rate=0 range=0-6000",
        "vellum_part=2/4 first_frame=23 frames=22 total=90 size=320x240 rate=15 range=6000-0",
        "vellum_part=2/4 first_frame=99999999999 frames=22 total=90 size=320x240 rate=15 "
        "range=0-6000",
        // inconsistent: frames not those of part 2, a total the range does not have
        "vellum_part=2/4 first_frame=22 frames=23 total=90 size=320x240 rate=15 range=0-6000",
        "vellum_part=2/4 first_frame=23 frames=21 total=90 size=320x240 rate=15 range=0-6000",
        "vellum_part=2/4 first_frame=23 frames=22 total=90 size=320x240 rate=15 range=0-6100",
    };
    for (const std::string& bad : refused) {
        error.clear();
        // The same `read` tag is reused for every bad text; only the return value and the error
        // are checked.
        EXPECT_FALSE(ParsePartTag(bad, &read, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// At a range that is not a whole number of frame periods the single make's
// frame numbers skip one now and then; a part numbered from its own first
// frame skips elsewhere, and the join gives each frame the single make's
// number.
TEST(PartTag, FrameNumbersFollowTheSingleMakeAcrossAnUnevenRange) {
    // Only the rate, the range and the total are set, which is all MakeFrameNumbers needs in these
    // calls.
    PartTag whole;
    whole.rate = 15;
    whole.from_ms = 0;
    whole.to_ms = 10050; // 150.75 periods: 150 frames 67 ms apart
    whole.total = 150;
    // The second argument is the frame the numbers are counted from, and the last two are the
    // first frame and the count. Here all 150 frames are counted from frame 0, as the single make
    // counts them.
    const std::vector<std::int64_t> numbers = MakeFrameNumbers(whole, 0, 0, 150);
    ASSERT_EQ(numbers.size(), 150u);
    EXPECT_EQ(numbers.front(), 0);
    // With 150 frames but a last number above 149, at least one number was skipped on the way.
    EXPECT_GT(numbers.back(), 149); // a number was skipped
    // The numbers rise strictly, so no two frames share a time.
    for (std::size_t i = 1; i < numbers.size(); ++i)
        EXPECT_GT(numbers[i], numbers[i - 1]);
    // A slice is the same numbers, whatever came before.
    const std::vector<std::int64_t> slice = MakeFrameNumbers(whole, 0, 120, 30);
    // Asking for frames 120 to 149 alone gives exactly the tail of the full list, so a part's
    // numbers do not depend on the parts before it.
    EXPECT_EQ(slice, std::vector<std::int64_t>(numbers.begin() + 120, numbers.end()));
    // Counted from the part's first frame the numbers differ by more than a
    // shift somewhere, which is why the join maps them one by one.
    const std::vector<std::int64_t> own = MakeFrameNumbers(whole, 75, 75, 75);
    // This checks whether the part's own numbers are just the single make's numbers moved by a
    // fixed offset.
    bool shifted = true;
    for (std::size_t j = 0; j < own.size(); ++j)
        shifted = shifted && own[j] + numbers[75] == numbers[75 + j];
    // They are not, because the skips fall at different frames, so adding a start offset at the
    // join would give wrong times.
    EXPECT_FALSE(shifted);
}

// --- Against the program -------------------------------------------------------

// The bundled demo project (the one the build copies beside the program):
// 6 s at 15 fps, with sound.
std::string DemoProject() {
    // The path is relative to the fixtures folder that the build passes in as VELLUM_FIXTURES.
    return std::string(VELLUM_FIXTURES) + "/../../data/samps/demo.vpr";
}

// A packet as the test compares them.
struct Packet {
    AVMediaType kind;
    // Times in seconds come from the stream's time base; a missing time is stored as -1e9 so it
    // never equals a real one.
    double pts; // seconds
    double dts;
    // The payload is copied into a string, so it outlives the unref of the packet and compares
    // byte for byte.
    std::string data;
    bool key;
};

struct Packets {
    std::vector<Packet> video;
    std::vector<Packet> audio;
    // This is the sum of the audio packet durations, converted into samples at the stream's sample
    // rate.
    std::int64_t audio_samples = 0; // by the packets' durations
    // The container's metadata, such as the "comment" that carries a part tag.
    std::map<std::string, std::string> tags;
};

// This returns empty packets when the file cannot be opened. Only video and audio packets are
// kept, each in the order read from the file.
Packets ReadPackets(const std::string& path) {
    Packets out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return out;
    // This fills in each stream's codec parameters before the sample rate and media type are read
    // from them.
    avformat_find_stream_info(format, nullptr);
    const AVDictionaryEntry* tag = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so the loop walks all the
    // metadata.
    while ((tag = av_dict_get(format->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        out.tags[tag->key] = tag->value;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        const AVStream* s = format->streams[packet->stream_index];
        const double base = av_q2d(s->time_base);
        Packet p{s->codecpar->codec_type,
                 packet->pts == AV_NOPTS_VALUE ? -1e9 : static_cast<double>(packet->pts) * base,
                 packet->dts == AV_NOPTS_VALUE ? -1e9 : static_cast<double>(packet->dts) * base,
                 std::string(reinterpret_cast<const char*>(packet->data),
                             static_cast<std::size_t>(packet->size)),
                 (packet->flags & AV_PKT_FLAG_KEY) != 0};
        if (p.kind == AVMEDIA_TYPE_VIDEO) {
            out.video.push_back(std::move(p));
        } else if (p.kind == AVMEDIA_TYPE_AUDIO) {
            // The packet's duration in stream time-base units is rescaled to units of 1 /
            // sample_rate, that is, to samples.
            out.audio_samples +=
                av_rescale_q(packet->duration, s->time_base, AVRational{1, s->codecpar->sample_rate});
            out.audio.push_back(std::move(p));
        }
        // The packet is released before it is reused for the next read.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return out;
}

// The 16-bit samples of a file's sound stream.
std::vector<std::int16_t> SoundSamples(const std::string& path) {
    std::vector<std::int16_t> samples;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return samples;
    avformat_find_stream_info(format, nullptr);
    // If there is no audio stream the index is negative, the loop does not run, and the result is
    // empty.
    const int sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (sound >= 0 && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == sound) {
            const auto* data = reinterpret_cast<const std::int16_t*>(packet->data);
            // The packet bytes are taken as 16-bit samples in host byte order, half as many as
            // there are bytes.
            samples.insert(samples.end(), data, data + packet->size / 2);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return samples;
}

// The presentation times are sorted so that two files whose packets are stored in different
// orders, but show the same times, compare equal.
std::vector<double> SortedPts(const std::vector<Packet>& packets) {
    std::vector<double> pts;
    for (const Packet& p : packets)
        pts.push_back(p.pts);
    std::sort(pts.begin(), pts.end());
    return pts;
}

// Each test gets its own scratch folder, which holds the parts, the sound and the outputs.
class SplitMake : public ::testing::Test {
protected:
    // Makes parts 1..n (those in `only` when given) of `project` into
    // part-K.EXT, and the sound; the options go to every make.
    void MakeParts(const std::string& project, int n, const std::string& ext,
                   const std::string& options = "") {
        // Every part is its own program run with --segment K/N and the same options, so all parts
        // cover the same range.
        for (int k = 1; k <= n; ++k) {
            const ProgramRun run =
                RunProgram("--make " + project + " -o " + Part(k, ext) + " --segment " +
                           std::to_string(k) + "/" + std::to_string(n) + options);
            ASSERT_EQ(run.exit_code, 0) << run.output;
        }
        // The sound is made once, for the whole range, apart from the parts.
        const ProgramRun run =
            RunProgram("--make " + project + " -o " + sound_ + " --audio-only" + options);
        ASSERT_EQ(run.exit_code, 0) << run.output;
    }
    std::string Part(int k, const std::string& ext) const {
        return folder_ / ("part-" + std::to_string(k) + ext);
    }
    std::string Parts(int n, const std::string& ext) const {
        std::string list;
        // In reverse: the join puts them in order itself.
        for (int k = n; k >= 1; --k)
            list += Part(k, ext) + " ";
        return list;
    }
    ScratchFolder folder_;
    // This is declared after `folder_`, so the folder already exists when this path is built from
    // it.
    std::string sound_ = folder_ / "sound.wav";
};

TEST_F(SplitMake, FourAviPartsJoinIntoTheSingleMakePacketForPacket) {
    const std::string single = folder_ / "single.avi";
    ProgramRun run = RunProgram("--make " + DemoProject() + " -o " + single);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The parts and the sound are made from the same project that the single make used.
    MakeParts(DemoProject(), 4, ".avi");

    // Each part: pictures only, a key frame first, its tag.
    for (int k = 1; k <= 4; ++k) {
        const Packets part = ReadPackets(Part(k, ".avi"));
        ASSERT_FALSE(part.video.empty());
        // A part must start on a key frame to be decodable on its own once it is joined.
        EXPECT_TRUE(part.video.front().key);
        EXPECT_TRUE(part.audio.empty());
        // rfind with position 0 tests for a prefix; a file with no comment yields npos and fails
        // the check.
        EXPECT_EQ(part.tags.count("comment") ? part.tags.at("comment").rfind("vellum_part=", 0)
                                             : std::string::npos,
                  0u);
    }
    // The sound alone is the single make's sound.
    const std::vector<std::int16_t> made_sound = SoundSamples(sound_);
    const std::vector<std::int16_t> single_sound = SoundSamples(single);
    ASSERT_FALSE(made_sound.empty());
    // The separate sound make gives the same samples as the single make's sound track.
    EXPECT_EQ(made_sound, single_sound);

    const std::string joined = folder_ / "joined.avi";
    // The parts are listed in reverse, and the join must put them back in order.
    run = RunProgram("--join " + Parts(4, ".avi") + "--audio " + sound_ + " -o " + joined);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const Packets a = ReadPackets(single);
    const Packets b = ReadPackets(joined);
    // 90 is 6 s at 15 fps.
    ASSERT_EQ(a.video.size(), 90u);
    ASSERT_EQ(b.video.size(), a.video.size());
    for (std::size_t i = 0; i < a.video.size(); ++i) {
        EXPECT_EQ(b.video[i].pts, a.video[i].pts) << "frame " << i;
        // Each joined picture must be byte for byte the picture of the single make, not just the
        // same frame time.
        EXPECT_TRUE(b.video[i].data == a.video[i].data) << "frame " << i;
    }
    EXPECT_EQ(SoundSamples(joined), single_sound);
    // The joined file carries the single make's title but not the part tag.
    EXPECT_EQ(b.tags.count("comment"), 0u); // the part tag stays with the parts
    EXPECT_EQ(b.tags.count("title") ? b.tags.at("title") : "",
              a.tags.count("title") ? a.tags.at("title") : "");
}

TEST_F(SplitMake, Mp4PartsJoinWithTheSingleMakesFramesTimesAndSoundLength) {
    const std::string single = folder_ / "single.mp4";
    ProgramRun run = RunProgram("--make " + DemoProject() + " -o " + single);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    MakeParts(DemoProject(), 4, ".mp4");
    const std::string joined = folder_ / "joined.mp4";
    run = RunProgram("--join " + Parts(4, ".mp4") + "--audio " + sound_ + " -o " + joined);
    ASSERT_EQ(run.exit_code, 0) << run.output;

    const Packets a = ReadPackets(single);
    const Packets b = ReadPackets(joined);
    ASSERT_EQ(a.video.size(), 90u);
    EXPECT_EQ(b.video.size(), a.video.size());
    // The times are compared sorted because mp4 may store pictures out of display order. The
    // decode times, however, must rise strictly in the stored order.
    EXPECT_EQ(SortedPts(b.video), SortedPts(a.video));
    for (std::size_t i = 1; i < b.video.size(); ++i)
        EXPECT_GT(b.video[i].dts, b.video[i - 1].dts) << "packet " << i;
    ASSERT_FALSE(a.audio.empty());
    EXPECT_EQ(b.audio.size(), a.audio.size());
    // The joined sound has as many packets and as many samples as the single make's.
    EXPECT_EQ(b.audio_samples, a.audio_samples);
    EXPECT_EQ(SortedPts(b.audio), SortedPts(a.audio));
    const test::ProbedFile probed_a = test::ProbeMedia(single);
    const test::ProbedFile probed_b = test::ProbeMedia(joined);
    // The probed durations must be equal exactly, not merely close.
    EXPECT_DOUBLE_EQ(probed_b.duration_seconds, probed_a.duration_seconds);
}

// A range of 2.05 s at 15 fps is not a whole number of frame periods, so the
// single make's frame numbers skip; and with more parts than frames
// (0.2 s: three frames into five parts) some parts hold none.
TEST_F(SplitMake, UnevenRangesAndEmptyPartsJoinAsTheSingleMake) {
    struct Case {
        const char* range;
        int parts;
    };
    // The first range, 0.5 to 5.55 s, spans 75.75 frame periods at 15 fps. The second, 0.2 s, is 3
    // frames over 5 parts, so two of the parts are empty.
    for (const Case& c : {Case{" --from 0.5 --to 5.55", 3}, Case{" --from 1 --to 1.2", 5}}) {
        SCOPED_TRACE(c.range);
        // The same file names are reused for both cases.
        const std::string single = folder_ / "single.avi";
        ProgramRun run = RunProgram("--make " + DemoProject() + " -o " + single + c.range);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        // The range goes to every part and to the sound, as it went to the single make.
        MakeParts(DemoProject(), c.parts, ".avi", c.range);
        const std::string joined = folder_ / "joined.avi";
        run = RunProgram("--join " + Parts(c.parts, ".avi") + "--audio " + sound_ + " -o " +
                         joined);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const Packets a = ReadPackets(single);
        const Packets b = ReadPackets(joined);
        ASSERT_EQ(b.video.size(), a.video.size());
        for (std::size_t i = 0; i < a.video.size(); ++i) {
            EXPECT_EQ(b.video[i].pts, a.video[i].pts) << "frame " << i;
            EXPECT_TRUE(b.video[i].data == a.video[i].data) << "frame " << i;
        }
        EXPECT_EQ(SoundSamples(joined), SoundSamples(single));
    }
}

// 640 x 480 at 15 fps, 6 s, a gradient: not the demo, for a part that does
// not belong.
void SaveOtherProject(const std::string& path) {
    Clip root(nullptr, nullptr, nullptr);
    // The video format of the root is set, and the test stops here if that fails.
    ASSERT_TRUE(SetVideoFormat(root, 85));
    root.SetRange(0, 6000);
    Clip* gradient = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*gradient, kClipTypeGradient));
    gradient->SetRange(0, 6000);
    // The gradient is placed on track 1 and covers the whole 6000 ms range, the same length as the
    // demo.
    gradient->header().track = 1;
    ASSERT_TRUE(test::SaveToFile(root, path));
}

// A file that cannot be opened gives an empty string.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(SplitMake, PartsThatDoNotMakeOneWholeAreRefusedAndNothingIsWritten) {
    MakeParts(DemoProject(), 4, ".avi");
    const std::string p1 = Part(1, ".avi");
    const std::string p2 = Part(2, ".avi");
    const std::string p3 = Part(3, ".avi");
    const std::string p4 = Part(4, ".avi");
    // A part cut short, as a copy that stopped half way leaves it.
    const std::string cut = folder_ / "cut.avi";
    const std::string bytes = FileBytes(p3);
    // This keeps the first two thirds of part 3's bytes.
    testing_support::WriteText(cut, bytes.substr(0, bytes.size() * 2 / 3));
    const std::string garbage = folder_ / "garbage.avi";
    // 5000 bytes of 'x', which is not a media file at all.
    testing_support::WriteText(garbage, std::string(5000, 'x'));
    // A part of another project, of another size; one of another range.
    const std::string other = folder_ / "other.vpr";
    SaveOtherProject(other);
    const std::string foreign = folder_ / "foreign.avi";
    // This is a true part 3 of 4, but of the 640 x 480 project, so its size does not match the
    // demo's parts.
    ProgramRun run = RunProgram("--make " + other + " -o " + foreign + " --segment 3/4");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string shorter = folder_ / "shorter.avi";
    // A part 3 of 4 of the demo, but over 0 to 5 s, so its range differs from the other parts.
    run = RunProgram("--make " + DemoProject() + " -o " + shorter +
                     " --segment 3/4 --from 0 --to 5");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string short_sound = folder_ / "short.wav";
    run = RunProgram("--make " + DemoProject() + " -o " + short_sound +
                     " --audio-only --from 0 --to 5");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // A whole make is not a part.
    const std::string single = folder_ / "single.avi";
    // A whole make over 0 to 1 s carries no part tag.
    run = RunProgram("--make " + DemoProject() + " -o " + single + " --from 0 --to 1");
    ASSERT_EQ(run.exit_code, 0) << run.output;

    const std::string out = folder_ / "joined.avi";
    const std::string old_output = "an earlier file";
    // The output path is filled in first, so each refusal can be seen to leave it untouched.
    testing_support::WriteText(out, old_output);
    const std::string sound = " --audio " + sound_;
    const std::string to = " -o " + out;
    // Each case holds the arguments, the exit code and text the one-line message must contain.
    // Exit code 1 is used for parts or sound that do not fit together, and 2 for badly formed
    // command lines.
    const FailingCommand cases[] = {
        {"--join " + p1 + " " + p2 + " " + p4 + sound + to, 1, "part 3/4 is missing"},
        {"--join " + p1 + " " + p2 + " " + p3 + sound + to, 1, "part 4/4 is missing"},
        {"--join " + p1 + " " + p2 + " " + p2 + " " + p3 + " " + p4 + sound + to, 1,
         "part 2/4 is given twice"},
        {"--join " + p1 + " " + p2 + " " + cut + " " + p4 + sound + to, 1, "cut short"},
        {"--join " + p1 + " " + p2 + " " + garbage + " " + p4 + sound + to, 1, "garbage.avi"},
        {"--join " + p1 + " " + p2 + " " + foreign + " " + p4 + sound + to, 1,
         "pictures of another size"},
        {"--join " + p1 + " " + p2 + " " + shorter + " " + p4 + sound + to, 1, "another range"},
        {"--join " + single + sound + to, 1, "not a part of a make"},
        {"--join " + p1 + " " + p2 + " " + p3 + " " + p4 + " --audio " + short_sound + to, 1,
         "not this make's sound"},
        {"--join " + p1 + " " + p2 + " " + p3 + " " + p4 + " --audio " + p1 + to, 1,
         "holds no sound"},
        {"--join " + p1 + " " + p2 + " " + p3 + " " + p4 + " -o " + p1, 1, "is one of the parts"},
        {"--join " + p1 + " " + p2 + " " + p3 + " " + p4, 2, "-o OUT is missing"},
        {"--join -o " + out, 2, "needs the parts"},
        {"--join " + p1 + " --fast" + to, 2, "unexpected argument"},
        {"--make " + DemoProject() + to + " --segment 0/4", 2, "the part must be 1 to 4"},
        {"--make " + DemoProject() + to + " --segment 5/4", 2, "the part must be 1 to 4"},
        {"--make " + DemoProject() + to + " --segment garbage", 2, "takes K/N"},
        {"--make " + DemoProject() + to + " --segment 1/4 --audio-only", 2, "give one of them"},
    };
    for (const FailingCommand& c : cases) {
        testing_support::ExpectOneLineFailure(c);
        // Every refused command, whether join or make, leaves the earlier output exactly as it
        // was.
        EXPECT_EQ(FileBytes(out), old_output) << c.arguments;
    }
    // Nothing half written is left beside the output either.
    int files = 0;
    // This counts the folder entries whose names begin with ".joined", which is where a
    // half-written join would be left.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        files += entry.path().filename().string().rfind(".joined", 0) == 0;
    EXPECT_EQ(files, 0);
}

TEST(SplitMakeArguments, TheSwitchAndThePartGoAnywhereAfterTheProject) {
    MakeRequest request;
    std::string error;
    // The switches and their values may come in any order after the project.
    ASSERT_TRUE(ParseMakeArguments({"p.vpr", "--audio-only", "-o", "s.wav", "--from", "1", "--to",
                                    "2"},
                                   &request, &error))
        << error;
    EXPECT_TRUE(request.audio_only);
    EXPECT_EQ(request.output, "s.wav");
    EXPECT_EQ(request.from, "1");
    ASSERT_TRUE(ParseMakeArguments({"p.vpr", "-o", "s.wav", "--audio-only"}, &request, &error))
        << error;
    EXPECT_TRUE(request.audio_only);
    ASSERT_TRUE(
        ParseMakeArguments({"p.vpr", "--segment", "2/3", "-o", "x.avi"}, &request, &error))
        << error;
    EXPECT_EQ(request.segment, "2/3");
    EXPECT_FALSE(request.audio_only);
    // Giving --audio-only twice is refused, and the error says so.
    EXPECT_FALSE(ParseMakeArguments({"p.vpr", "-o", "s.wav", "--audio-only", "--audio-only"},
                                    &request, &error));
    EXPECT_NE(error.find("twice"), std::string::npos) << error;
    // --segment as the last argument has no value and is refused.
    EXPECT_FALSE(ParseMakeArguments({"p.vpr", "-o", "x.avi", "--segment"}, &request, &error));
    EXPECT_NE(error.find("needs a value"), std::string::npos) << error;
}

TEST(JoinArguments, PartsAndOptionsInAnyOrder) {
    JoinArguments request;
    std::string error;
    // Arguments that are not options are collected as parts, in the order given, even when options
    // come between them.
    ASSERT_TRUE(ParseJoinArguments({"a.mp4", "--audio", "s.wav", "b.mp4", "-o", "out.mp4", "c.mp4"},
                                   &request, &error))
        << error;
    EXPECT_EQ(request.parts, (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
    EXPECT_EQ(request.sound, "s.wav");
    EXPECT_EQ(request.output, "out.mp4");
    // A repeated -o is refused rather than one of the two values winning.
    EXPECT_FALSE(ParseJoinArguments({"a.mp4", "-o", "x.mp4", "-o", "y.mp4"}, &request, &error));
    EXPECT_NE(error.find("twice"), std::string::npos);
    // An -o with nothing after it is refused.
    EXPECT_FALSE(ParseJoinArguments({"a.mp4", "-o"}, &request, &error));
    EXPECT_NE(error.find("needs a value"), std::string::npos);
}

} // namespace
} // namespace vellum
