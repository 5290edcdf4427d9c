/*
 * Opens a media file into a clip, and gives text and gradient clips their generator. OpenMedia
 * settles the path in steps: an internet address is downloaded first, a relative path is joined to
 * the folder of the current ProjectFolderScope, and a file that is still missing is relocated with
 * questions to the user. The clip then takes the media, its name and path, its variables, its time
 * mapper and its first picture, and is then applied.
 */
#include "project/open_media.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "project/clip.h"
#include "platform/desktop.h"
#include "platform/internet_session.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/workspace_settings.h"
#include "variables/registrations.h"

namespace vellum {

namespace {

constexpr int kIdsImportTitle = 14;
constexpr int kIdsLocateQuestion = 295;
constexpr int kIdsQuestion = 302;
constexpr int kIdsDoYouWantToLoad = 501;
constexpr int kIdsInsteadOf = 502;
constexpr int kIdsError = 590;

bool FileExists(const std::string& path) {
    std::error_code error;
    // The error_code overload does not throw, so a missing or unreadable path simply gives false.
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

bool AskYesNo(const std::string& text) {
    MessageBoxRequest request;
    request.caption = StringById(kIdsQuestion);
    request.text = text;
    request.kind = MessageKind::Question;
    request.buttons = MessageButtons::YesNo;
    return CurrentDesktop().ShowMessage(request) == MessageAnswer::Yes;
}

// Where a file that is not at its stored path may be now: in the folder last
// used for media, or wherever the user points. Empty when the user gives up.
std::string Relocate(const std::string& path) {
    WorkspaceSettings& settings = CurrentWorkspaceSettings();
    const std::string name = FileNamePart(NormalizeSlashes(path));
    // The media-folder shortcut is tried only when a folder has been set and the path has a file
    // name part; otherwise the user is asked straight away.
    if (!settings.media_folder.empty() && !name.empty()) {
        std::string folder = settings.media_folder;
        if (folder.back() != '/')
            folder += '/';
        const std::string candidate = folder + name;
        if (FileExists(candidate)) {
            char text[2048];
            std::snprintf(text, sizeof text, "%s \n \"%s\"\n %s \n %s",
                          StringById(kIdsDoYouWantToLoad).c_str(), candidate.c_str(),
                          StringById(kIdsInsteadOf).c_str(), path.c_str());
            if (AskYesNo(text))
                return candidate;
        }
    }
    // Reached when there is no shortcut or the user declined it; answering No ends the search with
    // an empty path, which OpenMedia reports as failure.
    if (!AskYesNo("\"" + path + "\"\n\n" + StringById(kIdsLocateQuestion)))
        return {};
    FileDialogRequest dialog;
    dialog.mode = FileDialogMode::Open;
    dialog.title = StringById(kIdsImportTitle);
    dialog.filters = {{StringById(kIdsImportTitle), kMediaFileFilter}};
    dialog.initial_folder = settings.media_folder;
    const std::string chosen = CurrentDesktop().ChooseFile(dialog);
    // The chosen file's folder becomes the media folder, so the next missing file is looked for
    // beside it first; a cancelled dialog leaves the setting unchanged.
    if (!chosen.empty())
        settings.media_folder = FolderPart(chosen);
    return chosen;
}

void ShowPathTooLong(const std::string& path) {
    CurrentDesktop().Message(
        StringById(kIdsError),
        "This file cannot be used: its path is longer than a project can store (" +
            std::to_string(kMaxMediaPathBytes) + " characters).\n\n\"" + path + "\"",
        MessageKind::Error);
}

// The mapper runs from the start of the media to its end over the clip.
void InitTimeMapper(Clip& clip, int duration_ms) {
    Variable* mapper = clip.variables().find_by_id(kClipTimeMapper.id);
    if (!mapper || duration_ms <= 0)
        return;
    // Old keys are cleared so that the mapper holds exactly two: time 0 maps to 0.0 and the
    // duration maps to 1.0, for example 5000 ms for a five-second file.
    mapper->clear_keys();
    mapper->set_key(0, 0.0);
    mapper->set_key(duration_ms, 1.0);
}

} // namespace

bool IsInternetLocation(std::string_view path) {
    return StartsWithNoCase(path, "http://") || StartsWithNoCase(path, "https://") ||
           StartsWithNoCase(path, "ftp://");
}

bool OpenMedia(Clip& clip, const std::string& stored_path) {
    std::string path = stored_path;
    if (IsInternetLocation(stored_path)) {
        // The downloaded file is opened instead; without a session or when
        // the download fails there is nothing to open.
        path = DownloadMediaUrl(stored_path);
        if (path.empty())
            return false;
    }
    const std::string* project_folder = ProjectFolderScope::current();
    // A path that does not start with '/' is joined to the project folder, and a slash is added
    // only when the folder lacks one: "/p" and "clips/a.avi" give "/p/clips/a.avi".
    if (!path.empty() && path[0] != '/' && project_folder && !project_folder->empty())
        path = *project_folder + (project_folder->back() == '/' ? "" : "/") + path;
    if (!FileExists(path)) {
        path = Relocate(path);
        if (path.empty())
            return false;
    }
    const std::string name = FileNamePart(NormalizeSlashes(path));
    if (path.size() > kMaxMediaPathBytes || name.size() > kMaxClipNameBytes) {
        ShowPathTooLong(path);
        return false;
    }
    std::unique_ptr<ClipMedia> media = OpenClipMedia(path);
    if (!media)
        return false;

    // The reference is taken before the move, because media is empty afterwards; the clip owns the
    // object from then on.
    ClipMedia& opened = *media;
    clip.SetMedia(std::move(media));
    SetHeaderText(clip.header().name, name);
    SetHeaderText(clip.header().media_path, path);
    if (opened.has_video())
        clip.set_frame_rect(Rect{0, 0, opened.width(), opened.height()});
    // A still picture has no time of its own to map.
    const bool timed =
        opened.has_audio() || (opened.has_video() && opened.kind() != ClipMedia::Kind::Picture);
    RegisterMediaClipVariables(clip, timed);
    if (timed)
        InitTimeMapper(clip, opened.duration_ms());

    if (opened.has_video()) {
        if (!opened.ReadsFirstFrame()) {
            // A video whose first frame cannot be read leaves the clip reset, so it does not hold
            // media it cannot show.
            clip.Reset();
            return false;
        }
        clip.header().picture_read = kPictureReadMark;
    }
    clip.Apply();
    return true;
}

bool CreateGenerator(Clip& clip, int type_id) {
    // An existing generator is kept, so a repeated call does not make a second one.
    if (clip.generator())
        return true;
    if (type_id != kClipTypeText && type_id != kClipTypeGradient)
        return false;
    std::unique_ptr<UIControl> generator = CreateGeneratorObject(type_id, clip);
    if (!generator)
        return false;
    clip.SetGenerator(std::move(generator));
    return true;
}

} // namespace vellum
