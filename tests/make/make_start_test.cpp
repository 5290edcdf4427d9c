#include "make/make_start.h"

#include <gtest/gtest.h>

#include "app/clip.h"
#include "make/plugin_loader.h"
#include "platform/scripted_desktop.h"

namespace vellum {
namespace {

TEST(MakeStart, TheChosenNameTakesThePluginsExtension) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"/home/me/show", "/home/me/show.mp4"},
        {"/home/me/show.avi", "/home/me/show.mp4"},
        {"/home/me/show.final.rm", "/home/me/show.final.mp4"},
        {"/home/me.d/show", "/home/me.d/show.mp4"},
        {"C:\\films.x\\show", "C:\\films.x\\show.mp4"},
        {"c:show", "c:show.mp4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceMakeExtension(c.name, ".mp4"), c.expected) << c.name;
}

TEST(MakeStart, WithoutPlugInsOrWindowNothingIsAsked) {
    Clip root(nullptr, nullptr, nullptr);
    PluginLists none;
    ScriptedDesktop desktop;
    std::string folder = "/tmp/";
    EXPECT_FALSE(StartMake(root, none, desktop, &folder));
    EXPECT_TRUE(desktop.questions().empty());
    EXPECT_FALSE(root.making());
    EXPECT_EQ(folder, "/tmp/");
}

} // namespace
} // namespace vellum
