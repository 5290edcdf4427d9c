/*
 * Gives the item tree its default behaviour and every control its skin editing. A base UIItem does
 * nothing for most operations, and it hands status texts and help up to the root, which it finds
 * by following parents. Its time setters turn a parent time into a local one and clamp the sums at
 * the ends of the 32-bit range. Flags a child answers pass through DispatchTo, which records the
 * capture, and then HandleResult, which releases the pointer or marks the item dirty. UIControl
 * draws itself from its skin element in the preferences. It also turns Ctrl clicks, F1 and dropped
 * files into the skin commands that Command carries out on that element or on the skin file.
 */
#include "item/item.h"

#include <filesystem>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/pointer_capture.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "prefs/preferences.h"
#include "ui/control_paint.h"
#include "ui/file_dialog.h"
#include "ui/popup_menu.h"
#include "ui/skin_pictures.h"
#include "ui/status_line.h"

namespace vellum {

UIItem::~UIItem() = default;

// Walks the parent links to the top; an item with no parent is its own root.
UIItem* UIItem::Root() {
    UIItem* item = this;
    while (item->parent_)
        item = item->parent_;
    return item;
}

// Reuses the non-const walk; it only reads the links.
const UIItem* UIItem::Root() const { return const_cast<UIItem*>(this)->Root(); }

// Only the root shows status texts; a root that does not override this has
// nowhere to show them.
bool UIItem::ShowStatus(std::string_view text, const Rect& where) {
    UIItem* root = Root();
    // The root != this test ends the recursion: a root that keeps this base version answers false
    // instead of calling itself again.
    return root != this && root->ShowStatus(text, where);
}

bool UIItem::ShowStatusById(int id, const Rect& where) {
    UIItem* root = Root();
    return root != this && root->ShowStatusById(id, where);
}

// Save, Load and Paint answer 0 (nothing done) and Layout takes the whole area it is offered,
// until a derived class overrides them.
int UIItem::Save(std::FILE*) { return 0; }
int UIItem::Load(std::FILE*) { return 0; }
int UIItem::Paint(Canvas*, const PaintArgs&) { return 0; }
Rect UIItem::Layout(const Rect& area) { return area; }

// Clears the flags and answers false, so the caller knows no command was handled here.
bool UIItem::Command(MainWindow*, int, ResultFlags* out_flags) {
    if (out_flags)
        *out_flags = 0;
    return false;
}

ResultFlags UIItem::ItemMessage(MainWindow*, uint32_t, int, int, WParam) { return 0; }

// Both flags also add kResultHandled: 0x012 in gives 0x092 out, with the capture dropped and the
// item dirty for the next paint.
ResultFlags UIItem::HandleResult(ResultFlags flags) {
    if (flags & kResultRelease) {
        ReleasePointerCapture();
        capture_ = nullptr;
        flags |= kResultHandled;
    }
    if (flags & kResultChanged) {
        dirty_ = 1;
        flags |= kResultHandled;
    }
    return flags;
}

ResultFlags UIItem::DispatchTo(UIItem* capture_candidate, UIItem* child, MainWindow* window,
                               uint32_t message, int x, int y, WParam wparam) {
    // With no child the result is 0, and HandleResult(0) changes nothing.
    ResultFlags result = child ? child->ItemMessage(window, message, x, y, wparam) : 0;
    // The candidate becomes the capture, not the child itself. A result with both flags still ends
    // with no capture, because HandleResult then clears it.
    if (result & kResultCapture)
        capture_ = capture_candidate;
    else if (result & kResultRelease)
        capture_ = nullptr;
    return HandleResult(result);
}

int UIItem::AddChild(UIItem*) { return 0; }

// Answers the topic id whether or not a root showed the help.
int UIItem::ShowHelp(int topic_id) {
    UIItem* root = Root();
    if (root != this)
        root->ShowHelp(topic_id);
    return topic_id;
}

ResultFlags UIItem::SetGlobalTime(int t) {
    // Goes through the root's virtual SetTime; the base version only turns t into the root's local
    // time.
    Root()->SetTime(t);
    return kResultHandled;
}

ResultFlags UIItem::MoveGlobalTime(int delta) {
    UIItem* root = Root();
    // The sum is formed in 64 bits: a root at time 4000 moved by -500 gets SetTime(3500), and one
    // near INT32_MAX moved forward stops at INT32_MAX instead of wrapping.
    root->SetTime(SaturatedTime(std::int64_t{root->time()} + delta));
    return kResultHandled;
}

ResultFlags UIItem::SetTime(int t) {
    // Parent 12000, start 5000 and offset 1000 give a local time of 8000.
    current_time_ = LocalTimeAt(t);
    return kResultHandled;
}

int UIItem::CompareTime(const UIItem& other) const {
    // The sign tells which item is later; clamping keeps INT32_MIN against a positive time from
    // wrapping to a positive answer.
    return SaturatedTime(std::int64_t{current_time_} - other.current_time_);
}

ResultFlags UIItem::SetRange(int start, int length) {
    // Goes through the virtual setters so overrides see the values. SetRange(-20, 0) gives start 0
    // and length 1; the plain setters below do no clamping.
    SetStart(start >= 0 ? start : 0);
    SetLength(length >= 1 ? length : 1);
    return kResultChanged;
}

ResultFlags UIItem::SetStart(int t) {
    start_ = t;
    return kResultChanged;
}

int UIItem::GetStart() const { return start_; }

ResultFlags UIItem::SetLength(int n) {
    length_ = n;
    return kResultChanged;
}

int UIItem::GetLength() const { return length_; }
Surface* UIItem::GetSurface() { return nullptr; }

void UIControl::SetID(int id) { id_ = id; }
int UIControl::GetID() const { return id_; }

// A null pointer or a zero id leaves the control marked uninitialised, with its other fields
// untouched.
bool UIControl::Init(UIItem* parent, MediaEngine* engine, AppFrame* frame, int id,
                     int second_id) {
    if (!parent || !engine || !frame || id == 0 || second_id == 0) {
        initialised_ = false;
        return false;
    }
    set_parent(parent);
    set_engine(engine);
    set_frame(frame);
    SetID(id);
    // The ids must be in place before the picture load, since skin_id() prefers the second id.
    second_id_ = second_id;
    // Reset so that an earlier load does not make LoadOwnSkinPicture skip this one.
    skin_picture_loaded_ = false;
    LoadOwnSkinPicture();
    initialised_ = true;
    // The parent gets the control only after it is fully set up. Init answers true even when the
    // picture failed to load.
    parent->AddChild(this);
    return true;
}

bool UIControl::MacroCommand(std::string_view verb, std::string* result) {
    // Only a verb of exactly one word is known, compared without case: "getid" answers the id as
    // text, while "GetID now" is unknown. An unknown verb leaves an empty answer.
    std::vector<std::string> words = SplitWords(verb, kMaxMacroWords);
    std::string answer;
    bool known = false;
    if (words.size() == 1 && EqualsNoCase(words[0], "GetID")) {
        answer = std::to_string(GetID());
        known = true;
    } else if (words.size() == 1 && EqualsNoCase(words[0], "GetType")) {
        answer = "UIItem";
        known = true;
    }
    if (result)
        *result = answer;
    return known;
}

UIItem* UIControl::FindObject(std::string_view) { return nullptr; }
int UIControl::DrawContents(Canvas* canvas) {
    // Answers 0 for no canvas, a canvas that tests false, or an empty rectangle.
    if (!canvas || !*canvas || rect().empty())
        return 0;
    const PreferenceStore& store = Preferences();
    ControlPaint look;
    look.rect = rect();
    look.skin_id = skin_id();
    look.label = StringById(GetID());
    look.override_text = &override_text_;
    const int owner = store.PictureOwner(skin_id());
    // Owner 0 means the element has no picture; the application background belongs to the window,
    // so only the element's own picture goes in.
    if (owner != 0 && owner != kSkinApplicationBackground)
        look.picture = FindSkinPicture(engine(), skin_id());
    look.background = FindSkinPicture(engine(), kSkinApplicationBackground);
    uint32_t what = kPaintBackground | kPaintText;
    PaintControl(*canvas, look, &what, store);
    int count = flash_count_;
    // DrawFlash gets the count by pointer and its new value is stored back, which is how the flash
    // stops after its paints.
    DrawFlash(*canvas, rect(), &count, NowMs());
    flash_count_ = count;
    return 1;
}

int UIControl::Paint(Canvas* canvas, const PaintArgs&) {
    if (rect().empty())
        return 0;
    // Answers 1 even when DrawContents drew nothing, for example with a null canvas.
    DrawContents(canvas);
    return 1;
}

// --- Skin editing -----------------------------------------------------------------

namespace {

// Caption string ids of the skin commands; they also serve as the file dialogs' ids.
constexpr int kCmdChangeText = 608;
constexpr int kCmdChangePicture = 609;
constexpr int kCmdChangeForeground = 618;
constexpr int kCmdChangeBackground = 619;
constexpr int kCmdRemovePicture = 557;
constexpr int kCmdRemoveForeground = 558;
constexpr int kCmdRemoveBackground = 559;
constexpr int kCmdCopyImage = 637;
constexpr int kCmdSaveImage = 89;
constexpr int kCmdLoadSkin = 572;
constexpr int kCmdSaveSkinAs = 570;
constexpr int kCmdResetSkin = 482;
// The help topic shown after any skin edit that changed something.
constexpr int kTopicMakePermanent = 620;

// "look.txt" and "look" both become "look.skn".
std::string WithSkinExtension(const std::string& path) {
    std::filesystem::path p(path);
    p.replace_extension(".skn");
    return p.string();
}

} // namespace

void UIControl::LoadOwnSkinPicture() {
    // Without an engine that takes pictures there is nothing to load into.
    if (!engine() || !GetSkinPictureAccess().load)
        return;
    const PreferenceStore& store = Preferences();
    const int owner = store.PictureOwner(skin_id());
    // A picture already loaded by this control is not loaded again.
    if (owner == 0 || owner == kSkinApplicationBackground || skin_picture_loaded_)
        return;
    // The engine may already hold this skin id's picture, put there by another control that shares
    // it.
    if (FindSkinPicture(engine(), skin_id()))
        return;
    const std::string path = ResolveSkinPicture(store.PictureFor(skin_id()));
    skin_picture_loaded_ = LoadSkinPicture(engine(), skin_id(), path);
    // On failure the flag stays false, so a later call tries again.
    if (!skin_picture_loaded_)
        ReportOnce(StringById(576) + ": " + path + " ?");
}

bool UIControl::ChangePicture(const std::string& path) {
    SkinElement* element = Preferences().FindElement(skin_id());
    if (!element || path.empty())
        return false;
    // The element keeps the new path even when the load below fails. The path is stored with its
    // slashes normalised, and the resolved form is what gets loaded.
    element->set_image(NormalizeSlashes(path));
    if (!LoadSkinPicture(engine(), skin_id(), ResolveSkinPicture(path))) {
        ReportOnce(StringById(576) + ": " + path + " ?");
        return false;
    }
    skin_picture_loaded_ = true;
    if (const auto changed = GetSkinPictureAccess().changed)
        changed(engine(), skin_id());
    return true;
}

ResultFlags UIControl::SkinMenu(MainWindow* window) {
    PopupMenuList skin;
    skin.AddMenuItem(kCmdLoadSkin);
    skin.AddMenuItem(kCmdSaveSkinAs);
    skin.AddMenuItem(kMenuSeparator);
    skin.AddMenuItem(kCmdResetSkin);
    PopupMenuList menu;
    for (uint32_t id : {kCmdChangeText, kCmdChangePicture, kCmdChangeForeground,
                        kCmdChangeBackground})
        menu.AddMenuItem(id);
    menu.AddMenuItem(kMenuSeparator);
    for (uint32_t id : {kCmdRemovePicture, kCmdRemoveForeground, kCmdRemoveBackground})
        menu.AddMenuItem(id);
    menu.AddMenuItem(kMenuSeparator);
    menu.AddMenuItem(kCmdCopyImage);
    menu.AddMenuItem(kCmdSaveImage);
    menu.AddMenuItem(kMenuSeparator);
    // The skin-file commands hang in a submenu under kIdsSkin.
    menu.AddMenuItem(kIdsSkin, &skin);
    const int chosen = ShowPopupMenu(menu);
    ResultFlags flags = 0;
    // An answer of 0 means the menu was dismissed. The result is Handled either way.
    if (chosen)
        Command(window, chosen, &flags);
    return flags | kResultHandled;
}

ResultFlags UIControl::ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                                   WParam wparam) {
    // Every message, keys included, is taken only when its point lies inside the rectangle; an
    // empty rectangle takes none.
    if (rect().empty() || !rect().contains(x, y))
        return 0;
    switch (message) {
    case kMsgRButtonDown:
        if (wparam & kMkControl)
            return SkinMenu(window);
        break;
    case kMsgLButtonDblClk:
        if (wparam & kMkControl) {
            ResultFlags flags = 0;
            Command(window, kCmdChangeText, &flags);
            return flags | kResultHandled;
        }
        break;
    case kMsgKeyUp:
        if (static_cast<int>(wparam) == kVkF1) {
            ShowHelp(GetID());
            return kResultHandled;
        }
        break;
    case kMsgDropFiles: {
        // For a drop, wparam carries a DroppedFiles pointer. Only the first path is used, and a
        // failed picture is still Handled.
        const auto* dropped = reinterpret_cast<const DroppedFiles*>(wparam);
        if (!dropped || dropped->paths.empty())
            break;
        if (ChangePicture(dropped->paths.front()))
            ShowHelp(kTopicMakePermanent);
        return kResultHandled;
    }
    default:
        break;
    }
    return 0;
}

