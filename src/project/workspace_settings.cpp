#include "project/workspace_settings.h"

#include "platform/user.h"

namespace vellum {

namespace {

WorkspaceSettings Defaults() {
    WorkspaceSettings settings;
    settings.author = UserName();
    settings.copyright = settings.author;
    settings.language = UserLanguage();
    return settings;
}

} // namespace

WorkspaceSettings& CurrentWorkspaceSettings() {
    static WorkspaceSettings settings = Defaults();
    return settings;
}

} // namespace vellum
