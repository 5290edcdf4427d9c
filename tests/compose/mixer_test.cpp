/*
 * Tests for AudioMixer. Each test builds clips under a root arrangement, and AddSound hands every
 * clip a cache over a generated TestSound through SetSound. Mix then moves the root to a time and
 * has MixArrangement fill an interleaved stereo 16-bit buffer at the mix format, which is 44100
 * frames a second by the numbers below. The checks cover reading and converting media, the media's
 * edges, summing with clamping, mutes, solo and nested arrangements, and audio effect chains. The
 * parameterised suites derive from MixerTest so they share its root, sounds and mixer.
 */
#include "compose/mixer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "project/clip.h"
#include "project/clip_header.h"
#include "project/open_media.h"
#include "../project/project_fakes.h"
#include "render/audio_mix.h"
#include "render/effect.h"
#include "render/effect_factory.h"
#include "../project/sound_fixture.h"

namespace vellum {
namespace {

using test::SampleFunction;
using test::TestSound;

// Effect types passed to create_audio_effect (kVolumePan, kCompressor) and variable ids passed to
// Set (kVolume, kLowBand, kEffectEnable).
constexpr int kVolumePan = 142;
constexpr int kCompressor = 514;
constexpr int kVolume = 123;
constexpr int kLowBand = 518;
constexpr int kEffectEnable = 519;

// A sample function that gives the same value on every frame and channel, so a mix of such clips
// is easy to predict.
SampleFunction Constant(int value) {
    return [value](std::int64_t, int) { return value; };
}

// Left counts frames up to 30000 and starts again; right is its negative.
int Ramp(std::int64_t frame, int channel) {
    const int v = static_cast<int>(frame % 30000);
    return channel == 0 ? v : -v;
}

// Expected 16-bit value of an unsigned 8-bit sample centred on 128, for example 200 gives 72 x 255
// = 18360.
int EightBit(int s) {
    return (s - 128) * 255;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { root_.SetRange(0, 60000); }

    // The sound is kept in sounds_ so it outlives the cache handed to the mixer. Each clip is
    // named "sound" plus its count, which is where "sound1" in the progress test comes from.
    Clip* AddSound(Clip& arrangement, const SampleFunction& sample, int start = 0,
                   int length = 10000, const WaveFormat& format = test::MixFormat(),
                   int duration = 10000) {
        sounds_.push_back(std::make_unique<TestSound>(format, duration, sample));
        Clip* clip = arrangement.AppendClip(std::make_unique<Clip>(nullptr));
        clip->SetMedia(std::make_unique<test::SoundMedia>(duration));
        SetHeaderText(clip->header().name, "sound" + std::to_string(sounds_.size()));
        clip->SetRange(start, length);
        mixer_.SetSound(*clip, sounds_.back()->MakeCache());
        return clip;
    }

    // EXPECT rather than ASSERT, so a value can still be returned from this helper.
    Effect* AddEffect(Clip& clip, int type) {
        std::unique_ptr<Effect> effect = create_audio_effect(type, &clip, nullptr, nullptr);
        Effect* raw = effect.get();
        EXPECT_TRUE(clip.AppendAudioEffect(std::move(effect)));
        return raw;
    }

    static void Set(Effect& effect, int id, double v) {
        ASSERT_TRUE(effect.variables().set_value(id, 0, v)) << id;
    }

    // The arrangement at `time` (the root moved there first, as the make
    // does), interleaved; the buffer starts poisoned.
    std::vector<std::int16_t> Mix(int time, int duration = 66) {
        // The root is moved before mixing. MixArrangement is also required to return exactly
        // MixFramesFor(duration) frames, for example 2910 for 66 ms, which is 66 x 44.1 rounded
        // down.
        root_.SetTime(time);
        std::vector<std::int16_t> out(2 * static_cast<std::size_t>(MixFramesFor(duration)),
                                      0x5A5A);
        EXPECT_EQ(mixer_.MixArrangement(root_, time, duration, out.data()),
                  MixFramesFor(duration));
        return out;
    }

    // Interleaved left/right pairs, the layout Mix returns, so whole buffers can be compared with
    // one EXPECT_EQ.
    static std::vector<std::int16_t> Uniform(int frames, int left, int right) {
        std::vector<std::int16_t> samples;
        for (int i = 0; i < frames; ++i) {
            samples.push_back(static_cast<std::int16_t>(left));
            samples.push_back(static_cast<std::int16_t>(right));
        }
        return samples;
    }

    Clip root_{nullptr, nullptr, nullptr};
    // Before the mixer: its caches read these sounds until it goes.
    std::vector<std::unique_ptr<TestSound>> sounds_;
    AudioMixer mixer_;
};

// --- Reading and converting ---------------------------------------------------------

TEST_F(MixerTest, MixFormatSoundPassesThroughFromTheClipsOwnTime) {
    // first_frame is the clip's own time times 44.1. In the third case the clip's time is 2100 -
    // 2000 = 100, and with the 1250 offset that gives 1350 x 44.1 = 59535.
    struct Case {
        const char* name;
        int start, offset, time;
        std::int64_t first_frame; // media frame of output frame 0
    };
    const Case cases[] = {
        {"at a whole second", 0, 0, 1000, 44100},
        {"across a block boundary", 0, 0, 990, 43659},
        {"placed late, with an offset into the media", 2000, 1250, 2100, 59535},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty root, so earlier clips do not add into the mix.
        root_.DestroyClips();
        Clip* clip = AddSound(root_, Ramp);
        clip->RestoreOffset(c.offset);
        clip->SetRange(c.start, 10000);
        const std::vector<std::int16_t> out = Mix(c.time);
        for (int i = 0; i < MixFramesFor(66); ++i) {
            ASSERT_EQ(out[2 * i], Ramp(c.first_frame + i, 0)) << c.name << " frame " << i;
            ASSERT_EQ(out[2 * i + 1], Ramp(c.first_frame + i, 1)) << c.name << " frame " << i;
        }
    }
}

// The 22050 Hz mono source is read at half speed: output frame i takes source frame 22050 + i / 2,
// and that value goes to both channels.
TEST_F(MixerTest, MonoHalfRateEightBitSoundGivesEachSampleTwiceOnBothChannels) {
    const auto sample = [](std::int64_t frame, int) { return static_cast<int>(frame % 251); };
    AddSound(root_, sample, 0, 10000, PcmFormat(22050, 1, 8));
    const std::vector<std::int16_t> out = Mix(1000, 100);
    ASSERT_EQ(out.size(), 2u * 4410);
    for (int i = 0; i < 4410; ++i) {
        const int expected = EightBit(sample(22050 + i / 2, 0));
        ASSERT_EQ(out[2 * i], expected) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], expected) << "frame " << i;
    }
}

