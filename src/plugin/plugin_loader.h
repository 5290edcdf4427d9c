#pragma once
// The plug-in libraries of the program's "plugins" folder, kept in three
// lists by kind (export, video effect, audio effect). The media engine holds
// one PluginLists for the life of the program: it loads them at start-up and
// unloads them at exit; everything here runs on the interface thread.
//
// An export plug-in's object is made once at load and kept until unload. An
// effect plug-in's entry is called once at load only to learn its display
// name (that object is destroyed at once) and again for every effect of its
// kind that is made (plugin_effect.h).

#include <span>
#include <string>
#include <vector>

#include "plugin/plugin_interface.h"
#include "platform/dynamic_library.h"

namespace vellum {

class Desktop;

struct PluginRecord {
    DynamicLibrary module;
    void* entry = nullptr;            // the entry point found, as its kind's entry type
    ExportPlugin* instance = nullptr; // export plug-ins only
    std::string file_name;            // without folder; no library is loaded twice
    std::string display_name;         // effect plug-ins: the name given at load

    ExportPluginEntry export_entry() const { return reinterpret_cast<ExportPluginEntry>(entry); }
    VideoPluginEntry video_entry() const { return reinterpret_cast<VideoPluginEntry>(entry); }
    AudioPluginEntry audio_entry() const { return reinterpret_cast<AudioPluginEntry>(entry); }
};

inline constexpr char kFixedExportPlugin[] = "streamout.so";
inline constexpr char kPluginFolder[] = "plugins/";
inline constexpr char kPluginPattern[] = "*.so";

class PluginLists {
public:
    // Records per list; a library of a kind whose list is full is refused.
    static constexpr std::size_t kMaxRecords = 128;
    // Effect plug-in names are kept as a 256-byte field would hold them.
    static constexpr std::size_t kMaxDisplayName = 255;

    PluginLists() = default;
    ~PluginLists();
    PluginLists(const PluginLists&) = delete;
    PluginLists& operator=(const PluginLists&) = delete;

    // The fixed export plug-in "plugins/streamout.so" first, then every
    // "plugins/*.so" of the folder (a path ending in "/") in the order the
    // file search gives. Failures are ignored.
    void LoadPlugins(const std::string& program_folder);

    // True when the library is loaded now or a library of that file name
    // (ASCII case ignored) already was. False, with nothing kept, for a
    // library that cannot be loaded, was built against another interface,
    // exports no known entry, whose entry gives no object, or whose list is
    // full.
    bool LoadPlugin(const std::string& path);

    // Destroys every export object through its own table, then unloads every
    // library. The lists are empty afterwards.
    void UnloadPlugins();

    std::span<const PluginRecord> exports() const { return exports_; }
    std::span<const PluginRecord> videos() const { return videos_; }
    std::span<const PluginRecord> audios() const { return audios_; }

    // The name the user sees for an export plug-in: the name its object
    // points to, else the library's file name.
    static std::string ExportDisplayName(const PluginRecord& record);

private:
    bool IsLoaded(const std::string& file_name) const;

    std::vector<PluginRecord> exports_;
    std::vector<PluginRecord> videos_;
    std::vector<PluginRecord> audios_;
};

// The export menu: every export plug-in, in load order, whose CanExport
// accepts (audio, video), with id = its position + 1. None without audio and
// video, without export plug-ins, or when the user dismisses the menu.
ExportPlugin* ChooseExportPlugin(Desktop& desktop, const PluginLists& lists, bool audio_present,
                                 bool video_present);

// A menu of every record of an effect list (id = position + 1, label = the
// display name); the chosen record or none.
const PluginRecord* ChoosePluginRecord(Desktop& desktop, std::span<const PluginRecord> records);

} // namespace vellum
