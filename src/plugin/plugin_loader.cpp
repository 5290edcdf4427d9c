/*
 * Loads plug-in shared libraries from the program's plug-in folder and files each one into one of
 * three lists, chosen by the entry symbol it exports. It also builds the popup menus that pick
 * from those lists. LoadPlugins calls LoadPlugin for each file. LoadPlugin checks the interface
 * word first, then tries the export, video and audio entries in that order; a library that has an
 * export entry is never filed as an effect. Each export object lives in its record until
 * UnloadPlugins destroys it, while effect entries are only probed for a name. Both Choose
 * functions turn a menu id back into a list position by subtracting one.
 */
#include "plugin/plugin_loader.h"

#include <cstring>

#include "platform/desktop.h"
#include "platform/file_search.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace vellum {

namespace {

// A plug-in's name pointer read with a bound: the text is the plug-in's and
// may lack its terminator.
std::string BoundedName(const char* name) {
    // A null name gives an empty string, which ExportDisplayName replaces with the file name.
    if (!name)
        return {};
    // strnlen stops at kMaxDisplayName, so at most 255 bytes are copied even when no terminator
    // follows.
    return std::string(name, strnlen(name, PluginLists::kMaxDisplayName));
}

// A library built against another layout must not be called at all.
bool SpeaksOurInterface(DynamicLibrary& library) {
    // A missing symbol counts as a mismatch, so the library is refused.
    const auto* word = static_cast<const std::uint32_t*>(library.Symbol(kInterfaceWordName));
    return word && *word == kPluginInterfaceVersion;
}

// Each operation must be present because the code that uses the object calls them without
// checking: ChooseExportPlugin calls can_export and UnloadPlugins calls destroy.
bool HasEveryOperation(const ExportPlugin* plugin) {
    if (!plugin || !plugin->operations)
        return false;
    const ExportPluginOperations& o = *plugin->operations;
    return o.destruct && o.destroy && o.begin && o.end && o.show_options && o.write_video &&
           o.write_audio && o.can_export && o.file_extension;
}

// Calls an effect plug-in's entry for its name and destroys the object at
// once; false when the entry gives no usable object.
template <class Plugin, class Entry> bool ReadEffectName(Entry entry, std::string* name) {
    Plugin* plugin = entry();
    if (!plugin)
        return false;
    if (!plugin->operations || !plugin->operations->destroy)
        return false; // cannot be destroyed either: leaked rather than crashed on
    *name = BoundedName(plugin->display_name);
    // The probe object is destroyed before returning, so no effect object outlives loading.
    plugin->operations->destroy(plugin);
    return true;
}

} // namespace

PluginLists::~PluginLists() {
    UnloadPlugins();
}

// The fixed plug-in goes first, so it takes export position 0 and menu id 1. If the file search
// finds it again, IsLoaded turns that second load into a no-op.
void PluginLists::LoadPlugins(const std::string& program_folder) {
    const std::string folder = program_folder + kPluginFolder;
    LoadPlugin(folder + kFixedExportPlugin);
    for (const std::string& name : FindFiles(folder, kPluginPattern))
        LoadPlugin(folder + name);
}

bool PluginLists::IsLoaded(const std::string& file_name) const {
    for (const auto* list : {&exports_, &videos_, &audios_})
        for (const PluginRecord& record : *list)
            if (EqualsNoCase(record.file_name, file_name))
                return true;
    return false;
}

bool PluginLists::LoadPlugin(const std::string& path) {
    PluginRecord record;
    // Only the file name is compared, with case ignored. A path ending in a slash gives an empty
    // name and is refused.
    record.file_name = FileNamePart(NormalizeSlashes(path));
    if (record.file_name.empty())
        return false;
    // A name already loaded counts as success, not as a failure.
    if (IsLoaded(record.file_name))
        return true;
    if (!record.module.Open(NormalizeSlashes(path)) || !SpeaksOurInterface(record.module))
        return false;

    // Once an export entry is found, any failure returns false without trying the effect entries.
    if (void* entry = record.module.Symbol(kExportEntryName)) {
        if (exports_.size() >= kMaxRecords)
            return false;
        record.entry = entry;
        // The entry is called once here, and the object it returns is kept for the life of the
        // record.
        ExportPlugin* instance = record.export_entry()();
        if (!HasEveryOperation(instance)) {
            // An object with a partial table is still destroyed when it can be.
            if (instance && instance->operations && instance->operations->destroy)
                instance->operations->destroy(instance);
            return false;
        }
        record.instance = instance;
        exports_.push_back(std::move(record));
        return true;
    }

    // When the video list is full, the audio entry is still tried.
    if (void* entry = record.module.Symbol(kVideoEntryName);
        entry && videos_.size() < kMaxRecords) {
        record.entry = entry;
        if (ReadEffectName<VideoPlugin>(record.video_entry(), &record.display_name)) {
            videos_.push_back(std::move(record));
            return true;
        }
    }

    if (void* entry = record.module.Symbol(kAudioEntryName);
        entry && audios_.size() < kMaxRecords) {
        // This overwrites the entry kept from the video attempt.
        record.entry = entry;
        if (ReadEffectName<AudioPlugin>(record.audio_entry(), &record.display_name)) {
            audios_.push_back(std::move(record));
            return true;
        }
    }
    return false;
}

void PluginLists::UnloadPlugins() {
    // Objects are destroyed while their records, and so their modules, are still held.
    for (PluginRecord& record : exports_) {
        if (record.instance)
            record.instance->operations->destroy(record.instance);
        record.instance = nullptr;
    }
    exports_.clear();
    videos_.clear();
    audios_.clear();
}

std::string PluginLists::ExportDisplayName(const PluginRecord& record) {
    std::string name = record.instance ? BoundedName(record.instance->display_name) : std::string();
    return name.empty() ? record.file_name : name;
}

ExportPlugin* ChooseExportPlugin(Desktop& desktop, const PluginLists& lists, bool audio_present,
                                 bool video_present) {
    if ((!audio_present && !video_present) || lists.exports().empty())
        return nullptr;
    const std::span<const PluginRecord> records = lists.exports();
    Menu menu;
    for (std::size_t i = 0; i < records.size(); ++i) {
        ExportPlugin* plugin = records[i].instance;
        // Plug-ins that refuse get no item, which leaves gaps in the ids. For example, with three
        // exports where the second refuses, the menu holds ids 1 and 3.
        if (plugin->operations->can_export(plugin, audio_present ? 1 : 0, video_present ? 1 : 0))
            menu.AddCommand(static_cast<int>(i) + 1, PluginLists::ExportDisplayName(records[i]));
    }
    const int chosen = desktop.ShowPopupMenu(menu);
    // CanChoose rejects an id that is in range but was never added, such as 2 in that example.
    if (chosen < 1 || static_cast<std::size_t>(chosen) > records.size() || !menu.CanChoose(chosen))
        return nullptr;
    return records[static_cast<std::size_t>(chosen) - 1].instance;
}

const PluginRecord* ChoosePluginRecord(Desktop& desktop, std::span<const PluginRecord> records) {
    Menu menu;
    for (std::size_t i = 0; i < records.size(); ++i)
        menu.AddCommand(static_cast<int>(i) + 1, records[i].display_name.empty()
                                                     ? records[i].file_name
                                                     : records[i].display_name);
    const int chosen = desktop.ShowPopupMenu(menu);
    // No CanChoose test is needed here because every record gets an item.
    if (chosen < 1 || static_cast<std::size_t>(chosen) > records.size())
        return nullptr;
    return &records[static_cast<std::size_t>(chosen) - 1];
}

} // namespace vellum