TEST_F(MixerTest, StretchesOutsideTheMediaAreSilent) {
    // The media lasts 3000 ms but the clip is 5000 ms long, so stretches at 3000 and 3500 fall
    // past the media and must mix to zero rather than to the poison value.
    AddSound(root_, Constant(1000), 0, 5000, test::MixFormat(), 3000);
    EXPECT_EQ(Mix(1000), Uniform(2910, 1000, 1000));
    for (int time : {3000, 3500})
        EXPECT_EQ(Mix(time), Uniform(2910, 0, 0)) << time;
}

// The end of a stretch is exclusive: one that ends with the media is heard to
// its last sample, and one that runs past it is heard up to the media's end
// and silent after, in the media's own format as in the mix format.
TEST_F(MixerTest, StretchesAtTheEndOfTheMediaAreHeardToItsEnd) {
    // Each media file lasts 1000 ms. For the third case, 950 + 66 runs 16 ms past the end, so only
    // 50 ms x 44.1 = 2205 frames carry sound.
    const struct {
        const char* name;
        WaveFormat format;
        int time, duration;
        int heard; // output frames with sound, then silence
    } cases[] = {
        {"ends with the media", test::MixFormat(), 934, 66, 2910},
        {"ends with the media, eight-bit mono", PcmFormat(22050, 1, 8), 900, 100, 4410},
        {"runs past the media", test::MixFormat(), 950, 66, 2205},
        // 1103 source frames of sound, 1102 of silence, each given twice.
        {"runs past the media, eight-bit mono", PcmFormat(22050, 1, 8), 950, 100, 2206},
    };
    for (const auto& c : cases) {
        root_.DestroyClips();
        // Eight-bit media stores 200 and is heard as EightBit(200). Sixteen-bit media is heard as
        // stored.
        const int value = c.format.bits_per_sample == 8 ? 200 : 1000;
        const int heard_value = c.format.bits_per_sample == 8 ? EightBit(200) : 1000;
        AddSound(root_, Constant(value), 0, 2000, c.format, 1000);
        const std::vector<std::int16_t> out = Mix(c.time, c.duration);
        const int frames = MixFramesFor(c.duration);
        std::vector<std::int16_t> expected = Uniform(c.heard, heard_value, heard_value);
        const std::vector<std::int16_t> silence = Uniform(frames - c.heard, 0, 0);
        expected.insert(expected.end(), silence.begin(), silence.end());
        EXPECT_EQ(out, expected) << c.name;
    }
}

