#pragma once
// The binary interface between the program and its plug-in libraries. Host and
// plug-ins are built separately, so everything here is layout: plain structs
// of fixed-width integers, pointers and doubles, each object starting with a
// pointer to its table of operations. The tables are explicit structs of
// function pointers rather than C++ virtual functions, so that slot order is
// visible in the source and checked below, and no compiler's vtable rules
// (two destructor slots, thunks) can shift it.
//
// A library exports exactly one entry point, which tells its kind:
//   VellumExportPlugin  an export plug-in: the make hands it frames and sound
//   VellumVideoPlugin   a video effect plug-in: one object per effect made
//   VellumAudioPlugin   an audio effect plug-in: listed, named, not run
// and the word VellumPluginInterface, which must equal
// kPluginInterfaceVersion. The loader reads the word before it runs any of
// the library's code, so a plug-in built against another layout is refused
// instead of being called with the wrong offsets.
//
// Ownership: frames and sound cross by pointer for the length of one call
// and stay the host's; texts a plug-in hands out (display name, extension)
// stay the plug-in's and must live as long as its object. Booleans travel as
// 32-bit integers (0 or 1) and come back as bytes.
//
// Threads: an export plug-in's Begin, End, WriteVideo and WriteAudio run on
// the host's worker thread during a make; its other operations on the
// interface thread, never at the same time as a make.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vellum {

// Bump whenever a layout or a table below changes.
inline constexpr std::uint32_t kPluginInterfaceVersion = 0x564C0001;

inline constexpr char kExportEntryName[] = "VellumExportPlugin";
inline constexpr char kVideoEntryName[] = "VellumVideoPlugin";
inline constexpr char kAudioEntryName[] = "VellumAudioPlugin";
inline constexpr char kInterfaceWordName[] = "VellumPluginInterface";

// Text fields of the export object hold 500 bytes with the terminator.
inline constexpr std::size_t kExportTextSize = 500;

// Bit 0 of the destructor's flags: free the memory as well.
inline constexpr std::uint32_t kDestructFree = 1;

// The sound of a make as WriteAudio hands it over: PCM at this many frames a
// second, 16-bit signed little-endian samples, two channels interleaved left
// first. Plug-ins read the format from here rather than assuming it.
inline constexpr std::int32_t kExportSampleRate = 44100;
inline constexpr std::int32_t kExportChannels = 2;
inline constexpr std::int32_t kExportBitsPerSample = 16;

// --- The frame access record -----------------------------------------------

// A locked picture as handed to WriteVideo and to video plug-ins: rows top
// first, `pitch` pixels apart (the width rounded up to a multiple of 4), each
// pixel a 32-bit word whose bytes in memory are blue, green, red, alpha.
struct FrameAccess {
    std::int32_t width;
    std::int32_t height;
    std::int32_t pitch;
    std::uint32_t* pixels; // the first pixel of the top row
};

// --- Export plug-ins -------------------------------------------------------
//
// Calls to one export object never overlap. Begin and End come from the
// thread that runs the make; WriteVideo and WriteAudio, in frame order, may
// come from another one of the host's threads (encoding overlaps with drawing
// the next frame), so a plug-in keeps no per-thread state between them.

struct ExportPlugin;

struct ExportPluginOperations {
    // Slot 0: runs the destructor; with kDestructFree also frees the object.
    ExportPlugin* (*destruct)(ExportPlugin* self, std::uint32_t flags);
    // Slot 1: destroys the object (slot 0 with kDestructFree).
    void (*destroy)(ExportPlugin* self);
    // Slot 2: non-zero when ready to take frames. `owner_window` is the
    // host's main QWidget, or null in a headless run.
    std::int32_t (*begin)(ExportPlugin* self, void* owner_window);
    // Slot 3: completes and closes the output; zero when the file could not
    // be completed (a full disk, a failed close), which fails the make.
    std::int32_t (*end)(ExportPlugin* self);
    // Slot 4: non-zero when the user confirmed.
    std::uint8_t (*show_options)(ExportPlugin* self, void* owner_window);
    // Slot 5: one picture at time_ms.
    std::int32_t (*write_video)(ExportPlugin* self, std::int32_t time_ms, const FrameAccess* frame);
    // Slot 6: `count` bytes of the make's sound (kExportSampleRate,
    // kExportBitsPerSample, kExportChannels), starting at time_ms.
    std::int32_t (*write_audio)(ExportPlugin* self, std::int32_t time_ms, const std::uint8_t* bytes,
                                std::int32_t count);
    // Slot 7: whether the plug-in can write a make with these kinds.
    std::uint8_t (*can_export)(ExportPlugin* self, std::int32_t audio_present,
                               std::int32_t video_present);
    // Slot 8: the output's extension with its dot.
    const char* (*file_extension)(ExportPlugin* self, std::int32_t video_present,
                                  std::int32_t audio_present);
};

