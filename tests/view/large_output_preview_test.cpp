// The preview of the large output sizes: a picture many times the size of
// the preview panel is scaled down into its stage, keeping its aspect, and
// "Scale Workspace Output" shrinks it further; nothing of it spills over the
// panel.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../platform/qt_test_application.h"
#include "../render/surface_fixture.h"
#include "platform/canvas.h"
#include "platform/surface.h"
#include "project/clip.h"
#include "project/clip_controls.h"
#include "view/workspace_view.h"

namespace vellum {
namespace {

constexpr uint32_t kPictureColour = 0xFF12E456u;

struct Size {
    int width, height;
};

TEST(LargeOutputPreview, TheFrameIsScaledIntoTheStage) {
    ASSERT_NE(EnsureTestApplication(), nullptr);
    const Rect panel{0, 0, 640, 480};
    for (const Size size : {Size{1280, 720}, Size{1920, 1080}, Size{3840, 2160}}) {
        for (const double scale : {1.0, 0.5}) {
            SCOPED_TRACE(std::to_string(size.width) + " at " + std::to_string(scale));
            auto frame = test::MakeSurface(size.width, size.height,
                                           [](int, int) { return kPictureColour; });
            Clip root(nullptr, nullptr, nullptr);
            root.controls().set_scale_output(scale);
            ViewContext view(root);
            view.preview_frame = frame.get();

            const Rect shown = PreviewOutputRect(panel, view);
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(Intersect(shown, panel), shown);
            EXPECT_LT(shown.width(), panel.width());
            // The aspect within a pixel of rounding.
            EXPECT_NEAR(static_cast<double>(shown.width()) / shown.height(),
                        static_cast<double>(size.width) / size.height, 0.02);

            auto screen = Surface::Create(panel.width(), panel.height());
            {
                Canvas canvas(*screen);
                PaintPreview(canvas, panel, view);
            }
            const test::Picture painted = test::Read(*screen);
            // The middle of the shown rectangle has the picture's colour,
            // nothing outside it does.
            EXPECT_EQ(painted.at(shown.left + shown.width() / 2, shown.top + shown.height() / 2) |
                          0xFF000000u,
                      kPictureColour);
            int outside = 0;
            for (int y = 0; y < panel.height(); ++y)
                for (int x = 0; x < panel.width(); ++x) {
                    const bool in = x >= shown.left && x < shown.right && y >= shown.top &&
                                    y < shown.bottom;
                    outside += !in && (painted.at(x, y) | 0xFF000000u) == kPictureColour;
                }
            EXPECT_EQ(outside, 0);
        }
    }
}

} // namespace
} // namespace vellum
