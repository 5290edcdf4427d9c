/*
 * Carries out the project file commands on the root clip: new, open, open an example, save, save
 * as, revert, and open from a URL. RunProjectCommand picks the function by command id. Commands
 * that would replace the current arrangement first ask through SaveChangesPrompt, and saves first
 * go through ConfirmApply so that pending changes are applied. Every question, message and file
 * dialog goes through the current Desktop. SaveProjectTo writes the target path and name into the
 * header before the project is serialised, and puts the old values back when the write fails.
 */
#include "app/project_commands.h"

#include <cstdio>
#include <cstdlib>

#include "app/internet_commands.h"
#include "app/workspace.h"
#include "project/clip.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "project/clip_model.h"
#include "project/project_file.h"
#include "project/workspace_settings.h"

namespace vellum {

namespace {

constexpr int kIdsDone = 220;
constexpr int kIdsUnknown = 197;
constexpr int kIdsQuestion = 302;
constexpr int kIdsSaveCurrentProject = 303;
constexpr int kIdsError = 590;
constexpr int kIdsConfirmApply = 691;
constexpr char kExampleFolder[] = "samps";

// A nonzero id takes the text from the string table and ignores `text`, so callers pass either 0
// with a built string or an id with an empty one; the caption is always the question string.
MessageAnswer Ask(int text_id_or_zero, const std::string& text, MessageButtons buttons) {
    MessageBoxRequest request;
    request.caption = StringById(kIdsQuestion);
    request.text = text_id_or_zero ? StringById(text_id_or_zero) : text;
    request.kind = MessageKind::Question;
    request.buttons = buttons;
    return CurrentDesktop().ShowMessage(request);
}

// The path goes in quotes on its own paragraph, and the reason follows on another.
void ShowSaveFailure(const std::string& path, const std::string& reason) {
    CurrentDesktop().Message(StringById(kIdsError),
                             "The project could not be saved; the file was left as it was.\n\n\"" +
                                 path + "\"\n\n" + reason,
                             MessageKind::Error);
}

// The project as the bytes of its file.
bool Serialise(const Clip& root, std::string* out) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream grows a malloc'd buffer as the record is written; buffer and size are final
    // only after fclose, which is why the copy comes after closing.
    std::FILE* stream = open_memstream(&buffer, &size);
    if (!stream)
        return false;
    const bool written = WriteClipRecord(stream, root);
    const bool closed = std::fclose(stream) == 0;
    // out is left untouched on any failure, and the buffer is freed either way, even when
    // WriteClipRecord stopped partway.
    if (written && closed && buffer)
        out->assign(buffer, size);
    std::free(buffer);
    // Success needs both the record write and the flush at close; a failed close means the buffer
    // may not hold every record.
    return written && closed;
}

// An empty answer means the dialog was cancelled and is passed on as it is. Any other answer gets
// its extension forced to .vpr, so a chosen "clip.txt" becomes "clip.vpr".
std::string ChooseProjectFile(FileDialogMode mode, const std::string& title,
                              const std::string& folder, const std::string& name) {
    FileDialogRequest request;
    request.mode = mode;
    request.title = title;
    request.filters = {{title, kProjectFilter}};
    request.initial_folder = folder;
    request.initial_name = name;
    request.default_extension = "vpr";
    const std::string chosen = CurrentDesktop().ChooseFile(request);
    return chosen.empty() ? chosen : EnsureProjectExtension(chosen);
}

// The dialog starts in the folder and with the file name of the current project path, both empty
// for a never-saved project; a cancel returns false, which stops the calling command.
bool RunSaveAsDialog(Clip& root) {
    const std::string current = ProjectPath(root);
    const std::string path = ChooseProjectFile(FileDialogMode::Save, StringById(kCmdSaveAs),
                                               FolderPart(current), FileNamePart(current));
    return !path.empty() && SaveProjectTo(root, path);
}

// The save-changes question comes before the dialog, so answering Cancel never shows the dialog;
// false means nothing was loaded or the load was not whole.
bool OpenChosenProject(Clip& root, const std::string& title, const std::string& folder,
                       const std::string& name) {
    if (!SaveChangesPrompt(root))
        return false;
    const std::string path = ChooseProjectFile(FileDialogMode::Open, title, folder, name);
    return !path.empty() && LoadProjectFile(root, path);
}

} // namespace

// Walks back from the end and stops at the first separator, so a dot in a folder name is not taken
// for an extension: "a.b/c" becomes "a.b/c.vpr", "c.txt" becomes "c.vpr" and "c." becomes "c.vpr".
std::string EnsureProjectExtension(std::string_view path) {
    for (std::size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (c == '\\' || c == '/' || c == ':')
            break;
        if (c == '.')
            return std::string(path.substr(0, i)) + kProjectExtension;
    }
    return std::string(path) + kProjectExtension;
}

std::string ProjectPath(const Clip& root) {
    return HeaderText(root.header().media_path);
}

