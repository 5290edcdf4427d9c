/*
 * Opens a project from an address: after the save-changes question the user types an address, and
 * it is downloaded with the wait cursor shown and then loaded.
 */
#include "app/internet_commands.h"

#include <optional>
#include <string>

#include "app/project_commands.h"
#include "platform/desktop.h"
#include "platform/internet_session.h"
#include "platform/string_table.h"
#include "project/clip.h"

namespace vellum {

bool OpenProjectUrl(Clip& root) {
    if (!SaveChangesPrompt(root))
        return false;
    TextEntryRequest request;
    request.title = StringById(kCmdOpenProjectUrl);
    request.prompt = StringById(kCmdOpenProjectUrl);
    request.initial = SiteAddress();
    const std::optional<std::string> address = CurrentDesktop().AskText(request);
    if (!address || address->empty())
        return false;
    Desktop& desktop = CurrentDesktop();
    ShowWaitCursor(desktop);
    const std::string path = DownloadMediaUrl(*address);
    RestoreCursor(desktop);
    // An empty path stands for a failed download, and loading is then not tried.
    return !path.empty() && LoadProjectFile(root, path);
}

} // namespace vellum