// The second clip shows that the unreadable clip adds nothing while the rest of the mix still
// plays.
TEST_F(MixerTest, SoundThatIsNotPcmOfEightOrSixteenBitsIsSilent) {
    WaveFormat odd = PcmFormat(44100, 2, 16);
    odd.format_tag = 3; // floating point
    AddSound(root_, Constant(1000), 0, 10000, odd);
    AddSound(root_, Constant(7));
    EXPECT_EQ(Mix(0), Uniform(2910, 7, 7));
}

TEST_F(MixerTest, MixingAtAnotherTimeLeavesTheClipsWhereTheyWere) {
    // The clip starts at 500, so with the root at 0 its time is -500. Mixing at 1500 reads its
    // time 1000, which is media frame 44100.
    Clip* clip = AddSound(root_, Ramp, 500);
    root_.SetTime(0);
    std::vector<std::int16_t> out(2 * 2910);
    ASSERT_EQ(mixer_.MixArrangement(root_, 1500, 66, out.data()), 2910);
    EXPECT_EQ(out[0], Ramp(44100, 0));
    EXPECT_EQ(out[2 * 2909 + 1], Ramp(44100 + 2909, 1));
    // The clip's time has to stay where SetTime put it after a mix at another time.
    EXPECT_EQ(clip->time(), -500);
}

// The program's own readers: a WAVE file on disk opened as a clip.
TEST_F(MixerTest, ClipsOpenedFromWaveFilesAreHeard) {
    test::ScratchFolder folder("mixer");
    const std::string path = folder.path() + "/tone.wav";
    {
        constexpr std::uint32_t kRate = 8000;
        constexpr std::uint32_t kFrames = 2 * kRate;
        const auto u32 = [](std::ofstream& f, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                f.put(static_cast<char>(v >> (8 * i)));
        };
        const auto u16 = [](std::ofstream& f, std::uint16_t v) {
            f.put(static_cast<char>(v));
            f.put(static_cast<char>(v >> 8));
        };
        std::ofstream f(path, std::ios::binary);
        f << "RIFF";
        u32(f, 36 + 2 * kFrames);
        f << "WAVEfmt ";
        u32(f, 16);
        u16(f, 1);
        u16(f, 1);
        u32(f, kRate);
        u32(f, 2 * kRate);
        u16(f, 2);
        u16(f, 16);
        f << "data";
        u32(f, 2 * kFrames);
        // Sample i holds (i * 3) % 20000, so any source frame can be recomputed in the check.
        for (std::uint32_t i = 0; i < kFrames; ++i)
            u16(f, static_cast<std::uint16_t>((i * 3) % 20000));
    }
    Clip* clip = root_.AppendClip(std::make_unique<Clip>(nullptr));
    // Unlike AddSound clips, this clip gets no cache through SetSound. It is opened from disk, and
    // Prepare is called with the 100 ms stretch length before mixing.
    ASSERT_TRUE(OpenMedia(*clip, path));
    ASSERT_TRUE(clip->has_audio());
    clip->SetRange(0, 2000);
    mixer_.Prepare(root_, 100);

    const std::vector<std::int16_t> out = Mix(1000, 100);
    ASSERT_EQ(out.size(), 2u * 4410);
    for (int i = 0; i < 4410; ++i) {
        // 100 ms is 800 source frames spread over 4410 output frames, so output frame i repeats
        // source frame 8000 + i * 800 / 4410, rounded down.
        const int source = 8000 + i * 800 / 4410;
        ASSERT_EQ(out[2 * i], (source * 3) % 20000) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], (source * 3) % 20000) << "frame " << i;
    }
}

