#pragma once
// The preference store: every user-visible text, the Layout and Output
// options, and the picture and colours of each skin element. It is filled
// with defaults, then overlaid from the skin file of the user's language;
// the preferences window shows it as a tree of option lists and its Ok
// writes it back.
//
// Skin files are INI text (Profile): a "Translation" section of texts by
// string id, "Layout" and "Output" sections of options by id, and one
// "S_<id>" section per skin element with "image", "fg", "bg" and "tile".
// Colours are COLORREF values (0x00BBGGRR) written as signed decimals; -1 is
// none. A skin file is outside data: whatever it holds, reading it only ever
// sets values of the kinds the store already has, and the first thing found
// wrong is reported once.
//
// The shipped skins in the program folder are never written; what the user
// saves goes to the configuration folder and is read after the shipped one.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace vellum {

// What an option holds, with the values a skin file stores.
enum class OptionKind : uint32_t {
    List = 1,      // a nested option list (never written)
    Bool = 2,      // 0 or 1, written "%d"
    Integer = 3,   // written "%d"
    Color = 4,     // COLORREF or -1, written "%d"
    Double = 5,    // written "%f"
    Text = 6,      // written as it stands
    ImageFile = 7, // a picture file name, with a file filter
};

// Flag of the Output entries that the make and new clips read.
inline constexpr uint32_t kOptionFlagOutput = 1;

inline constexpr size_t kMaxOptions = 1024;
inline constexpr size_t kMaxSkinElements = 1024;
// Texts are held, read and written at most this long.
inline constexpr size_t kMaxPreferenceText = 1023;

inline constexpr char kImageFilter[] = "*.png;*.jpg;*.gif;*.bmp;*.jpeg;";

class OptionList;
class Profile;

struct Option {
    int id = 0; // a string id: its text is the option's label
    OptionKind kind = OptionKind::Bool;
    std::string filter; // the file filter of an ImageFile option
    uint32_t flags = 0;
    int64_t number = 0; // Bool, Integer, Color
    double real = 0.0;  // Double
    std::string text;   // Text, ImageFile
    OptionList* list = nullptr; // List (owned by the store)

    // Everything but a nested list is written to a skin file.
    bool writable() const { return kind != OptionKind::List; }
    // The value as a skin file writes it.
    std::string TextForm() const;
    // Sets the value from a skin file's text; false when the text is not a
    // number where one is needed (the value then reads as 0, as a number
    // that cannot be read always does).
    bool SetFromText(std::string_view value);
};

class OptionList {
public:
    explicit OptionList(int id = 0, size_t capacity = kMaxOptions)
        : id_(id), capacity_(capacity) {}

    int id() const { return id_; }
    // Appends; false (and nothing added) once the list is full (kMaxOptions
    // entries unless made otherwise).
    bool Add(const Option& option);
    void Clear() { options_.clear(); }

    Option* Find(int id);
    const Option* Find(int id) const;
    size_t size() const { return options_.size(); }
    Option& at(size_t i) { return options_[i]; }
    const Option& at(size_t i) const { return options_[i]; }
    std::vector<Option>& options() { return options_; }
    const std::vector<Option>& options() const { return options_; }

private:
    int id_;
    size_t capacity_;
    std::vector<Option> options_;
};

// Ids of the store's lists and of the options of a skin element.
inline constexpr int kIdsSkin = 575;
inline constexpr int kIdsSkinnableText = 585;
inline constexpr int kIdsLayout = 562;
inline constexpr int kIdsOutputInformation = 563;
inline constexpr int kIdsSkinImage = 576;
inline constexpr int kIdsForegroundColor = 580;
inline constexpr int kIdsBackgroundColor = 581;
inline constexpr int kIdsSkinTile = 578;

// Layout entries.
inline constexpr int kIdsLanguage = 645;
inline constexpr int kIdsShowStatusMessages = 335;
inline constexpr int kIdsPreferences = 477;
// Output entries.
inline constexpr int kIdsClipComments = 478;
inline constexpr int kIdsCopyright = 363;
inline constexpr int kIdsAuthor = 545;
inline constexpr int kIdsWriteTags = 480;
inline constexpr int kIdsOutputOpens = 571;
inline constexpr int kIdsInfoBrowserHelpMode = 503;

// Skin elements with a meaning of their own.
inline constexpr int kSkinApplicationBackground = 555;
inline constexpr int kSkinLogo = 556;
inline constexpr int kSkinHelpBackground = 593;
inline constexpr int kSkinButtonDefault = 617;

// Commands of SetLanguage.
inline constexpr int kCmdLanguageEnglish = 646;
inline constexpr int kCmdLanguageGerman = 647;
inline constexpr int kCmdLanguageDefault = 125;

// The colour of a control whose id is no skin element.
inline constexpr ColorRef kUnskinnedBackground = 0xC0C0C0;

