#include "compose/compositor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../platform/qt_test_application.h"
#include "../render/surface_fixture.h"
#include "project/clip.h"
#include "platform/surface.h"
#include "project/clip_header.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/open_media.h"
#include "render/effect_factory.h"
#include "render/pixel_ops.h"
#include "project/generator_item.h"
#include "variables/registrations.h"

namespace vellum {
namespace {

using test::Picture;
using test::Read;

constexpr int kWidth = 160; // video format 80
constexpr int kHeight = 120;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;

// A picture that holds one fixed frame and counts what it was asked to read.
class TestPicture : public ClipMedia {
public:
    TestPicture(int width, int height, uint32_t (*pixel)(int, int), int duration = 10000)
        : frame_(test::MakeSurface(width, height, pixel)), duration_(duration) {}
    Kind kind() const override { return Kind::Avi; }
    bool has_audio() const override { return false; }
    Surface* frame_surface() override { return frame_.get(); }
    int duration_ms() const override { return duration_; }
    bool FrameAt(int ms) override {
        reads.push_back(ms);
        return true;
    }
    std::vector<int> reads;

private:
    std::unique_ptr<Surface> frame_;
    int duration_;
};

uint32_t RedPixel(int, int) {
    return kRed;
}
uint32_t BluePixel(int, int) {
    return kBlue;
}
uint32_t HalfRed(int, int) {
    return 0x80FF0000u;
}
// Distinct opaque colours by position.
uint32_t Pattern(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
}

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SetVideoFormat(root_, 80));
        root_.SetRange(0, 10000);
    }

    // A media clip of the whole output size (unless told otherwise) over
    // [start, start + length) on the given layer.
    TestPicture* AddPicture(Clip& arrangement, uint32_t (*pixel)(int, int), int layer = 0,
                            int start = 0, int length = 10000, int width = kWidth,
                            int height = kHeight) {
        Clip* clip = arrangement.AppendClip(std::make_unique<Clip>(nullptr));
        auto media = std::make_unique<TestPicture>(width, height, pixel);
        TestPicture* picture = media.get();
        clip->SetMedia(std::move(media));
        RegisterMediaClipVariables(*clip, true);
        // As importing does: the media plays once over its own length.
        Variable* mapper = clip->variables().find_by_id(231);
        mapper->set_key(0, 0.0);
        mapper->set_key(picture->duration_ms(), 1.0);
        SetHeaderText(clip->header().name, "clip" + std::to_string(arrangement.clip_count()));
        clip->header().track = layer;
        clip->SetRange(start, length);
        return picture;
    }

    Clip& Child(int index) { return *root_.clip(index); }

    // An empty sub arrangement of the root's size over the root's range.
    Clip* AddSubArrangement() {
        Clip* sub = root_.AppendClip(std::make_unique<Clip>(nullptr));
        sub->SetID(kClipTypeSubArrangement);
        RegisterArrangementVariables(*sub);
        sub->set_arrangement(true);
        if (!SetVideoFormat(*sub, 80))
            return nullptr;
        sub->SetRange(0, 10000);
        return sub;
    }

    static void Set(VarItem& item, int id, double v) {
        ASSERT_TRUE(item.variables().set_value(id, 0, v)) << "variable " << id;
    }
    Effect* AddEffect(Clip& clip, int type) {
        std::unique_ptr<VarItem> item = CreateVideoEffect(type, clip);
        auto* effect = dynamic_cast<Effect*>(item.get());
        EXPECT_NE(effect, nullptr) << type;
        EXPECT_TRUE(clip.AppendVideoEffect(std::move(item)));
        return effect;
    }

    Picture Render(int time = 0, int flags = 0) {
        root_.SetTime(time);
        EXPECT_TRUE(CompositeArrangement(root_, root_.time(), cache_, CompositeOptions{flags}));
        return Read(*cache_.picture(root_, kPictureOutput));
    }

    Clip root_{nullptr, nullptr, nullptr};
    CompositeCache cache_;
};