// --- Adding, mutes and the solo clip ----------------------------------------------------

struct SumCase {
    int a, b, expected;
};

void PrintTo(const SumCase& c, std::ostream* os) {
    *os << c.a << " + " << c.b << " gives " << c.expected;
}

class MixerSumTest : public MixerTest, public ::testing::WithParamInterface<SumCase> {};

// Two constant clips add sample by sample, and the sum is held at the 16-bit limits. For example,
// 30000 + 30000 gives 32767 rather than wrapping.
TEST_P(MixerSumTest, TwoClipsAddAndHoldAtTheLimits) {
    AddSound(root_, Constant(GetParam().a));
    AddSound(root_, Constant(GetParam().b));
    const int e = GetParam().expected;
    EXPECT_EQ(Mix(0), Uniform(2910, e, e));
}

INSTANTIATE_TEST_SUITE_P(Sums, MixerSumTest,
                         ::testing::Values(SumCase{1000, 234, 1234}, SumCase{30000, 30000, 32767},
                                           SumCase{-30000, -30000, -32768},
                                           SumCase{32767, 1, 32767},
                                           SumCase{20000, -25000, -5000}));

// Clip A (1000) always sounds; clip B (100), or C (10) beside it, sounds or
// not as the case arranges.
struct PlacementCase {
    // arrange adds clips around A through add, which builds a constant clip of the given value
    // starting at the given time in an arrangement. expected is the constant sum heard at 1000.
    const char* name;
    int expected;
    void (*arrange)(MixerTest& test, Clip& root, Clip& a,
                    const std::function<Clip*(Clip&, int value, int start)>& add);
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class MixerPlacementTest : public MixerTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(MixerPlacementTest, MutesActivityAndSoloDecideWhatIsHeard) {
    Clip* a = AddSound(root_, Constant(1000));
    const auto add = [this](Clip& arrangement, int value, int start) {
        return AddSound(arrangement, Constant(value), start);
    };
    // The arrangement is built before Mix, so its mutes and solo choice are in place when the mix
    // reads them.
    GetParam().arrange(*this, root_, *a, add);
    const int e = GetParam().expected;
    EXPECT_EQ(Mix(1000), Uniform(2910, e, e)) << GetParam().name;
}

using Add = std::function<Clip*(Clip&, int, int)>;

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerPlacementTest,
    ::testing::Values(
        PlacementCase{"B plain", 1100,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) { add(root, 100, 0); }},
        PlacementCase{"B muted", 1000,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) {
                          add(root, 100, 0)->header().audio_mute = 1;
                      }},
        PlacementCase{"B not yet started", 1000,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) { add(root, 100, 5000); }},
        PlacementCase{"B in a sub arrangement", 1100,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) {
                          // The sub arrangement starts at 500, so at 1000 it is 500 into its range
                          // and B, starting at its 0, sounds. The case with start 5000 is silent.
                          add(*test::AddArrangement(root, 500, 20000), 100, 0);
                      }},
        PlacementCase{"B in a muted sub arrangement", 1000,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) {
                          Clip* sub = test::AddArrangement(root, 0, 20000);
                          add(*sub, 100, 0);
                          sub->header().audio_mute = 1;
                      }},
        PlacementCase{"B muted in a sub arrangement", 1000,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) {
                          // A mute on the clip inside a sub arrangement silences just that clip,
                          // as it does at the root.
                          add(*test::AddArrangement(root, 0, 20000), 100, 0)->header().audio_mute =
                              1;
                      }},
        PlacementCase{"B in a sub arrangement not yet started", 1000,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) {
                          add(*test::AddArrangement(root, 5000, 20000), 100, 0);
                      }},
        PlacementCase{"B and C two levels down", 1110,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) {
                          Clip* sub = test::AddArrangement(root, 0, 20000);
                          add(*sub, 100, 0);
                          add(*test::AddArrangement(*sub, 0, 20000), 10, 0);
                      }},
        PlacementCase{"B solo", 100,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) {
                          Clip* b = add(root, 100, 0);
                          add(root, 10, 0);
                          // With B as the audio master, both A and C are silenced and only 100 is
                          // heard.
                          ASSERT_TRUE(root.SetAudioMaster(b));
                      }},
        PlacementCase{"A solo", 1000,
                      [](MixerTest&, Clip& root, Clip& a, const Add& add) {
                          add(root, 100, 0);
                          ASSERT_TRUE(root.SetAudioMaster(&a));
                      }},
        PlacementCase{"C solo in a sub arrangement", 1010,
                      [](MixerTest&, Clip& root, Clip&, const Add& add) {
                          Clip* sub = test::AddArrangement(root, 0, 20000);
                          add(*sub, 100, 0);
                          // The solo in the sub arrangement silences only its sibling B. A at the
                          // root is still heard, so 1000 + 10 = 1010.
                          Clip* c = add(*sub, 10, 0);
                          // Only the root offers the menu; the mix honours it anywhere.
                          ASSERT_TRUE(sub->SetAudioMaster(c));
                      }}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the case name becomes '_'.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// --- Audio effects -----------------------------------------------------------------------