struct SkinElement {
    int id = 0;
    int parent = 0; // 0: at the top
    OptionList options;

    std::string image() const;
    ColorRef foreground() const;
    ColorRef background() const;
    bool tiled() const;
    void set_image(std::string_view file);
    void set_foreground(ColorRef c);
    void set_background(ColorRef c);
    void set_tiled(bool tiled);
};

// What ReadSkin found.
struct SkinReadResult {
    bool found = false; // the file existed and could be read
    // The first thing found wrong ("" when none): a file that cannot be
    // read, a value too long, a number that is not one.
    std::string problem;
};

class PreferenceStore {
public:
    // Defaults for the user's language; no skin file is read.
    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int language() const { return language_; }
    // Stores the number as it stands; Reload normalises it.
    void set_language(int language) { language_ = language; }

    void LoadDefaults();
    SkinReadResult ReadSkin(const std::string& path);
    // The same from the text of a skin file (found is true).
    SkinReadResult ReadSkinText(std::string_view text);
    // Replaces the file in one step; false with the reason in *error.
    bool WriteSkin(const std::string& path, std::string* error = nullptr) const;
    // The text WriteSkin writes.
    std::string SkinText() const;
    // 646 English, 647 German, 125 the user's own language; then Reload.
    // Other ids change nothing. Gives what Reload gives.
    SkinReadResult SetLanguage(int command_id);
    // Normalises the language, loads the defaults, then reads the shipped
    // skin of the language and after it the user's own.
    SkinReadResult Reload();

    // "String by id": the text table (the built-in text unless replaced).
    const std::string& Text(int id) const;
    // Replaces the text of an id (cut to kMaxPreferenceText) and keeps the
    // Translation list in step; false for an id outside 1..1023.
    bool SetText(int id, std::string_view text);
    // Takes the value of an edited option into effect (a Translation entry
    // replaces its text).
    void OptionChanged(const OptionList& list, const Option& option);

    OptionList& root() { return root_; }
    const OptionList& root() const { return root_; }
    OptionList& translation() { return translation_; }
    const OptionList& translation() const { return translation_; }
    OptionList& layout() { return layout_; }
    const OptionList& layout() const { return layout_; }
    OptionList& output() { return output_; }
    const OptionList& output() const { return output_; }
    OptionList& skin_list() { return skin_list_; }
    const OptionList& skin_list() const { return skin_list_; }

    // Skin elements in creation order.
    const std::vector<std::unique_ptr<SkinElement>>& elements() const { return elements_; }
    SkinElement* FindElement(int id);
    const SkinElement* FindElement(int id) const;
    // Adds a skin element with the default option list; none once there are
    // kMaxSkinElements or when the id is one already.
    SkinElement* AddElement(int id, int parent);

    // The skin lookups: walking up the element tree until a value is found.
    // An id that is no element gives "" / -1 / kUnskinnedBackground.
    std::string PictureFor(int id) const;
    // The element whose picture PictureFor gives (0 when none).
    int PictureOwner(int id) const;
    ColorRef ForegroundFor(int id) const;
    ColorRef BackgroundFor(int id) const;

    // Typed reads of Layout and Output entries (false / 0 / "" when missing).
    bool LayoutFlag(int id) const;
    bool OutputFlag(int id) const;
    std::string OutputText(int id) const;

private:
    void ReadSkinProfile(const Profile& profile, SkinReadResult& result);
    void AddTranslation(int id);

    int language_;
    OptionList root_{0};
    OptionList translation_{kIdsSkinnableText};
    OptionList layout_{kIdsLayout};
    OptionList output_{kIdsOutputInformation};
    // Every element and the texts' entry.
    OptionList skin_list_{kIdsSkin, kMaxSkinElements + 1};
    std::vector<std::unique_ptr<SkinElement>> elements_;
};

// The process-wide store, built with defaults on first use.
PreferenceStore& Preferences();

// The shipped skin of a language: "<program folder><language>/default.skn".
std::string ShippedSkinPath(int language);
// Where the user's own skin of a language is saved:
// "$XDG_CONFIG_HOME/Vellum/<language>/default.skn", else under ~/.config.
std::string UserSkinPath(int language);
// Writes the store as a skin the user saved. The shipped default skin of a
// language in the program folder is never written: that name goes to the
// user's skin instead. Missing folders are made. *written gets the path
// written to; false with the reason in *error.
bool SaveSkinTo(const PreferenceStore& store, const std::string& path,
                std::string* written = nullptr, std::string* error = nullptr);
// What the preferences window's Ok does: the user's default skin of the
// current language.
bool SaveUserSkin(const PreferenceStore& store, std::string* error = nullptr);
// 7 stays 7, anything else is 9.
int NormalizeLanguage(int language);
// A picture name from a skin, as a path: names without a folder are in the
// program folder; "\" separators become "/".
std::string ResolveSkinPicture(std::string_view name);

} // namespace vellum