bool UIControl::Command(MainWindow* owner, int command_id, ResultFlags* out_flags) {
    // Flags start at 0. Every known id ends Handled, even when a missing element or a cancelled
    // dialog meant nothing was done.
    if (out_flags)
        *out_flags = 0;
    PreferenceStore& store = Preferences();
    Desktop& desktop = CurrentDesktop();
    SkinElement* element = store.FindElement(skin_id());
    bool changed = false;
    switch (command_id) {
    case kCmdChangeText: {
        TextEntryRequest request;
        request.title = StringById(kCmdChangeText);
        request.prompt = StringById(GetID());
        request.initial = StringById(GetID());
        if (std::optional<std::string> text = desktop.AskText(request)) {
            // Prompt and initial text are both the control's current label.
            changed = store.SetText(GetID(), *text);
        }
        break;
    }
    case kCmdChangePicture: {
        if (!element)
            break;
        std::string path = AskFileName(StringById(kCmdChangePicture), kImageFilter,
                                       ResolveSkinPicture(element->image()),
                                       FileDialogMode::Open, kCmdChangePicture);
        changed = !path.empty() && ChangePicture(path);
        break;
    }
    case kCmdChangeForeground:
    case kCmdChangeBackground: {
        if (!element)
            break;
        const bool fore = command_id == kCmdChangeForeground;
        ColorRequest request;
        request.title = StringById(command_id);
        const ColorRef now = fore ? element->foreground() : element->background();
        // No colour yet opens the dialog at 0.
        request.initial = now == kNoColor ? 0 : now;
        if (std::optional<ColorRef> color = desktop.ChooseColor(request)) {
            if (fore)
                element->set_foreground(*color);
            else
                element->set_background(*color);
            changed = true;
        }
        break;
    }
    case kCmdRemovePicture:
        if (element) {
            element->set_image("");
            changed = true;
        }
        break;
    case kCmdRemoveForeground:
    case kCmdRemoveBackground:
        if (element) {
            if (command_id == kCmdRemoveForeground)
                element->set_foreground(kNoColor);
            else
                element->set_background(kNoColor);
            changed = true;
        }
        break;
    case kCmdCopyImage:
    case kCmdSaveImage: {
        // Without an owner, the root's window supplies the back buffer.
        MainWindow* window = owner ? owner : Root()->window();
        if (!window || rect().empty())
            break;
        Surface& shown = window->BackBuffer();
        if (command_id == kCmdCopyImage) {
            CopySurfaceToClipboard(desktop, shown, rect());
            break;
        }
        const auto save = GetSkinPictureAccess().save_bitmap;
        // The rectangle is clipped to the buffer, so a control that is partly off-screen saves
        // only its visible part.
        const Rect region = Intersect(rect(), Rect{0, 0, shown.width(), shown.height()});
        if (!save || region.empty())
            break;
        std::string path = AskFileName(StringById(kCmdSaveImage), "*.bmp",
                                       element ? element->image() : std::string(),
                                       FileDialogMode::Save, kCmdSaveImage);
        if (path.empty())
            break;
        std::unique_ptr<Surface> picture = Surface::Create(region.width(), region.height());
        if (!picture)
            break;
        {
            // The canvas lives only in this block, so it is gone before save reads the picture.
            Canvas canvas(*picture);
            canvas.Copy(shown, region, 0, 0);
        }
        if (!save(*picture, path))
            ReportOnce(StringById(kCmdSaveImage) + ": " + path + " ?");
        break;
    }
    case kCmdLoadSkin: {
        // The default skin is looked for in the program folder's subfolder named by the language
        // number.
        const std::string folder = ProgramFolder() + std::to_string(store.language()) + "/";
        std::string path = AskFileName(StringById(kCmdLoadSkin), "*.skn", folder + "default.skn",
                                       FileDialogMode::Open, kCmdLoadSkin);
        if (path.empty())
            break;
        SkinReadResult read = store.ReadSkin(path);
        if (!read.problem.empty())
            ReportOnce(FileNamePart(NormalizeSlashes(path)) + ": " + read.problem);
        // A skin that was found counts as a change even when problems were reported.
        changed = read.found;
        break;
    }
    case kCmdSaveSkinAs: {
        std::string path = AskFileName(StringById(kCmdSaveSkinAs), "*.skn",
                                       UserSkinPath(store.language()), FileDialogMode::Save,
                                       kCmdSaveSkinAs);
        if (path.empty())
            break;
        std::string written, error;
        // The path gets the .skn extension whatever the user typed.
        if (!SaveSkinTo(store, WithSkinExtension(path), &written, &error))
            ReportOnce(FileNamePart(written) + ": " + error);
        break;
    }
    case kCmdResetSkin: {
        // A reload leaves changed false, so no help topic follows it.
        SkinReadResult read = store.Reload();
        if (!read.problem.empty())
            ReportOnce(read.problem);
        break;
    }
    default:
        // An id that is not a skin command answers false with the flags still 0.
        return false;
    }
    if (changed)
        ShowHelp(kTopicMakePermanent);
    if (out_flags)
        *out_flags = kResultHandled;
    return true;
}

} // namespace vellum
