/*
 * Builds the program's media engine at start-up. It registers itself and paints a status for each
 * stage into the window. When a display is available, it also installs the internet session, loads
 * the plug-ins beside the program, creates the work surfaces and shows a splash. Pictures live in
 * one store keyed by id, and the work surfaces are also kept as pointers for access by index. The
 * destructor undoes the effect-maker, plug-in and session installs in reverse order.
 */
#include "app/media_engine.h"

#include <cstdio>
#include <string>

#include "app/status_band.h"
#include "plugin/plugin_effect.h"
#include "media/picture_loader.h"
#include "platform/desktop.h"
#include "platform/internet_session.h"
#include "platform/main_window.h"
#include "platform/string_table.h"
#include "platform/paths.h"
#include "vellum/version.h"

extern const unsigned char kSplashPicture1[];
extern const std::size_t kSplashPicture1_size;
extern const unsigned char kSplashPicture2[];
extern const std::size_t kSplashPicture2_size;

namespace vellum {

namespace {

constexpr int kIdsCaptionError = 590;
constexpr int kIdsNoDisplay = 409;
constexpr int kIdsInitAvi = 21;
constexpr int kIdsInitDisplay = 22;
constexpr int kIdsInitTransform = 152;
constexpr int kIdsSearchEncoder = 202;
constexpr int kIdsInitInternet = 203;
constexpr int kIdsInitSurfaces = 573;
constexpr int kWorkSurfacePictureId = 0;
constexpr char kSplashFileName[] = "tmp048f7.jpg";

// The splash is drawn inset by a sixth of the width on each side, with the
// picture's 400:193 proportions, centred vertically and clipped to the client.
Rect SplashRect(const Rect& client) {
    const int inset = client.width() / 6;
    Rect r{client.left + inset, 0, client.right - inset, 0};
    // For example, a 1200 by 800 client gives an inset of 200, a width of 800 and a height of 800
    // * 193 / 400 = 386; the top is (800 - 386) / 2 = 207, so the rect spans 207 to 593.
    const int height = r.width() * 193 / 400;
    r.top = client.top + (client.height() - height) / 2;
    r.bottom = r.top + height;
    return Intersect(r, client);
}

bool WriteFile(const std::string& path, const unsigned char* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose runs even after a short write, and success needs both all bytes written and a clean
    // close.
    return std::fclose(f) == 0 && ok;
}

} // namespace

MediaEngine::MediaEngine(AppFrame* frame, MainWindow* window, bool display_available)
    : main_window_(window), display_available_(display_available) {
    set_engine(this);
    set_frame(frame);
    set_window(window);

    if (main_window_)
        ClearClientArea(*main_window_);
    ShowStartupStatus(kIdsInitAvi);
    ShowStartupStatus(kIdsInitDisplay);
    // Without a display the constructor stops after this message, so no session, plug-ins, work
    // surfaces or splash exist afterwards.
    if (!display_available_) {
        CurrentDesktop().Message(StringById(kIdsCaptionError), StringById(kIdsNoDisplay));
        return;
    }
    ShowStartupStatus(kIdsInitTransform);
    ShowStartupStatus(kIdsSearchEncoder);
    ShowStartupStatus(kIdsInitInternet);
    // The session opens its connection with the first download.
    internet_ = std::make_unique<InternetSession>(kProductCaption);
    SetCurrentInternetSession(internet_.get());
    plugins_.LoadPlugins(ProgramFolder());
    InstallPluginEffectMakers(&plugins_);
    ShowStartupStatus(kIdsInitSurfaces);
    CreateWorkSurfaces();
    LoadSplashPictures();
}

MediaEngine::~MediaEngine() {
    // Plug-in objects go before anything they could have been handed.
    InstallPluginEffectMakers(nullptr);
    plugins_.UnloadPlugins();
    // The global is cleared only while it still points at this session, so another installed
    // session is left alone.
    if (internet_ && CurrentInternetSession() == internet_.get())
        SetCurrentInternetSession(nullptr);
}

void MediaEngine::ShowStartupStatus(int id) {
    startup_statuses_.push_back(id);
    if (main_window_)
        PaintStatusBand(*main_window_, id);
}

void MediaEngine::CreateWorkSurfaces() {
    // Up to two surfaces are made; one that fails to create or register is skipped, so
    // work_surfaces_ may hold zero, one or two.
    for (int i = 0; i < 2; ++i) {
        auto surface = Surface::Create(kWorkSurfaceWidth, kWorkSurfaceHeight);
        if (!surface)
            continue;
        Surface* work = surface.get();
        if (pictures_.Append(kWorkSurfacePictureId, std::move(surface)))
            work_surfaces_.push_back(work);
    }
}

void MediaEngine::LoadSplashPictures() {
    const std::string folder = UserTempFolder();
    if (folder.empty())
        return;
    const std::string path = folder + kSplashFileName;
    struct Splash {
        const unsigned char* data;
        std::size_t size;
        int id;
    };
    const Splash splashes[] = {{kSplashPicture1, kSplashPicture1_size, kSplashPictureId1},
                               {kSplashPicture2, kSplashPicture2_size, kSplashPictureId2}};
    // Both pictures share one temporary path, and each is loaded before the next write replaces
    // the file.
    for (const Splash& s : splashes) {
        if (!WriteFile(path, s.data, s.size))
            continue;
        if (auto surface = LoadPictureFile(path))
            RegisterPicture(s.id, std::move(surface));
    }
    // Only the second splash is painted here, and only if it loaded and there is a window.
    Surface* second = FindPicture(kSplashPictureId2);
    if (second && main_window_)
        PaintPicture(*main_window_, *second, SplashRect(main_window_->ClientRect()));
}

bool MediaEngine::RegisterPicture(int id, std::unique_ptr<Surface> surface) {
    return pictures_.RegisterPicture(id, std::move(surface));
}

Surface* MediaEngine::FindPicture(int id) const {
    return pictures_.FindPicture(id);
}

Surface* MediaEngine::work_surface(int index) const {
    // Returns null for an index outside the surfaces that were made, which is every index when
    // none were.
    return index >= 0 && index < static_cast<int>(work_surfaces_.size()) ? work_surfaces_[index]
                                                                         : nullptr;
}

} // namespace vellum