TEST_F(MixerTest, EffectsRunInListOrderAndSwitchedOffOnesAreSkipped) {
    struct Case {
        const char* name;
        WaveFormat format;
        int sample; // raw source sample
        bool volume_first;
        bool volume_on;
        int expected;
    };
    const WaveFormat mix = test::MixFormat();
    const WaveFormat mono8 = PcmFormat(22050, 1, 8);
    // Each case builds the same two effects in one of two orders, with volume 0.5 and the
    // compressor's low band at 0.
    const Case cases[] = {
        // 12288: volume 0.5 gives 6144, which the compressor (low band 0)
        // silences; the other way round 8191, halved to 4095.
        {"volume, then compressor", mix, 12288, true, true, 0},
        {"compressor, then volume", mix, 12288, false, true, 4095},
        {"volume switched off", mix, 12288, true, false, 8191},
        // Converted first, so the chain starts in the other work buffer:
        // 224 is 24480, compressed to 24479 and halved to 12239.
        {"converted sound, compressor then volume", mono8, 224, false, true, 12239},
        {"converted sound, volume then compressor", mono8, 224, true, true, 8095},
    };
    for (const Case& c : cases) {
        root_.DestroyClips();
        Clip* clip = AddSound(root_, Constant(c.sample), 0, 10000, c.format);
        Effect* volume = nullptr;
        Effect* compressor = nullptr;
        // List order is the order of AppendAudioEffect, so the volume goes before or after the
        // compressor as the case asks.
        if (c.volume_first)
            volume = AddEffect(*clip, kVolumePan);
        compressor = AddEffect(*clip, kCompressor);
        if (!c.volume_first)
            volume = AddEffect(*clip, kVolumePan);
        Set(*volume, kVolume, 0.5);
        // kEffectEnable set to 0 switches the volume off; the compressor still runs.
        Set(*volume, kEffectEnable, c.volume_on ? 1 : 0);
        Set(*compressor, kLowBand, 0);
        EXPECT_EQ(Mix(0), Uniform(2910, c.expected, c.expected)) << c.name;
    }
}

