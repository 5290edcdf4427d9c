/*
 * Tests the helpers that start and finish a make in the application: replacing a chosen name's
 * extension, StartMake refusing when there are no plug-ins, and AnswerFinishedMake opening the
 * output or asking a question. A ScriptedDesktop records what was opened and asked. The current
 * desktop and the workspace settings are process-wide, so the last test sets them per case and
 * restores them at its end.
 */
#include "make/make_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/clip.h"
#include "make/make_job.h"
#include "make/plugin_loader.h"
#include "platform/scripted_desktop.h"
#include "project/workspace_settings.h"

namespace vellum {
namespace {

// Only the last path component's extension is replaced. Dots in folder names, under either
// separator or after a drive prefix, are left alone.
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
    // With empty plug-in lists it returns false before asking anything and leaves the folder
    // untouched.
    EXPECT_FALSE(StartMake(root, none, desktop, &folder));
    EXPECT_TRUE(desktop.questions().empty());
    EXPECT_FALSE(root.making());
    EXPECT_EQ(folder, "/tmp/");
}

TEST(MakeStart, AFinishedMakeOpensItsFileOrSaysItFailed) {
    const struct {
        bool made;
        bool open_when_made;
        std::vector<std::string> opened;
        const char* message; // none when empty
    } cases[] = {
        {true, true, {"/tmp/show.mp4"}, ""},
        {true, false, {}, ""},
        {false, true, {}, "The Vellum make operation failed...."},
    };
    // The preference is saved here and restored at the end, so later tests see the original value.
    WorkspaceSettings& settings = CurrentWorkspaceSettings();
    const bool preference = settings.open_output_when_made;
    for (const auto& c : cases) {
        ScriptedDesktop desktop;
        SetCurrentDesktop(&desktop);
        settings.open_output_when_made = c.open_when_made;
        Clip root(nullptr, nullptr, nullptr);
        AnswerFinishedMake(root, c.made, "/tmp/show.mp4");
        EXPECT_EQ(desktop.opened(), c.opened);
        const std::vector<Question> asked = desktop.questions();
        // An empty message means no question is expected.
        if (*c.message) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, c.message);
        } else {
            EXPECT_TRUE(asked.empty());
        }
    }
    settings.open_output_when_made = preference;
    // Each case's desktop was local to its loop pass, so the current desktop is reset to null
    // instead of being left pointing at one.
    SetCurrentDesktop(nullptr);
}

} // namespace
} // namespace vellum
