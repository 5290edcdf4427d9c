// Small plug-in libraries for the loader tests, one source built several
// times. Which entries a build exports is chosen by definitions:
//   TEST_EXPORT          an export plug-in ("Test Export"); with
//   TEST_VIDEO_ONLY        CanExport only when video is present
//   TEST_NULL_EXPORT       the export entry gives no object
//   TEST_END_FAILS         End answers that the file could not be completed
//   TEST_VIDEO           a video plug-in ("Test Video") with three parameters
//   TEST_AUDIO           an audio plug-in ("Test Audio")
//   TEST_WRONG_INTERFACE the interface word of another layout; its entries
//                        abort, so a loader that calls them ends the test
// Every build exports TestPluginLiveObjects() and TestPluginCalls(), which a
// test reads through a handle of its own (the library stays loaded while that
// handle is open).

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "plugin/plugin_interface.h"

using namespace vellum;

namespace {

int g_live = 0;
int g_calls = 0;

#ifdef TEST_EXPORT
struct TestExport : ExportPlugin {
    TestExport() {
        InitExportPlugin(this, &ExportPluginTable<TestExport>::kTable);
        display_name = "Test Export";
        ++g_live;
    }
    ~TestExport() { --g_live; }

    bool Begin(void*) { return ++g_calls, true; }
    bool End() {
        ++g_calls;
#ifdef TEST_END_FAILS
        return false;
#else
        return true;
#endif
    }
    bool ShowOptions(void*) { return ++g_calls, true; }
    bool WriteVideo(int, const FrameAccess&) { return ++g_calls, true; }
    bool WriteAudio(int, const std::uint8_t*, int) { return ++g_calls, true; }
    bool CanExport(bool audio, bool video) {
#ifdef TEST_VIDEO_ONLY
        (void)audio;
        return video;
#else
        return audio || video;
#endif
    }
    const char* FileExtension(bool, bool) {
        return ".tst";
    }
};
#endif

#ifdef TEST_VIDEO
// Adds "Amount" x 255 to the red byte of every pixel in the rectangle, when
// "Enabled" is on.
struct TestVideo {
    VideoPlugin head;
    PluginParameter parameters[3];
};
static_assert(offsetof(TestVideo, parameters) == sizeof(VideoPlugin));

VideoPlugin* DestructVideo(VideoPlugin* self, std::uint32_t flags) {
    --g_live;
    if (flags & kDestructFree)
        delete reinterpret_cast<TestVideo*>(self);
    return self;
}
void DestroyVideo(VideoPlugin* self) {
    DestructVideo(self, kDestructFree);
}
std::int32_t ProcessVideo(VideoPlugin* self, const FrameAccess* source,
                          const FrameAccess* destination, std::int32_t left, std::int32_t top,
                          std::int32_t right, std::int32_t bottom) {
    ++g_calls;
    const TestVideo* plugin = reinterpret_cast<TestVideo*>(self);
    const double amount = plugin->parameters[1].current;
    const bool enabled = plugin->parameters[2].current >= 0.5;
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* in = source->pixels + static_cast<std::ptrdiff_t>(y) * source->pitch;
        std::uint32_t* out =
            destination->pixels + static_cast<std::ptrdiff_t>(y) * destination->pitch;
        for (int x = left; x < right; ++x) {
            std::uint32_t red = (in[x] >> 16) & 0xFF;
            if (enabled)
                red = std::min<std::uint32_t>(255, red + static_cast<std::uint32_t>(amount * 255));
            out[x] = (in[x] & 0xFF00FFFF) | (red << 16);
        }
    }
    return 1;
}
constexpr VideoPluginOperations kVideoTable = {DestructVideo, DestroyVideo, ProcessVideo};
#endif

#ifdef TEST_AUDIO
AudioPlugin* DestructAudio(AudioPlugin* self, std::uint32_t flags) {
    --g_live;
    if (flags & kDestructFree)
        delete self;
    return self;
}
void DestroyAudio(AudioPlugin* self) {
    DestructAudio(self, kDestructFree);
}
constexpr AudioPluginOperations kAudioTable = {DestructAudio, DestroyAudio};
#endif

} // namespace

#ifdef TEST_WRONG_INTERFACE
VELLUM_PLUGIN_EXPORT const std::uint32_t VellumPluginInterface = kPluginInterfaceVersion + 1;
#else
VELLUM_DECLARE_PLUGIN_INTERFACE();
#endif

VELLUM_PLUGIN_EXPORT int TestPluginLiveObjects() {
    return g_live;
}
VELLUM_PLUGIN_EXPORT int TestPluginCalls() {
    return g_calls;
}

#ifdef TEST_EXPORT
VELLUM_PLUGIN_EXPORT ExportPlugin* VellumExportPlugin() {
#ifdef TEST_WRONG_INTERFACE
    std::abort();
#endif
#ifdef TEST_NULL_EXPORT
    return nullptr;
#else
    return new TestExport;
#endif
}
#endif

#ifdef TEST_VIDEO
VELLUM_PLUGIN_EXPORT VideoPlugin* VellumVideoPlugin() {
#ifdef TEST_WRONG_INTERFACE
    std::abort();
#endif
    auto* plugin = new TestVideo{};
    plugin->head.operations = &kVideoTable;
    plugin->head.display_name = "Test Video";
    plugin->head.parameter_count = 3;
    plugin->parameters[0] = {0, "Test Settings", kParameterHeading, 0, 0, 0, 0, 0};
    plugin->parameters[1] = {0, "Amount", 0, 0, 0.0, 1.0, 0.25, 0};
    plugin->parameters[2] = {0, "Enabled", kParameterSwitch, 0, 0.0, 1.0, 1.0, 0};
    ++g_live;
    return &plugin->head;
}
#endif

#ifdef TEST_AUDIO
VELLUM_PLUGIN_EXPORT AudioPlugin* VellumAudioPlugin() {
    auto* plugin = new AudioPlugin{};
    plugin->operations = &kAudioTable;
    plugin->display_name = "Test Audio";
    ++g_live;
    return plugin;
}
#endif
