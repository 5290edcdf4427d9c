#pragma once
// The command tables of the workspace: what each command id does when a
// control is clicked or a menu entry chosen.
//
// A clip's own table (RunClipCommand, reached through Clip::Command) acts on
// that clip: on an arrangement the clip-related commands (mutes, Clip Info)
// act on its current clip. The root's menu dispatcher (RunWorkspaceCommand,
// reached through Workspace::MenuCommand) adds the commands of the clip menu
// (on the root's current clip), the envelope views, Generate, and the undo
// history's steps, and hands the ids of the clip table to the root.
//
// Every edit of the project is recorded as one undo step. Questions,
// dialogs and menus go through the Desktop.

#include <optional>
#include <string>

#include "item/item.h"

namespace vellum {

class Clip;
class MainWindow;
class Workspace;

// Command ids (the string ids of their captions).
inline constexpr int kCmdImportVideoClip = 1;
inline constexpr int kCmdGenerate = 98;
inline constexpr int kCmdUpdate = 120;
inline constexpr int kCmdStop = 139;
inline constexpr int kCmdClipTypeIcon = 207;
inline constexpr int kCmdEditHelp = 224;
inline constexpr int kCmdAutoAdjustMakeStrip = 340;
inline constexpr int kCmdApply = 342;
inline constexpr int kCmdUndo = 343;
inline constexpr int kCmdBackward = 347;
inline constexpr int kCmdForeward = 348;
inline constexpr int kCmdMakeStartTime = 351;
inline constexpr int kCmdMakeEndTime = 352;
inline constexpr int kCmdVideoFormat = 356;
inline constexpr int kCmdFramesPerSecond = 358;
inline constexpr int kCmdMake = 360;
inline constexpr int kCmdWorkWithAudioEffects = 361;
inline constexpr int kCmdWorkWithVideoEffects = 362;
inline constexpr int kCmdCopyright = 363;
inline constexpr int kCmdAddAudioEffect = 365;
inline constexpr int kCmdAddVideoEffect = 366;
inline constexpr int kCmdClipInfo = 367;
inline constexpr int kCmdMuteAudio = 368;
inline constexpr int kCmdMuteVideo = 369;
inline constexpr int kCmdScaleWorkspaceOutput = 370;
inline constexpr int kCmdNewMediaClip = 387;
inline constexpr int kCmdPreferences = 477;
inline constexpr int kCmdShowMetaData = 479;
inline constexpr int kCmdZoomInHorizontal = 505;
inline constexpr int kCmdZoomOutHorizontal = 506;
inline constexpr int kCmdZoomInVertical = 507;
inline constexpr int kCmdZoomOutVertical = 508;
inline constexpr int kCmdFull = 509;
inline constexpr int kCmdTitle = 544;
inline constexpr int kCmdAuthor = 545;
inline constexpr int kCmdHelpHome = 591;
inline constexpr int kCmdEmailSupport = 592;
inline constexpr int kCmdMusicTimeChange = 636;
inline constexpr int kCmdCopyCompositePicture = 643;
inline constexpr int kCmdCopySourceFrame = 644;
inline constexpr int kCmdSaveCompositePicture = 649;
inline constexpr int kCmdSaveSourceFrame = 650;
inline constexpr int kCmdImportClipUrl = 653;
// The undo history's steps (Ctrl+Z, Ctrl+Shift+Z).
inline constexpr int kCmdUndoStep = 704;
inline constexpr int kCmdRedoStep = 705;

// The undo history's keys: Ctrl+Z undoes a step, Ctrl+Shift+Z redoes one.
// The command id for a key (a virtual key code) and its modifiers, or 0.
int UndoKeyCommand(int virtual_key, bool control, bool shift);

// Where Import Clip URL starts (Email Support writes to the internet
// session's support address).
inline constexpr char kMakerWebAddress[] = "http://www.vellum.example/";

// The clip's command table. False, with *out_flags 0, when the id is not in
// it or the command was refused or cancelled.
bool RunClipCommand(Workspace& workspace, Clip& clip, MainWindow* owner, int command_id,
                    ResultFlags* out_flags);

// The root's menu commands other than the project commands: the flags for
// HandleResult, or none when the id is not one of them.
std::optional<ResultFlags> RunWorkspaceCommand(Workspace& workspace, MainWindow* owner,
                                               int command_id);

// After a project command succeeded: saving marks the project unchanged,
// opening, reverting and a new project start a new undo history.
void ProjectCommandDone(Workspace& workspace, int command_id);

} // namespace vellum