TEST_F(CompositorTest, DefaultRectanglesFillTheOutputExactly) {
    AddPicture(root_, Pattern);
    const Picture out = Render();
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += out.at(x, y) != Pattern(x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(cache_.clip_rect(Child(0)), (Rect{0, 0, kWidth, kHeight}));
}

TEST_F(CompositorTest, DestinationLeftOfTheFrameShowsTheRightHalfOnTheLeft) {
    AddPicture(root_, Pattern);
    EXPECT_TRUE(SetDestinationRect(Child(0), 0, {-0.5, 0, 0.5, 1}));
    const Picture out = Render();
    EXPECT_EQ(out.at(0, 0), Pattern(80, 0));
    EXPECT_EQ(out.at(79, 119), Pattern(159, 119));
    EXPECT_EQ(out.at(80, 0), kBlack); // cleared, then made opaque on the root
    EXPECT_EQ(out.at(159, 60), kBlack);
}

// A picture of another size than the output still fills its destination.
TEST_F(CompositorTest, SmallerPicturesAreScaledToTheirDestination) {
    AddPicture(root_, Pattern, 0, 0, 10000, 40, 30);
    const Picture out = Render();
    EXPECT_EQ(out.at(0, 0), Pattern(0, 0));
    EXPECT_EQ(out.at(159, 119), Pattern(39, 29));
    EXPECT_EQ(out.at(80, 60), Pattern(20, 15));
}

TEST_F(CompositorTest, DeeperLayersArePaintedFirst) {
    const struct {
        int first_layer;
        int second_layer;
        uint32_t on_top;
    } cases[] = {
        {1, 0, kBlue}, // the second clip is on layer 0
        {0, 1, kRed},
        {0, 0, kBlue}, // same layer: the later in the list
        {3, 3, kBlue},
    };
    for (const auto& c : cases) {
        root_.DestroyClips();
        AddPicture(root_, RedPixel, c.first_layer);
        AddPicture(root_, BluePixel, c.second_layer);
        EXPECT_TRUE(SetDestinationRect(Child(1), 0, {0.25, 0.25, 1, 1}));
        const Picture out = Render();
        EXPECT_EQ(out.at(100, 100), c.on_top) << c.first_layer << "/" << c.second_layer;
        EXPECT_EQ(out.at(10, 10), kRed);
    }
}

TEST_F(CompositorTest, ClipsOutsideTheirTimeAreNotDrawn) {
    AddPicture(root_, RedPixel, 0, 1000, 2000);
    const struct {
        int time;
        bool drawn;
    } cases[] = {{999, false}, {1000, true}, {3000, true}, {3001, false}};
    for (const auto& c : cases) {
        const Picture out = Render(c.time);
        EXPECT_EQ(out.at(5, 5), c.drawn ? kRed : kBlack) << c.time;
        EXPECT_EQ(cache_.clip_rect(Child(0)).empty(), !c.drawn) << c.time;
    }
}

// An opaque clip covering everything spares the clear; the frame after it
// must still start from black.
TEST_F(CompositorTest, NothingOfAnEarlierFrameRemains) {
    AddPicture(root_, RedPixel, 1, 0, 1000);
    AddPicture(root_, BluePixel, 0, 0, 5000);
    EXPECT_TRUE(SetDestinationRect(Child(1), 0, {0, 0, 0.5, 0.5}));
    EXPECT_EQ(Render(500).at(150, 110), kRed);
    const Picture later = Render(2000);
    EXPECT_EQ(later.at(150, 110), kBlack);
    EXPECT_EQ(later.at(10, 10), kBlue);
}

TEST_F(CompositorTest, PreEffectOpacityShiftsTheFramesAlpha) {
    const struct {
        double opacity;
        uint32_t expected; // half-transparent red over blue
    } cases[] = {
        {1.0, kRed},
        {-1.0, kBlue},
        {0.0, BlendPixel(0x80FF0000u, kBlue)},
        {-0.25, BlendPixel(0x40FF0000u, kBlue)}, // 128 - trunc(64.025)
    };
    for (const auto& c : cases) {
        root_.DestroyClips();
        AddPicture(root_, BluePixel, 1);
        TestPicture* top = AddPicture(root_, HalfRed, 0);
        Set(Child(1), kStartOpacity.id, c.opacity);
        // The same frame twice: the shift must not gather in the picture.
        Render();
        const Picture out = Render();
        EXPECT_EQ(out.at(20, 20), c.expected) << c.opacity;
        EXPECT_EQ(Read(*top->frame_surface()).at(20, 20), 0x80FF0000u);
    }
}

TEST_F(CompositorTest, AFrameIsReadOnlyWhenItsMediaTimeChanges) {
    TestPicture* media = AddPicture(root_, RedPixel, 0, 1000, 5000);
    Render(1500);
    Render(1500);
    EXPECT_EQ(media->reads, (std::vector<int>{500}));
    Render(1600);
    EXPECT_EQ(media->reads, (std::vector<int>{500, 600}));
    // A held mapper holds the picture: 10000 x 0.25.
    Variable* mapper = Child(0).variables().find_by_id(231);
    mapper->clear_keys();
    mapper->set_key(0, 0.25);
    Render(2000);
    Render(2500);
    EXPECT_EQ(media->reads, (std::vector<int>{500, 600, 2500}));
}

TEST_F(CompositorTest, StatusTextsNameTheWork) {
    AddPicture(root_, RedPixel);
    Effect* master = AddEffect(root_, effect_type::kMapper);
    ASSERT_NE(master, nullptr);
    std::vector<std::string> texts;
    CompositeOptions options;
    options.status = [](void* context, std::string_view text) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(text);
    };
    options.status_context = &texts;
    root_.SetTime(0);
    ASSERT_TRUE(CompositeArrangement(root_, root_.time(), cache_, options));
    EXPECT_EQ(texts, (std::vector<std::string>{"Processing: clip1",
                                               "Processing: Reading Video Frame clip1",
                                               "Processing: Drawing Video Frame clip1",
                                               "Processing: -> Master -> Mapper"}));
}