// The part of an export plug-in object that host and plug-in share. The
// plug-in's constructor clears it (InitExportPlugin); the host fills the
// "given" flags and their values before Begin through the setters below.
struct ExportPlugin {
    const ExportPluginOperations* operations;
    std::uint8_t plugin_private[20];
    const char* display_name; // menu label and dialog title
    std::int32_t output_file_given;
    // Begin may write back the name it really writes (the given name with
    // the extension of the format it chose); the host reports that one.
    char output_file[kExportTextSize];
    std::int32_t title_given;
    char title[kExportTextSize];
    std::int32_t author_given;
    char author[kExportTextSize];
    std::int32_t copyright_given;
    char copyright[kExportTextSize];
    std::int32_t comment_given; // set only for a part of a make split over machines
    char comment[kExportTextSize];
    std::int32_t software_given;
    char software[kExportTextSize];
    std::int32_t video_given;
    std::int32_t video_present;
    std::int32_t audio_given;
    std::int32_t audio_present;
    std::int32_t width_given;
    std::int32_t width;
    std::int32_t height_given;
    std::int32_t height;
    std::int32_t unused_given; // cleared by the plug-in, never used
    std::int32_t unused_value;
    std::int32_t frame_rate_given;
    double frames_per_second;
};

// --- Effect plug-ins -------------------------------------------------------

// One parameter of a video plug-in: registered as a variable of the effect.
struct PluginParameter {
    std::int32_t label_id; // string id of the caption; 0 shows the key
    const char* key;       // the variable's name
    std::int32_t flags;    // kParameterHeading, kParameterSwitch
    std::int32_t unused;
    double minimum;
    double maximum;
    double default_value;
    double current; // written by the host before every Process
};

inline constexpr std::int32_t kParameterHeading = 1; // bit 0: a group heading
inline constexpr std::int32_t kParameterSwitch = 2;  // bit 1: an on/off switch

struct VideoPlugin;

struct VideoPluginOperations {
    VideoPlugin* (*destruct)(VideoPlugin* self, std::uint32_t flags); // slot 0
    void (*destroy)(VideoPlugin* self);                               // slot 1
    // Slot 2: writes destination pixels inside [left, right) x [top, bottom)
    // only; the destination already holds a copy of the source.
    std::int32_t (*process)(VideoPlugin* self, const FrameAccess* source,
                            const FrameAccess* destination, std::int32_t left, std::int32_t top,
                            std::int32_t right, std::int32_t bottom);
};

// The shared head of a video plug-in object. `parameter_count` records of
// PluginParameter follow it directly (at sizeof(VideoPlugin)).
struct VideoPlugin {
    const VideoPluginOperations* operations;
    std::int32_t plugin_private;
    const char* display_name; // read once, at load
    std::int32_t parameter_count;
};

struct AudioPlugin;

struct AudioPluginOperations {
    AudioPlugin* (*destruct)(AudioPlugin* self, std::uint32_t flags); // slot 0
    void (*destroy)(AudioPlugin* self);                               // slot 1
};

// An audio plug-in matches the video plug-in's head up to the display name.
struct AudioPlugin {
    const AudioPluginOperations* operations;
    std::int32_t plugin_private;
    const char* display_name;
};

// The parameter records behind a video plug-in's head.
inline PluginParameter* ParametersOf(VideoPlugin* plugin) {
    return reinterpret_cast<PluginParameter*>(reinterpret_cast<std::uint8_t*>(plugin) +
                                              sizeof(VideoPlugin));
}

using ExportPluginEntry = ExportPlugin* (*)();
using VideoPluginEntry = VideoPlugin* (*)();
using AudioPluginEntry = AudioPlugin* (*)();

// --- The 64-bit layout -----------------------------------------------------
// Offsets follow the field order with natural alignment; a change here is a
// change of the interface and needs a new kPluginInterfaceVersion.

