// Mixing stretch after stretch allocates nothing once the clips' sound caches
// hold their blocks: the make mixes every frame period of a long make, and
// an allocation there is a stall the output can hear.
//
// The program's single-object operator new (plain and nothrow) is replaced
// here by one that counts; it allocates with malloc and its deletes free, so
// nothing else in the suite changes. The array forms stay the library's and
// pair with its own deletes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "project/clip.h"
#include "project/clip_header.h"
#include "render/audio_mix.h"
#include "render/effect.h"
#include "render/effect_factory.h"
#include "compose/mixer.h"
#include "../project/sound_fixture.h"

namespace {
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace vellum {
namespace {

TEST(MixerAllocationTest, StretchAfterStretchAllocatesNothing) {
    Clip root(nullptr, nullptr, nullptr);
    root.SetRange(0, 10000);
    const auto sample = [](std::int64_t frame, int channel) {
        return static_cast<int>((frame * 7 + channel) % 20000);
    };
    test::TestSound stereo(test::MixFormat(), 4000, sample);
    test::TestSound mono8(PcmFormat(22050, 1, 8), 4000,
                          [](std::int64_t frame, int) { return static_cast<int>(frame % 256); });
    AudioMixer mixer;
    mixer.set_status([](void*, std::string_view) {}, nullptr);
    Clip* sub = root.AppendClip(std::make_unique<Clip>(nullptr));
    sub->set_arrangement(true);
    sub->SetRange(0, 10000);
    for (Clip* arrangement : {&root, sub}) {
        for (const test::TestSound* sound : {&stereo, &mono8}) {
            Clip* clip = arrangement->AppendClip(std::make_unique<Clip>(nullptr));
            clip->SetMedia(std::make_unique<test::SoundMedia>(4000));
            SetHeaderText(clip->header().name, "clip");
            clip->SetRange(0, 4000);
            for (int type : {142, 514}) {
                std::unique_ptr<Effect> effect = create_audio_effect(type, clip, nullptr, nullptr);
                ASSERT_TRUE(clip->AppendAudioEffect(std::move(effect)));
            }
            mixer.SetSound(*clip, sound->MakeCache());
        }
    }
    mixer.Prepare(root, 67);
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(MixFramesFor(67)));

    // A 15 fps make over 4 seconds; the first pass fills the caches.
    const auto pass = [&](bool move_root) {
        for (int i = 0; i < 60; ++i) {
            const int t0 = 4000 * i / 60;
            const int t1 = 4000 * (i + 1) / 60;
            if (move_root)
                root.SetTime(t0);
            mixer.MixArrangement(root, t0, t1 - t0, out.data());
        }
    };
    pass(true);
    long before = g_allocations.load();
    pass(false); // the mixer brings the clips to each stretch's time itself
    EXPECT_EQ(g_allocations.load() - before, 0);

    // The make's way: the workspace is moved first (which may allocate for
    // its own view), then mixed.
    long in_mix = 0;
    for (int i = 0; i < 60; ++i) {
        const int t0 = 4000 * i / 60;
        const int t1 = 4000 * (i + 1) / 60;
        root.SetTime(t0);
        before = g_allocations.load();
        mixer.MixArrangement(root, t0, t1 - t0, out.data());
        in_mix += g_allocations.load() - before;
    }
    EXPECT_EQ(in_mix, 0);
}

} // namespace
} // namespace vellum
