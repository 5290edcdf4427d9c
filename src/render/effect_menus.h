#pragma once
// The menus that add an effect, built from data. Each command's id is the
// effect's type id and its text the type's display name, so the choice goes
// straight to the factory. An entry whose type the factory cannot make is
// shown disabled.

#include <span>
#include <string_view>

#include "platform/desktop.h"

namespace vellum {

struct EffectMenuItem {
    int type_id = 0;
    // Left out of the menu for an arrangement's own (Master) effects.
    bool clip_only = false;
};

struct EffectMenuSection {
    // The submenu's caption; empty puts the items straight into the parent.
    std::string_view caption;
    std::span<const EffectMenuItem> items = {};
    // Nested submenus, after the items.
    std::span<const EffectMenuSection> subsections = {};
    bool clip_only = false;
};

// The sections of the video effect menu, in order.
std::span<const EffectMenuSection> VideoEffectMenuSections();

// For a clip, or (master) for an arrangement's own effects, which leave out
// the keys, the key smoother and the extra output. "Plugin Effects" comes last
// when a video plug-in is loaded.
Menu BuildVideoEffectMenu(bool master, bool video_plugins_loaded);

// Every audio effect type, then "Plugin Effects" when an audio plug-in is
// loaded.
Menu BuildAudioEffectMenu(bool audio_plugins_loaded);

} // namespace vellum
