/*
 * Holds the shared logic behind the Desktop interface: which buttons a message box offers and what
 * its default and dismissal answers are, building and searching popup menu trees, packing a
 * surface region into an opaque clipboard picture, and the process-wide desktop pointer with its
 * built-in scripted fallback. Submenus are stored by value inside their entries, so Find and
 * HasCommands walk them recursively. CurrentDesktop reads the pointer that SetCurrentDesktop
 * stores.
 */
#include "platform/desktop.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/scripted_desktop.h"
#include "platform/surface.h"

namespace vellum {

std::vector<MessageAnswer> ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return {MessageAnswer::Ok};
    case MessageButtons::OkCancel:
        return {MessageAnswer::Ok, MessageAnswer::Cancel};
    case MessageButtons::YesNo:
        return {MessageAnswer::Yes, MessageAnswer::No};
    case MessageButtons::YesNoCancel:
        return {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel};
    }
    // Reached only for a value outside the named enumerators, which then gets a single OK button.
    return {MessageAnswer::Ok};
}

MessageAnswer DefaultAnswer(const MessageBoxRequest& request) {
    const std::vector<MessageAnswer> offered = ButtonsOf(request.buttons);
    // A default naming a button the set does not offer is ignored: Yes on an OkCancel box gives
    // Ok, the first offered.
    if (request.default_answer &&
        std::find(offered.begin(), offered.end(), *request.default_answer) != offered.end())
        return *request.default_answer;
    return offered.front();
}

MessageAnswer DismissAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Cancel;
    }
    // The same fallback for a value outside the named enumerators.
    return MessageAnswer::Cancel;
}

Menu& Menu::AddCommand(int id, std::string text, bool checked, bool disabled) {
    MenuEntry e;
    e.type = MenuEntry::Type::Command;
    e.id = id;
    e.text = std::move(text);
    e.checked = checked;
    e.disabled = disabled;
    entries.push_back(std::move(e));
    return *this;
}

Menu& Menu::AddSeparator() {
    MenuEntry e;
    e.type = MenuEntry::Type::Separator;
    entries.push_back(std::move(e));
    return *this;
}

Menu& Menu::AddSubmenu(std::string text, Menu submenu) {
    MenuEntry e;
    e.type = MenuEntry::Type::Submenu;
    e.text = std::move(text);
    // Only the submenu's entries are kept; the Menu object itself is not stored.
    e.submenu = std::move(submenu.entries);
    entries.push_back(std::move(e));
    return *this;
}

namespace {

const MenuEntry* FindIn(const std::vector<MenuEntry>& entries, int id) {
    for (const MenuEntry& e : entries) {
        // Depth first in entry order, so when an id appears twice the first one reached wins.
        if (e.type == MenuEntry::Type::Command && e.id == id)
            return &e;
        if (e.type == MenuEntry::Type::Submenu)
            if (const MenuEntry* found = FindIn(e.submenu, id))
                return found;
    }
    return nullptr;
}

bool AnyCommand(const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        if (e.type == MenuEntry::Type::Command)
            return true;
        if (e.type == MenuEntry::Type::Submenu && AnyCommand(e.submenu))
            return true;
    }
    return false;
}

} // namespace

const MenuEntry* Menu::Find(int id) const {
    return FindIn(entries, id);
}

bool Menu::CanChoose(int id) const {
    // Id 0 is what ShowPopupMenu answers on dismissal, so it never counts as a choice even if an
    // entry carries it.
    if (id == 0)
        return false;
    const MenuEntry* e = Find(id);
    return e && !e->disabled;
}

bool Menu::HasCommands() const {
    return AnyCommand(entries);
}

CursorShape ProgramCursor(int number) {
    switch (number) {
    case 1:
        return CursorShape::Program1;
    case 2:
        return CursorShape::Program2;
    case 3:
        return CursorShape::Program3;
    case 4:
        return CursorShape::Program4;
    default:
        return CursorShape::Arrow;
    }
}

MessageAnswer Desktop::Message(const std::string& caption, const std::string& text,
                               MessageKind kind, MessageButtons buttons) {
    MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    return ShowMessage(request);
}

std::optional<ClipboardPicture> PackClipboardPicture(Surface& surface, const Rect& region) {
    // Clipping first keeps every read below inside the pixel buffer; a region wholly outside the
    // surface gives an empty rect.
    const Rect r = Intersect(region, Rect{0, 0, surface.width(), surface.height()});
    if (r.empty())
        return std::nullopt;

    // A caller that holds the lock already keeps it: locking again and then
    // unlocking would take the pixels away from under it.
    const bool borrowed = surface.locked();
    const uint32_t* pixels = borrowed ? surface.pixels() : surface.lock();
    if (!pixels)
        return std::nullopt;

    // A failed allocation for a large region yields no picture instead of an exception and still
    // reaches the unlock below.
    std::optional<ClipboardPicture> picture;
    try {
        picture.emplace();
        picture->width = r.width();
        picture->height = r.height();
        picture->pixels.resize(static_cast<std::size_t>(r.width()) * r.height());
    } catch (const std::bad_alloc&) {
        picture.reset();
    }
    if (picture) {
        uint32_t* out = picture->pixels.data();
        for (int y = r.top; y < r.bottom; ++y) {
            // The pitch offsets a uint32_t pointer, so it counts pixels, not bytes.
            const uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch();
            // OR-ing in the top byte forces full alpha whatever the source stored there.
            for (int x = r.left; x < r.right; ++x)
                *out++ = row[x] | 0xFF000000u;
        }
    }
    if (!borrowed)
        surface.unlock();
    return picture;
}

bool CopySurfaceToClipboard(Desktop& desktop, Surface& surface, const Rect& region) {
    std::optional<ClipboardPicture> picture = PackClipboardPicture(surface, region);
    // Short-circuits, so the desktop is not asked when packing fails.
    return picture && desktop.SetClipboardPicture(*picture);
}

namespace {

std::atomic<Desktop*> g_installed{nullptr};

Desktop& BuiltInDesktop() {
    // A function-local static is built on first use and lives until exit, so the fallback
    // reference stays valid.
    static ScriptedDesktop desktop;
    return desktop;
}

} // namespace

Desktop& CurrentDesktop() {
    // Acquire pairs with the release store in SetCurrentDesktop.
    Desktop* d = g_installed.load(std::memory_order_acquire);
    return d ? *d : BuiltInDesktop();
}

void SetCurrentDesktop(Desktop* desktop) {
    g_installed.store(desktop, std::memory_order_release);
}

// The base behaviour, for desktops without a preferences window.
bool Desktop::ShowPreferences(PreferencesHost&) { return false; }

const PreferenceItem* FindPreference(const std::vector<PreferenceItem>& tree,
                                     const PreferencePath& path) {
    const std::vector<PreferenceItem>* level = &tree;
    const PreferenceItem* item = nullptr;
    // Each index steps one level down: {1, 0} is the first child of the second root item. An empty
    // path returns null, and an index out of range at its level ends the walk with null.
    for (int index : path) {
        if (index < 0 || static_cast<size_t>(index) >= level->size())
            return nullptr;
        item = &(*level)[static_cast<size_t>(index)];
        level = &item->children;
    }
    return item;
}

} // namespace vellum