// "Opacity" -1 hides the clip when it is applied.
TEST_F(CompositorTest, EffectsRunOnlyWhenEnabledAndToggledOn) {
    const struct {
        double enable;
        double toggle;
        bool applied;
    } cases[] = {{1, 1, true}, {0.5, 0.5, true}, {0.49, 1, false}, {1, 0.2, false}};
    for (const auto& c : cases) {
        root_.DestroyClips();
        AddPicture(root_, RedPixel);
        Effect* opacity = AddEffect(Child(0), effect_type::kOpacity);
        Set(*opacity, 104, -1);
        Set(*opacity, kEffectEnable.id, c.enable);
        Set(*opacity, kEffectToggle.id, c.toggle);
        EXPECT_EQ(Render().at(30, 30), c.applied ? kBlack : kRed) << c.enable << " " << c.toggle;
    }
}

TEST_F(CompositorTest, AnEffectWorksInItsOwnRectangleOfTheClip) {
    AddPicture(root_, RedPixel);
    EXPECT_TRUE(SetDestinationRect(Child(0), 0, {0.5, 0, 1, 1}));
    Effect* opacity = AddEffect(Child(0), effect_type::kOpacity);
    Set(*opacity, 104, -1);
    EXPECT_TRUE(SetEffectRect(*opacity, 0, {0, 0, 0.5, 1})); // the clip's left half
    const Picture out = Render();
    EXPECT_EQ(out.at(90, 60), kBlack);
    EXPECT_EQ(out.at(150, 60), kRed);
    EXPECT_EQ(out.at(30, 60), kBlack);
}

// The clip's source rectangle crops the same way with and without effects.
TEST_F(CompositorTest, CroppedSourceLooksTheSameThroughEffects) {
    AddPicture(root_, Pattern);
    EXPECT_TRUE(SetSourceRect(Child(0), 0, {0.5, 0, 1, 1}));
    const Picture plain = Render();
    EXPECT_EQ(plain.at(0, 0), Pattern(80, 0));
    Effect* opacity = AddEffect(Child(0), effect_type::kOpacity); // 0: changes nothing
    ASSERT_NE(opacity, nullptr);
    const Picture through = Render();
    EXPECT_EQ(through.at(0, 0), Pattern(80, 0));
    EXPECT_EQ(through.at(158, 119), plain.at(158, 119));
    EXPECT_EQ(cache_.clip_rect(Child(0)), (Rect{0, 0, 80, 120}));
}