static_assert(sizeof(void*) == 8, "the plug-in interface is laid out for 64-bit systems");

static_assert(offsetof(FrameAccess, width) == 0);
static_assert(offsetof(FrameAccess, height) == 4);
static_assert(offsetof(FrameAccess, pitch) == 8);
static_assert(offsetof(FrameAccess, pixels) == 16);
static_assert(sizeof(FrameAccess) == 24);

static_assert(offsetof(ExportPluginOperations, destruct) == 0 * 8);
static_assert(offsetof(ExportPluginOperations, destroy) == 1 * 8);
static_assert(offsetof(ExportPluginOperations, begin) == 2 * 8);
static_assert(offsetof(ExportPluginOperations, end) == 3 * 8);
static_assert(offsetof(ExportPluginOperations, show_options) == 4 * 8);
static_assert(offsetof(ExportPluginOperations, write_video) == 5 * 8);
static_assert(offsetof(ExportPluginOperations, write_audio) == 6 * 8);
static_assert(offsetof(ExportPluginOperations, can_export) == 7 * 8);
static_assert(offsetof(ExportPluginOperations, file_extension) == 8 * 8);
static_assert(sizeof(ExportPluginOperations) == 9 * 8);

static_assert(offsetof(ExportPlugin, operations) == 0);
static_assert(offsetof(ExportPlugin, plugin_private) == 8);
static_assert(offsetof(ExportPlugin, display_name) == 32);
static_assert(offsetof(ExportPlugin, output_file_given) == 40);
static_assert(offsetof(ExportPlugin, output_file) == 44);
static_assert(offsetof(ExportPlugin, title_given) == 544);
static_assert(offsetof(ExportPlugin, title) == 548);
static_assert(offsetof(ExportPlugin, author_given) == 1048);
static_assert(offsetof(ExportPlugin, author) == 1052);
static_assert(offsetof(ExportPlugin, copyright_given) == 1552);
static_assert(offsetof(ExportPlugin, copyright) == 1556);
static_assert(offsetof(ExportPlugin, comment_given) == 2056);
static_assert(offsetof(ExportPlugin, comment) == 2060);
static_assert(offsetof(ExportPlugin, software_given) == 2560);
static_assert(offsetof(ExportPlugin, software) == 2564);
static_assert(offsetof(ExportPlugin, video_given) == 3064);
static_assert(offsetof(ExportPlugin, video_present) == 3068);
static_assert(offsetof(ExportPlugin, audio_given) == 3072);
static_assert(offsetof(ExportPlugin, audio_present) == 3076);
static_assert(offsetof(ExportPlugin, width_given) == 3080);
static_assert(offsetof(ExportPlugin, width) == 3084);
static_assert(offsetof(ExportPlugin, height_given) == 3088);
static_assert(offsetof(ExportPlugin, height) == 3092);
static_assert(offsetof(ExportPlugin, unused_given) == 3096);
static_assert(offsetof(ExportPlugin, unused_value) == 3100);
static_assert(offsetof(ExportPlugin, frame_rate_given) == 3104);
static_assert(offsetof(ExportPlugin, frames_per_second) == 3112);
static_assert(sizeof(ExportPlugin) == 3120);

static_assert(offsetof(PluginParameter, label_id) == 0);
static_assert(offsetof(PluginParameter, key) == 8);
static_assert(offsetof(PluginParameter, flags) == 16);
static_assert(offsetof(PluginParameter, unused) == 20);
static_assert(offsetof(PluginParameter, minimum) == 24);
static_assert(offsetof(PluginParameter, maximum) == 32);
static_assert(offsetof(PluginParameter, default_value) == 40);
static_assert(offsetof(PluginParameter, current) == 48);
static_assert(sizeof(PluginParameter) == 56);

static_assert(offsetof(VideoPluginOperations, destruct) == 0);
static_assert(offsetof(VideoPluginOperations, destroy) == 8);
static_assert(offsetof(VideoPluginOperations, process) == 16);
static_assert(offsetof(VideoPlugin, operations) == 0);
static_assert(offsetof(VideoPlugin, plugin_private) == 8);
static_assert(offsetof(VideoPlugin, display_name) == 16);
static_assert(offsetof(VideoPlugin, parameter_count) == 24);
static_assert(sizeof(VideoPlugin) == 32);
static_assert(sizeof(VideoPlugin) % alignof(PluginParameter) == 0);

