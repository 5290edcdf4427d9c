/*
 * CompositeCache keeps a fixed set of picture surfaces for each arrangement clip, sized from that
 * clip's video format, and a rectangle for each clip. EnsurePictures builds or reuses the
 * surfaces, and picture() returns one by index or null. Prune forgets every entry whose clip is no
 * longer in the tree under a given root.
 */
#include "compose/composite_cache.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/surface.h"
#include "project/clip.h"
#include "project/clip_model.h"

namespace vellum {
namespace {

TEST(CompositeCache, ArrangementsGetSixPicturesOfTheirFormat) {
    Clip root(nullptr, nullptr, nullptr);
    CompositeCache cache;
    // Video format 320 yields surfaces 720 by 576, and format 999 later yields a width of 320.
    ASSERT_TRUE(SetVideoFormat(root, 320));
    ASSERT_TRUE(cache.EnsurePictures(root));
    for (int i = 0; i < kPictureSurfaceCount; ++i) {
        ASSERT_NE(cache.picture(root, i), nullptr);
        EXPECT_EQ(cache.picture(root, i)->width(), 720);
        EXPECT_EQ(cache.picture(root, i)->height(), 576);
    }
    // The same size keeps the same surfaces; another format makes new ones.
    Surface* output = cache.picture(root, kPictureOutput);
    ASSERT_TRUE(cache.EnsurePictures(root));
    // When the size is unchanged, the same surface objects are kept, so pointers taken earlier
    // stay valid.
    EXPECT_EQ(cache.picture(root, kPictureOutput), output);
    ASSERT_TRUE(SetVideoFormat(root, 999));
    ASSERT_TRUE(cache.EnsurePictures(root));
    EXPECT_EQ(cache.picture(root, kPictureOutput)->width(), 320);

    // A media clip has no output format of its own.
    Clip* media = root.AppendClip(std::make_unique<Clip>(nullptr));
    EXPECT_FALSE(cache.EnsurePictures(*media));
    EXPECT_EQ(cache.picture(*media, 0), nullptr);
    // A media clip gets no pictures, and an index at kPictureSurfaceCount or beyond gives null.
    EXPECT_EQ(cache.picture(root, kPictureSurfaceCount), nullptr);
}

TEST(CompositeCache, ASizeThatCannotBeHadKeepsTheOldPictures) {
    Clip root(nullptr, nullptr, nullptr);
    CompositeCache cache;
    ASSERT_TRUE(cache.EnsurePictures(root));
    Surface* before[kPictureSurfaceCount];
    for (int i = 0; i < kPictureSurfaceCount; ++i)
        before[i] = cache.picture(root, i);
    // A frame of 2^30 by 2^30 pixels cannot be allocated. The call reports failure but keeps every
    // earlier surface in place.
    root.set_frame_rect(Rect{0, 0, 1 << 30, 1 << 30});
    EXPECT_FALSE(cache.EnsurePictures(root));
    for (int i = 0; i < kPictureSurfaceCount; ++i)
        EXPECT_EQ(cache.picture(root, i), before[i]) << i;
}

TEST(CompositeCache, PruneForgetsClipsThatLeftTheTree) {
    Clip root(nullptr, nullptr, nullptr);
    Clip* sub = root.AppendClip(std::make_unique<Clip>(nullptr));
    sub->set_arrangement(true);
    ASSERT_TRUE(SetVideoFormat(*sub, 82));
    Clip* inner = sub->AppendClip(std::make_unique<Clip>(nullptr));
    CompositeCache cache;
    ASSERT_TRUE(cache.EnsurePictures(root));
    ASSERT_TRUE(cache.EnsurePictures(*sub));
    cache.set_clip_rect(*inner, Rect{1, 2, 3, 4});
    // Pruning with the tree intact keeps the sub arrangement's pictures and its inner clip's
    // rectangle.
    cache.Prune(root);
    EXPECT_NE(cache.picture(*sub, kPictureOutput), nullptr);
    EXPECT_EQ(cache.clip_rect(*inner), (Rect{1, 2, 3, 4}));

    // Destroying the sub arrangement removes its inner clip too. After the prune, the old pointers
    // serve only as lookup keys, and both lookups must miss.
    root.DestroyClip(sub);
    cache.Prune(root);
    EXPECT_NE(cache.picture(root, kPictureOutput), nullptr);
    // The addresses are free again: nothing may be found under them.
    EXPECT_EQ(cache.picture(*reinterpret_cast<const Clip*>(sub), kPictureOutput), nullptr);
    EXPECT_TRUE(cache.clip_rect(*reinterpret_cast<const Clip*>(inner)).empty());
}

} // namespace
} // namespace vellum