// Reports no result and scribbles on its destination meanwhile.
class NoResultEffect final : public AudioEffect {
public:
    explicit NoResultEffect(Clip& clip) : AudioEffect(EffectContext{&clip}) {}
    using AudioEffect::apply;
    // byte_count counts bytes of 16-bit samples, so half of it is the number of samples written.
    bool apply(const std::int16_t*, std::int16_t* destination, int byte_count, int) override {
        std::fill(destination, destination + byte_count / 2, std::int16_t{-1});
        return false;
    }
};

// The NoResultEffects fill their destination with -1 yet return false, and the constant 3000 still
// comes out halved to 1500. A false result therefore has to leave the previous buffer in use, both
// before and after a working effect.
TEST_F(MixerTest, AnEffectWithoutResultLeavesTheSoundAsItWas) {
    Clip* clip = AddSound(root_, Constant(3000));
    ASSERT_TRUE(clip->AppendAudioEffect(std::make_unique<NoResultEffect>(*clip)));
    Set(*AddEffect(*clip, kVolumePan), kVolume, 0.5);
    ASSERT_TRUE(clip->AppendAudioEffect(std::make_unique<NoResultEffect>(*clip)));
    EXPECT_EQ(Mix(0), Uniform(2910, 1500, 1500));
}

TEST_F(MixerTest, EffectsReadTheirVariablesFromTheClipsTimeInTenMillisecondSteps) {
    // The clip starts at 500, so mixing at 700 gives it a time of 200.
    Clip* clip = AddSound(root_, Constant(6400), 500);
    Effect* volume = AddEffect(*clip, kVolumePan);
    // Volume t / 640 of the clip's own time: 6400 becomes 10 x t.
    Variable* v = volume->variables().find_by_id(kVolume);
    // Keys at 0 and 640 ramp the volume from 0 to 1, so at clip time 200 it is 200 / 640 and 6400
    // becomes 2000.
    v->set_key(0, 0.0);
    v->set_key(640, 1.0);
    const std::vector<std::int16_t> out = Mix(700); // the clip's time is 200
    // Frame 0 is read at 200. Each later step of 441 frames (10 ms) is read at the next 10 ms:
    // frames 1 to 441 at 210, frames 442 to 882 at 220, and frame 2909 at 270, giving 2700.
    const std::pair<int, int> expected[] = {
        {0, 2000}, {1, 2100}, {441, 2100}, {442, 2200}, {882, 2200}, {883, 2300}, {2909, 2700},
    };
    for (const auto& [frame, value] : expected) {
        EXPECT_EQ(out[2 * frame], value) << "frame " << frame;
        EXPECT_EQ(out[2 * frame + 1], value) << "frame " << frame;
    }
}

TEST_F(MixerTest, EachEffectShowsItsProgress) {
    Clip* clip = AddSound(root_, Constant(1));
    AddEffect(*clip, kVolumePan);
    AddEffect(*clip, kCompressor);
    std::vector<std::string> texts;
    // The callback's context is the texts vector. Each status line is copied out because the
    // string_view is not kept past the call.
    mixer_.set_status(
        [](void* context, std::string_view text) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(text);
        },
        &texts);
    Mix(0);
    // One status line per effect, in list order, built from "Processing: ", the effect's name and
    // the clip's name.
    EXPECT_EQ(texts, (std::vector<std::string>{"Processing: Volume/Pan sound1",
                                               "Processing: 4-Band Compressor / Expander sound1"}));
}

} // namespace
} // namespace vellum