// A root without unapplied changes needs no question; otherwise only Yes applies them and lets the
// command go on, while No stops it and applies nothing.
bool ConfirmApply(Clip& root) {
    if (!root.dirty())
        return true;
    if (Ask(kIdsConfirmApply, {}, MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    root.Apply();
    return true;
}

bool SaveChangesPrompt(Clip& root) {
    // Only an arrangement that holds at least one clip has work to lose; anything else lets the
    // command go on without a question.
    if (!root.is_arrangement() || root.clip_count() == 0)
        return true;
    const std::string path = ProjectPath(root);
    // The question names the project's path, or the unknown-name string for a project that has
    // none.
    const std::string text = StringById(kIdsSaveCurrentProject) + "\n\n\"" +
                             (path.empty() ? StringById(kIdsUnknown) : path) + "\"";
    // No drops the changes and goes on; Cancel, or any other answer, stops the command.
    switch (Ask(0, text, MessageButtons::YesNoCancel)) {
    case MessageAnswer::No:
        return true;
    case MessageAnswer::Yes:
        // A save that fails keeps the work: the command that asked stops.
        return path.empty() ? RunSaveAsDialog(root) : SaveProjectTo(root, path);
    default:
        return false;
    }
}

// The old path and name are kept so that a failed save can put them back. The committed copy of
// the header is changed only after the file has been replaced.
bool SaveProjectTo(Clip& root, const std::string& path) {
    const std::string name = FileNamePart(path);
    ClipHeader& header = root.header();
    const std::string old_path = HeaderText(header.media_path);
    const std::string old_name = HeaderText(header.name);
    // The file carries its own path: loading it restores where it was saved.
    if (!SetHeaderText(header.media_path, path) || !SetHeaderText(header.name, name)) {
        // SetHeaderText fails when the text does not fit its field, and the message names the
        // field's limit.
        ShowSaveFailure(path, "The path is longer than a project can store (" +
                                  std::to_string(kMaxMediaPathBytes) + " characters).");
        return false;
    }
    std::string data;
    std::string error;
    // The whole project is serialised in memory first, so the file is only touched once every
    // record has been written; ReplaceFileContents may fill error with its own reason.
    const bool saved = Serialise(root, &data) && ReplaceFileContents(path, data, &error);
    if (!saved) {
        // The project keeps the path and name it had before this save.
        SetHeaderText(header.media_path, old_path);
        SetHeaderText(header.name, old_name);
        ShowSaveFailure(path, error.empty() ? "The project could not be written." : error);
        return false;
    }
    // The committed header takes the same path and name, so it and the working header agree on
    // where the project now lives.
    SetHeaderText(root.committed().media_path, path);
    SetHeaderText(root.committed().name, name);
    return true;
}

// The wait cursor covers only the read; it is back to the arrow before any message is shown.
bool LoadProjectFile(Clip& root, const std::string& path) {
    Desktop& desktop = CurrentDesktop();
    desktop.SetCursor(CursorShape::Wait);
    ProjectReadReport report;
    const ProjectRead read = ReadProjectFile(path, root, &report);
    desktop.SetCursor(CursorShape::Arrow);
    // A file that cannot be opened returns false with no message from here.
    if (read == ProjectRead::kCannotOpen)
        return false;
    // A partial load warns but still shows the done status; the root keeps what was read, and the
    // command reports false.
    if (read == ProjectRead::kPartly)
        desktop.Message(StringById(kIdsError),
                        "The project was opened only in part.\n\n\"" + path + "\"\n\n" +
                            (report.problem.empty() ? "The file is damaged." : report.problem),
                        MessageKind::Warning);
    // Workspace::Of may find no workspace for this root, and then no status line is shown.
    if (Workspace* workspace = Workspace::Of(root))
        workspace->ShowStatusLine(kIdsDone);
    return read == ProjectRead::kWhole;
}

// The root is reset, its video format is set again from the value the reset header holds, and only
// then applied, so Apply sees that format.
bool NewProject(Clip& root) {
    if (!SaveChangesPrompt(root))
        return false;
    root.Reset();
    SetVideoFormat(root, root.header().video_format);
    root.Apply();
    return true;
}

// The dialog opens in the folder of the current project, with its file name filled in.
bool OpenProject(Clip& root) {
    const std::string current = ProjectPath(root);
    return OpenChosenProject(root, StringById(kCmdOpenProject), FolderPart(current),
                             FileNamePart(current));
}

bool LoadExampleProject(Clip& root) {
    // The examples are shared by every language: the build puts them in one
    // folder beside the program.
    const std::string folder = ProgramFolder() + kExampleFolder + "/";
    // No file name is given, so the dialog opens on the examples folder with nothing preselected.
    return OpenChosenProject(root, StringById(kCmdLoadExampleProject), folder, {});
}

// A never-saved project returns false here without showing any dialog; only Save As gives it a
// path.
bool SaveProject(Clip& root) {
    const std::string path = ProjectPath(root);
    if (path.empty() || !ConfirmApply(root))
        return false;
    return SaveProjectTo(root, path);
}

// The Save As dialog appears only after pending changes have been confirmed and applied.
bool SaveProjectAs(Clip& root) {
    return ConfirmApply(root) && RunSaveAsDialog(root);
}

// Reloads the file at the project's own path and drops unsaved changes without asking; a
// never-saved project returns false.
bool RevertToSaved(Clip& root) {
    const std::string path = ProjectPath(root);
    return !path.empty() && LoadProjectFile(root, path);
}

// The owner window is not used. Unlisted ids return false, and so does any command that was
// cancelled or failed.
bool RunProjectCommand(Clip& root, MainWindow*, int command_id) {
    switch (command_id) {
    case kCmdNewProject:
        return NewProject(root);
    case kCmdOpenProject:
        return OpenProject(root);
    case kCmdLoadExampleProject:
        return LoadExampleProject(root);
    case kCmdSaveProject:
        return SaveProject(root);
    case kCmdSaveAs:
        return SaveProjectAs(root);
    case kCmdRevertToSaved:
        return RevertToSaved(root);
    case kCmdOpenProjectUrl:
        return OpenProjectUrl(root);
    default:
        return false;
    }
}

} // namespace vellum