TEST_F(CompositorTest, ExtraOutputDrawsAnotherCopyAtItsOwnDestination) {
    AddPicture(root_, RedPixel);
    EXPECT_TRUE(SetDestinationRect(Child(0), 0, {0, 0, 0.5, 0.5}));
    Effect* extra = AddEffect(Child(0), effect_type::kExtraOutput);
    EXPECT_TRUE(SetDestinationRect(*extra, 0, {0.5, 0.5, 1, 1}));
    const Picture out = Render();
    // Through the default map every byte 255 becomes 254; alpha 254 over
    // black then gives red 254 x 254 / 255 = 253.
    EXPECT_EQ(out.at(120, 90), 0xFFFD0000u);
    EXPECT_EQ(out.at(20, 20), kBlack); // its only placement was the extra one
    // Switched off, the clip is drawn at its own place again.
    Set(*extra, kEffectEnable.id, 0);
    const Picture off = Render();
    EXPECT_EQ(off.at(20, 20), kRed);
    EXPECT_EQ(off.at(120, 90), kBlack);
}

TEST_F(CompositorTest, MasterEffectsActOnTheWholeComposite) {
    AddPicture(root_, HalfRed);
    Effect* mapper = AddEffect(root_, effect_type::kMapper);
    Set(*mapper, 112, 1);                                        // Map Red 0
    Set(*mapper, 113, 0);                                        // Map Red 1: red inverted
    Effect* extra = AddEffect(root_, effect_type::kExtraOutput); // never a Master effect
    EXPECT_TRUE(SetDestinationRect(*extra, 0, {0, 0, 0.1, 0.1}));
    Effect* off = AddEffect(root_, effect_type::kOpacity);
    Set(*off, 104, -1);
    Set(*off, kEffectEnable.id, 0);
    const Picture out = Render();
    // The pre-effect opacity makes the clip opaque red; the map takes red 255
    // to 255 + (255 x -255) / 256 = 1, and the default alpha map 255 to 254.
    EXPECT_EQ(out.at(5, 5), 0xFE010000u);
    EXPECT_EQ(out.at(150, 110), 0xFE010000u);
}

