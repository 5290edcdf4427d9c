#include "compose/audio_envelope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "project/clip.h"
#include "project/clip_header.h"
#include "render/effect.h"
#include "render/effect_factory.h"
#include "compose/mixer.h"
#include "../project/sound_fixture.h"
#include "variables/variable.h"

namespace vellum {
namespace {

// Second 0 swings to +-16384, second 1 to +-8192, second 2 is silent.
int Swings(std::int64_t frame, int channel) {
    const int level = frame < 44100 ? 16384 : frame < 88200 ? 8192 : 0;
    return (frame + channel) % 2 == 0 ? level : -level;
}

class EnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.SetRange(0, 60000);
        clip_ = root_.AppendClip(std::make_unique<Clip>(nullptr));
        clip_->SetMedia(std::make_unique<test::SoundMedia>(3000));
        SetHeaderText(clip_->header().name, "swings");
        clip_->SetRange(1000, 3000);
        root_.set_current_clip(clip_);
        mixer_.SetSound(*clip_, sound_.MakeCache());
    }

    Clip root_{nullptr, nullptr, nullptr};
    Clip* clip_ = nullptr;
    test::TestSound sound_{test::MixFormat(), 3000, Swings};
    AudioMixer mixer_;
    Variable clipboard_{VariableDesc{"IDS_CLIPBOARD", 169, 0, 1, 0}};
};

TEST_F(EnvelopeTest, PeaksEveryFifteenMillisecondsStretchedOntoTheRange) {
    const std::pair<int, double> expected[] = {
        {1000, 1.0},            // second 0 at full swing: the loudest, the top
        {1000 + 15 * 65, 1.0},  // 975..990 ms
        {1000 + 15 * 66, 1.0},  // 990..1005 ms reaches into both seconds
        {1000 + 15 * 67, 0.5},  // second 1 at half
        {1000 + 15 * 133, 0.5}, // 1995..2010 ms
        {1000 + 15 * 134, 0.0}, // silence: the bottom
        {1000 + 15 * 199, 0.0}, // runs past the media: nothing read
    };
    ASSERT_TRUE(AudioEnvelope(*clip_, clipboard_, mixer_));
    ASSERT_EQ(clipboard_.key_count(), 200);
    EXPECT_EQ(clipboard_.keys().front().time, 1000);
    EXPECT_EQ(clipboard_.keys().back().time, 1000 + 15 * 199);
    for (const auto& [t, value] : expected) {
        ASSERT_TRUE(clipboard_.key_at(t)) << t;
        EXPECT_DOUBLE_EQ(clipboard_.value_at(t), value) << t;
    }
}

TEST_F(EnvelopeTest, TheClipIsHeardAsTheMixHearsIt) {
    // Pan hard right silences the left channel, which held the +16384 of
    // every even frame; the peaks stay, so the curve keeps its shape.
    std::unique_ptr<Effect> pan = create_audio_effect(142, clip_, nullptr, nullptr);
    ASSERT_TRUE(pan->variables().set_value(150, 0, 1.0));
    ASSERT_TRUE(clip_->AppendAudioEffect(std::move(pan)));
    ASSERT_TRUE(AudioEnvelope(*clip_, clipboard_, mixer_));
    EXPECT_DOUBLE_EQ(clipboard_.value_at(1000), 1.0);
    EXPECT_DOUBLE_EQ(clipboard_.value_at(1000 + 15 * 67), 0.5);

    // Muted, it is silent throughout: every key frame at the minimum.
    clip_->header().audio_mute = 1;
    ASSERT_TRUE(AudioEnvelope(*clip_, clipboard_, mixer_));
    ASSERT_EQ(clipboard_.key_count(), 200);
    for (const KeyFrame& key : clipboard_.keys())
        ASSERT_EQ(key.value, 0.0) << key.time;
}

TEST_F(EnvelopeTest, TheClipGoesBackToItsTime) {
    root_.SetTime(1500);
    ASSERT_EQ(clip_->time(), 500);
    ASSERT_TRUE(AudioEnvelope(*clip_, clipboard_, mixer_));
    EXPECT_EQ(clip_->time(), 500);
}

TEST_F(EnvelopeTest, TheCommandTakesTheCurrentClipWhenItHasSound) {
    // The clip's media has no reader behind it here: silence, but an
    // envelope all the same.
    EXPECT_EQ(GetAudioEnvelope(root_, clipboard_), kResultHandled);
    EXPECT_EQ(clipboard_.key_count(), 200);

    Clip* quiet = test::AddArrangement(root_, 0, 1000);
    root_.set_current_clip(quiet);
    EXPECT_EQ(GetAudioEnvelope(root_, clipboard_), 0);
    EXPECT_EQ(clipboard_.key_count(), 200); // untouched
    root_.set_current_clip(nullptr);
    EXPECT_EQ(GetAudioEnvelope(root_, clipboard_), 0);
}

} // namespace
} // namespace vellum
