/*
 * Stores a popup menu as three parallel vectors (command, sub-menu pointer and caption), which
 * AddMenuItem keeps the same length. BuildAt turns them into a desktop Menu, recursing into
 * sub-menus with the depth, so a list that reaches itself stops after kMaxMenuDepth levels instead
 * of recursing without end.
 */
#include "ui/popup_menu.h"

#include "platform/string_table.h"

namespace vellum {

namespace {

// Sub-menus nest only a few deep; a list that reaches itself stops here.
constexpr int kMaxMenuDepth = 16;

} // namespace

bool PopupMenuList::AddMenuItem(uint32_t command, const PopupMenuList* submenu,
                                std::string caption) {
    if (command == 0 || commands_.size() >= kMaxMenuItems)
        return false;
    commands_.push_back(command);
    submenus_.push_back(submenu);
    captions_.push_back(std::move(caption));
    return true;
}

Menu PopupMenuList::Build() const { return BuildAt(0); }

Menu PopupMenuList::BuildAt(int depth) const {
    Menu menu;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const uint32_t command = commands_[i];
        const PopupMenuList* sub = submenus_[i];
        if (command == kMenuSeparator) {
            menu.AddSeparator();
        } else if (command == kMenuCaptioned) {
            // A captioned entry without a sub-menu is skipped, as is any sub-menu past the depth
            // limit.
            if (!sub || depth >= kMaxMenuDepth)
                continue;
            Menu built = sub->BuildAt(depth + 1);
            if (built.HasCommands())
                menu.AddSubmenu(captions_[i], std::move(built));
        } else if (sub) {
            if (depth >= kMaxMenuDepth)
                continue;
            Menu built = sub->BuildAt(depth + 1);
            if (built.HasCommands())
                menu.AddSubmenu(StringById(static_cast<int>(command)), std::move(built));
        } else {
            // Any other id becomes a command captioned by its string-table text, and a chosen
            // command comes back as that id.
            menu.AddCommand(static_cast<int>(command), StringById(static_cast<int>(command)));
        }
    }
    return menu;
}

int ShowPopupMenu(const PopupMenuList& list, Desktop& desktop) {
    const Menu menu = list.Build();
    if (!menu.HasCommands())
        return 0;
    MenuAnchor anchor;
    anchor.centred = true;
    return desktop.ShowPopupMenu(menu, anchor);
}

} // namespace vellum