// A make takes each frame into a surface of its own: that surface must hold
// exactly what the output picture would, through the plain opaque finish
// and through Master effects, and a surface of another size gets what a copy
// of the output picture would give it.
TEST_F(CompositorTest, AGivenTargetTakesTheRootsPictureAsTheOutputWould) {
    struct Case {
        const char* name;
        int master_effect; // 0: none
        int target_width;
        bool straight; // the frame goes to the target alone
    };
    const Case cases[] = {
        {"opaque finish", 0, kWidth, true},
        {"after a Master effect", effect_type::kMapper, kWidth, true},
        {"after a Master key", effect_type::kRgbKey, kWidth, true},
        {"another size", 0, kWidth / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clip root{nullptr, nullptr, nullptr};
        ASSERT_TRUE(SetVideoFormat(root, 80));
        root.SetRange(0, 10000);
        CompositeCache cache;
        AddPicture(root, HalfRed);
        Set(*root.clip(0), kStartOpacity.id, 0); // half transparent as it is
        AddPicture(root, Pattern, 1, 0, 10000, kWidth / 2, kHeight / 2);
        if (c.master_effect == effect_type::kMapper) {
            Effect* mapper = AddEffect(root, effect_type::kMapper);
            Set(*mapper, 112, 1);
            Set(*mapper, 113, 0);
        } else if (c.master_effect) {
            // Keys the dark red the half-transparent clip leaves on black,
            // so the finish has transparent pixels to make opaque.
            Effect* key = AddEffect(root, c.master_effect);
            Set(*key, 38, 0.5);
            Set(*key, 42, 0.1);
            Set(*key, 43, 0.1);
            Set(*key, 44, 0.1);
        }
        ASSERT_TRUE(CompositeArrangement(root, 0, cache));
        Surface& output = *cache.picture(root, kPictureOutput);
        const Picture expected = Read(output);
        // Marked, so that a write to the output picture shows.
        {
            SurfaceLock lock(output);
            ASSERT_TRUE(lock);
            for (int y = 0; y < output.height(); ++y)
                for (int x = 0; x < output.width(); ++x)
                    lock.row(y)[x] = 0xFF123456u;
        }
        const int target_height = c.target_width * kHeight / kWidth;
        std::unique_ptr<Surface> target = Surface::Create(c.target_width, target_height);
        ASSERT_TRUE(target);
        // What an earlier frame left there must not show through.
        {
            SurfaceLock lock(*target);
            for (int y = 0; y < target_height; ++y)
                for (int x = 0; x < c.target_width; ++x)
                    lock.row(y)[x] = 0xFFABCDEFu;
        }
        CompositeOptions options;
        options.root_target = target.get();
        ASSERT_TRUE(CompositeArrangement(root, 0, cache, options));
        const Picture got = Read(*target);
        int wrong = 0;
        for (int y = 0; y < target_height; ++y)
            for (int x = 0; x < c.target_width; ++x)
                wrong += got.at(x, y) != expected.at(x, y);
        EXPECT_EQ(wrong, 0);
        if (c.straight)
            EXPECT_EQ(Read(output).at(7, 7), 0xFF123456u);
        else
            EXPECT_EQ(Read(output), expected);
    }
}

// What a make counts to choose how to decode: the media pictures a frame
// reads, inside sub arrangements too, not clips outside their time nor
// generated pictures.
TEST_F(CompositorTest, PictureLayersAreTheMediaPicturesAFrameReads) {
    AddPicture(root_, Pattern);
    AddPicture(root_, RedPixel, 1, 0, 500);
    Clip* sub = AddSubArrangement();
    ASSERT_NE(sub, nullptr);
    sub->header().track = 2;
    AddPicture(*sub, BluePixel);
    AddPicture(*sub, BluePixel, 1);
    Clip* gradient = root_.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*gradient, kClipTypeGradient));
    gradient->SetRange(0, 10000);
    EXPECT_EQ(PictureLayersAt(root_, 0), 4);
    EXPECT_EQ(PictureLayersAt(root_, 600), 3); // the short one is over
    EXPECT_EQ(PictureLayersAt(root_, 20000), 0);
}

TEST_F(CompositorTest, SubArrangementsAreCompositedAndPlacedLikeClips) {
    AddPicture(root_, BluePixel, 1);
    Clip* sub = AddSubArrangement();
    ASSERT_NE(sub, nullptr);
    AddPicture(*sub, RedPixel);
    EXPECT_TRUE(SetDestinationRect(*sub->clip(0), 0, {0, 0, 0.5, 1})); // the sub's left half
    EXPECT_TRUE(SetDestinationRect(*sub, 0, {0.5, 0, 1, 1}));          // into the root's right half
    const Picture out = Render();
    EXPECT_EQ(out.at(100, 60), kRed);
    EXPECT_EQ(out.at(150, 60), kBlue); // the sub's empty half is transparent
    EXPECT_EQ(out.at(20, 60), kBlue);
    // Muted, it is not drawn at all.
    sub->header().video_mute = 1;
    EXPECT_EQ(Render().at(100, 60), kBlue);
}

TEST_F(CompositorTest, GradientClipsDrawTheirGenerator) {
    Clip* clip = root_.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*clip, kClipTypeGradient));
    EXPECT_EQ(clip->GetID(), kClipTypeGradient);
    EXPECT_EQ(HeaderText(clip->header().name), "Gradient");
    clip->SetRange(0, 10000);
    const Picture out = Render();
    EXPECT_EQ(out.at(0, 0), 0xFFFFFFFFu);               // white left top
    EXPECT_EQ(out.at(0, 119) & 0x00FFFFFFu, 0xFF0202u); // nearly red left bottom
}