static_assert(offsetof(AudioPluginOperations, destruct) == 0);
static_assert(offsetof(AudioPluginOperations, destroy) == 8);
static_assert(offsetof(AudioPlugin, operations) == offsetof(VideoPlugin, operations));
static_assert(offsetof(AudioPlugin, plugin_private) == offsetof(VideoPlugin, plugin_private));
static_assert(offsetof(AudioPlugin, display_name) == offsetof(VideoPlugin, display_name));

// --- Filling the shared part -----------------------------------------------
// Used by the host before Begin (and by tests playing the host).

// What the plug-in's constructor does first: every "given" flag, every text
// and the display name cleared, the table set.
inline void InitExportPlugin(ExportPlugin* plugin, const ExportPluginOperations* operations) {
    std::memset(static_cast<void*>(plugin), 0, sizeof(ExportPlugin));
    plugin->operations = operations;
}

// Copies a non-empty text shorter than kExportTextSize with its terminator
// and sets the flag; anything else leaves both as they were and answers false.
inline bool SetExportText(char (&field)[kExportTextSize], std::int32_t& given,
                          std::string_view text) {
    if (text.empty() || text.size() >= kExportTextSize)
        return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    given = 1;
    return true;
}

// Numbers are always stored.
inline void SetExportNumber(std::int32_t& field, std::int32_t& given, std::int32_t value) {
    field = value;
    given = 1;
}

// The text of a field whose flag is set, else empty. Bounded by the field
// even when the other side forgot the terminator.
inline std::string_view ExportText(const char (&field)[kExportTextSize], std::int32_t given) {
    if (!given)
        return {};
    const void* end = std::memchr(field, '\0', kExportTextSize);
    return {field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field)
                       : kExportTextSize};
}

// --- For plug-in authors ---------------------------------------------------
// A plug-in class T derives from ExportPlugin, has no virtual functions and
// provides the member functions named below; ExportPluginTable<T>::kTable is
// its table. Its constructor calls InitExportPlugin(this, &kTable) first.

template <class T> struct ExportPluginTable {
    static ExportPlugin* Destruct(ExportPlugin* self, std::uint32_t flags) {
        T* object = static_cast<T*>(self);
        if (flags & kDestructFree)
            delete object;
        else
            object->~T();
        return self;
    }
    static void Destroy(ExportPlugin* self) { Destruct(self, kDestructFree); }
    static std::int32_t Begin(ExportPlugin* self, void* owner) {
        return static_cast<T*>(self)->Begin(owner) ? 1 : 0;
    }
    static std::int32_t End(ExportPlugin* self) { return static_cast<T*>(self)->End() ? 1 : 0; }
    static std::uint8_t ShowOptions(ExportPlugin* self, void* owner) {
        return static_cast<T*>(self)->ShowOptions(owner) ? 1 : 0;
    }
    static std::int32_t WriteVideo(ExportPlugin* self, std::int32_t time_ms,
                                   const FrameAccess* frame) {
        return frame && static_cast<T*>(self)->WriteVideo(time_ms, *frame) ? 1 : 0;
    }
    static std::int32_t WriteAudio(ExportPlugin* self, std::int32_t time_ms,
                                   const std::uint8_t* bytes, std::int32_t count) {
        if (count < 0 || (count > 0 && !bytes))
            return 0;
        return static_cast<T*>(self)->WriteAudio(time_ms, bytes, count) ? 1 : 0;
    }
    static std::uint8_t CanExport(ExportPlugin* self, std::int32_t audio, std::int32_t video) {
        return static_cast<T*>(self)->CanExport(audio != 0, video != 0) ? 1 : 0;
    }
    static const char* FileExtension(ExportPlugin* self, std::int32_t video, std::int32_t audio) {
        return static_cast<T*>(self)->FileExtension(video != 0, audio != 0);
    }

    static constexpr ExportPluginOperations kTable = {
        Destruct,   Destroy,    Begin,     End,           ShowOptions,
        WriteVideo, WriteAudio, CanExport, FileExtension,
    };
};

} // namespace vellum

// Every plug-in library says which layout it was built against.
#define VELLUM_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#define VELLUM_DECLARE_PLUGIN_INTERFACE()                                                          \
    VELLUM_PLUGIN_EXPORT const std::uint32_t VellumPluginInterface = vellum::kPluginInterfaceVersion
