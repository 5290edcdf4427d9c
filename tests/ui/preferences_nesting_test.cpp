// The preferences window shows each skin element under the element it
// inherits its look from; the host says which.

#include <gtest/gtest.h>

#include "platform/scripted_desktop.h"
#include "prefs/preferences.h"
#include "ui/preferences_host.h"

namespace vellum {
namespace {

TEST(PreferencesNesting, ASkinElementBelongsUnderItsParentElement) {
    PreferenceStore store;
    store.LoadDefaults();
    ScriptedDesktop desktop;
    PreferencesController controller(store, desktop);
    // An element whose parent is no element, and one that names itself.
    ASSERT_NE(store.AddElement(901, 4242), nullptr);
    ASSERT_NE(store.AddElement(902, 902), nullptr);
    const struct {
        int list;
        int under;
    } cases[] = {
        {555, 0},   // at the top of the element tree
        {593, 555}, // the help background under the application background
        {598, 593}, // two levels down
        {617, 555},
        {591, 617}, // a button under the buttons' default skin
        {336, 628},
        {585, 0},   // the Skinnable Text list is no element
        {575, 0},   // nor are the store's own lists
        {562, 0},
        {563, 0},
        {901, 0},
        {902, 0},
        {12345, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controller.ListUnder(c.list), c.under) << c.list;

    // The window finds every nested list at the level of the element list.
    const auto tree = controller.Tree();
    const std::vector<PreferenceItem>& elements = tree[0].children;
    for (const PreferenceItem& item : elements) {
        const int under = controller.ListUnder(item.id);
        if (under == 0)
            continue;
        bool before = false;
        for (const PreferenceItem& other : elements) {
            if (&other == &item)
                break;
            before = before || other.id == under;
        }
        EXPECT_TRUE(before) << item.id << " comes after its parent " << under;
    }
}

} // namespace
} // namespace vellum
