#pragma once
// Popup menu lists: the menus that controls open, as command ids whose
// captions are their string-by-id texts, separators and sub-menus. Built
// into a desktop Menu and shown at the pointer; the choice comes back
// directly.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace vellum {

inline constexpr uint32_t kMenuSeparator = 0xFFFFFFFF;
// A sub-menu captioned with the text given rather than a string id.
inline constexpr uint32_t kMenuCaptioned = 0xFFFFFFFE;
inline constexpr size_t kMaxMenuItems = 256;

class PopupMenuList {
public:
    // Appends an entry; false (and nothing added) for command 0, which ends
    // a list, and once the list holds kMaxMenuItems. The sub-menu is not
    // owned and must outlive the list's use.
    bool AddMenuItem(uint32_t command, const PopupMenuList* submenu = nullptr,
                     std::string caption = {});
    size_t size() const { return commands_.size(); }

    // The menu as shown: a command with a sub-menu becomes that sub-menu
    // captioned with the command's text, kMenuCaptioned with a sub-menu and
    // a caption a sub-menu with that caption, kMenuSeparator a separator,
    // any other id a command. A sub-menu without any command is left out.
    Menu Build() const;

private:
    Menu BuildAt(int depth) const;

    std::vector<uint32_t> commands_;
    std::vector<const PopupMenuList*> submenus_;
    std::vector<std::string> captions_;
};

// Shows the list at the pointer, centred on it, and gives the chosen id, or
// 0 when it was dismissed or had nothing to choose (then it is not shown).
int ShowPopupMenu(const PopupMenuList& list, Desktop& desktop = CurrentDesktop());

} // namespace vellum