TEST_F(CompositorTest, ThePreviewOutlinesTheSelectedEffectsRectangle) {
    ASSERT_NE(EnsureTestApplication(), nullptr);
    AddPicture(root_, BluePixel);
    Effect* opacity = AddEffect(Child(0), effect_type::kOpacity);
    Set(*opacity, kEffectEnable.id, 0);
    root_.set_current_clip(&Child(0));
    Render(0, kCompositePreview);
    const Picture selection = Read(*cache_.picture(root_, kPictureSelection));
    EXPECT_EQ(selection.at(0, 0) & 0x00FFFFFFu, 0xFFFF00u); // the yellow outline
    EXPECT_EQ(selection.at(5, 100), kBlue);                 // the picture
    int red = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < kWidth; ++x)
            red += (selection.at(x, y) & 0x00FFFFFFu) == 0xFF0000u;
    EXPECT_GT(red, 0) << "\"Effect Disabled\" in red in the upper half";
}

TEST(CompositorGeometry, FitRule) {
    const struct {
        int pw, ph;
        Rect box;
        double factor;
        Rect expected;
    } cases[] = {
        {100, 50, {0, 0, 160, 120}, 1.0, {30, 35, 130, 85}}, // smaller: kept, centred
        {320, 240, {0, 0, 160, 120}, 1.0, {0, 0, 160, 120}}, // same shape, shrunk
        {320, 120, {0, 0, 160, 120}, 1.0, {0, 30, 160, 90}}, // wider: width decides
        {80, 240, {0, 0, 160, 120}, 1.0, {60, 0, 100, 120}}, // taller: height decides
        {160, 120, {10, 20, 170, 140}, 0.5, {50, 50, 130, 110}}, {5, 5, {0, 0, 0, 10}, 1.0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitRect(c.pw, c.ph, c.box, c.factor), c.expected) << c.pw << "x" << c.ph;
}

TEST(CompositorGeometry, ClippingToTheUnitSquareMovesTheOtherRectangle) {
    const struct {
        NormalizedRect x, y;
        bool ok;
        NormalizedRect x_after, y_after;
    } cases[] = {
        {{-0.5, 0, 0.5, 1}, {0, 0, 1, 1}, true, {0, 0, 0.5, 1}, {0.5, 0, 1, 1}},
        {{0, -1, 1, 1}, {0, 0, 1, 1}, true, {0, 0, 1, 1}, {0, 0.5, 1, 1}},
        {{0.5, 0, 1.5, 1}, {0, 0, 1, 1}, true, {0.5, 0, 1, 1}, {0, 0, 0.5, 1}},
        {{1.2, 0, 2, 1}, {0, 0, 1, 1}, false, {}, {}},   // entirely outside
        {{0, 0, 1, 1}, {0.6, 0, 0.4, 1}, false, {}, {}}, // invalid partner
    };
    for (const auto& c : cases) {
        NormalizedRect x = c.x, y = c.y;
        ASSERT_EQ(ClipToUnit(x, y), c.ok);
        if (c.ok) {
            EXPECT_EQ(x, c.x_after);
            EXPECT_EQ(y, c.y_after);
        }
    }
}

TEST_F(CompositorTest, PlacingFromOutsideTheUnitSquareDrawsNothing) {
    Render();
    auto source = test::MakeSurface(kWidth, kHeight, RedPixel);
    EXPECT_FALSE(
        Place({1.2, 0, 2, 1}, {0, 0, 1, 1}, *source, {0, 0, kWidth, kHeight}, root_, cache_, true));
    EXPECT_TRUE(Place({0, 0, 1, 1}, {0, 0, 1, 1}, *source, {0, 0, kWidth, kHeight}, root_, cache_, true));
    EXPECT_EQ(Read(*cache_.picture(root_, kPictureComposition)).at(3, 3), kRed);
}

} // namespace
} // namespace vellum
