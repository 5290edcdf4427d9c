// The compositor at the large output sizes: the arrangement's pictures take
// the size of its format, full-frame clips map one to one, scaled clips and
// their effects land where their rectangles say, and text is drawn over the
// whole width.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "../platform/qt_test_application.h"
#include "../render/surface_fixture.h"
#include "compose/composite_cache.h"
#include "compose/compositor.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/open_media.h"
#include "render/effect.h"
#include "render/effect_factory.h"
#include "variables/registrations.h"

namespace vellum {
namespace {

using test::Picture;
using test::Read;

constexpr uint32_t kBlue = 0xFF0000FFu;

// Distinct opaque colours for every position of a 4K picture.
uint32_t Pattern(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x);
}
uint32_t Blue(int, int) {
    return kBlue;
}

class StillPicture : public ClipMedia {
public:
    StillPicture(int width, int height, uint32_t (*pixel)(int, int))
        : frame_(test::MakeSurface(width, height, pixel)) {}
    Kind kind() const override { return Kind::Avi; }
    bool has_audio() const override { return false; }
    Surface* frame_surface() override { return frame_.get(); }
    int duration_ms() const override { return 10000; }
    bool FrameAt(int) override { return true; }

private:
    std::unique_ptr<Surface> frame_;
};

Clip& AddPicture(Clip& root, int width, int height, uint32_t (*pixel)(int, int), int layer) {
    Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
    clip->SetMedia(std::make_unique<StillPicture>(width, height, pixel));
    RegisterMediaClipVariables(*clip, true);
    clip->header().track = layer;
    clip->SetRange(0, 10000);
    return *clip;
}

void AddEffect(Clip& clip, int type) {
    std::unique_ptr<VarItem> effect = CreateVideoEffect(type, clip);
    ASSERT_NE(effect, nullptr) << type;
    ASSERT_TRUE(clip.AppendVideoEffect(std::move(effect)));
}

struct Size {
    int id, width, height;
};

void PrintTo(const Size& size, std::ostream* out) {
    *out << size.width << " x " << size.height << " (id " << size.id << ")";
}

class LargeOutputCompose : public ::testing::TestWithParam<Size> {};

TEST_P(LargeOutputCompose, ClipsEffectsAndTextFillTheWholeFrame) {
    ASSERT_NE(EnsureTestApplication(), nullptr);
    const Size size = GetParam();
    Clip root(nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetVideoFormat(root, size.id));
    root.SetRange(0, 10000);

    // Deepest: a picture of exactly the output size, one to one.
    AddPicture(root, size.width, size.height, Pattern, 3);
    // A 4K picture in the bottom right quarter, through effects whose
    // scratch rows and tables must hold a whole row of it.
    Clip& quarter = AddPicture(root, 3840, 2160, Blue, 2);
    ASSERT_TRUE(SetDestinationRect(quarter, 0, {0.5, 0.5, 1, 1}));
    for (int type : {effect_type::kBlur, effect_type::kSquareRoot, effect_type::kLeftSideRight,
                     effect_type::kRotator, effect_type::kBubble})
        AddEffect(quarter, type);
    // Text on top, over the top half.
    Clip* text = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*text, kClipTypeText));
    ASSERT_TRUE(SetHeaderText(text->header().name, "Wide"));
    ASSERT_TRUE(SetDestinationRect(*text, 0, {0, 0, 1, 0.5}));
    text->header().track = 1;
    text->SetRange(0, 10000);

    CompositeCache cache;
    ASSERT_TRUE(CompositeArrangement(root, 1000, cache, CompositeOptions{}));
    Surface* output = cache.picture(root, kPictureOutput);
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(output->width(), size.width);
    ASSERT_EQ(output->height(), size.height);
    const Picture out = Read(*output);

    // The bottom left quarter shows only the deepest picture.
    int wrong = 0;
    for (int y = size.height / 2; y < size.height; y += 7)
        for (int x = 0; x < size.width / 2; x += 5)
            wrong += out.at(x, y) != Pattern(x, y);
    EXPECT_EQ(wrong, 0);
    // The middle of the bottom right quarter is the blue picture: a blur of
    // one colour and the geometric effects leave it blue.
    EXPECT_EQ(out.at(size.width * 3 / 4, size.height * 3 / 4), kBlue);
    // The text clip drew something in the top half, nothing in the bottom.
    int text_pixels = 0;
    for (int y = 0; y < size.height / 2; ++y)
        for (int x = 0; x < size.width; ++x)
            text_pixels += out.at(x, y) != Pattern(x, y);
    EXPECT_GT(text_pixels, 0);
}

INSTANTIATE_TEST_SUITE_P(HighDefinition, LargeOutputCompose,
                         ::testing::Values(Size{880, 1280, 720}, Size{881, 1920, 1080},
                                           Size{882, 3840, 2160}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
} // namespace vellum
