/*
 * Holds the program's preferences as nested option lists: a root list points at the skin, layout
 * and output lists. The skin list points at the translation list and at one four-option list per
 * skin element. LoadDefaults rebuilds the whole tree. ReadSkin and ReadSkinText then overlay
 * INI-style skin text on it, and SkinText writes the same layout back out. Elements form a parent
 * tree, which the *For lookups climb to inherit a picture or colour. Reload combines defaults, the
 * shipped skin and the user skin for the current language, and the path helpers at the end locate
 * those files.
 */
#include "prefs/preferences.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/string_table.h"
#include "platform/user.h"

namespace vellum {

namespace {

constexpr char kTranslationSection[] = "Translation";
constexpr char kLayoutSection[] = "Layout";
constexpr char kOutputSection[] = "Output";

// parent 0 means no parent, which ends the walks in PictureOwner, ForegroundFor and BackgroundFor.
// Fields left out keep no image, no colour and no tiling.
struct ElementDefault {
    int id;
    int parent;
    const char* image = "";
    ColorRef fg = kNoColor;
    ColorRef bg = kNoColor;
    bool tile = false;
};

// In creation order: the dialog lists them so, and a parent always comes
// before its children.
constexpr ElementDefault kElements[] = {
    {555, 0, "vellpat.jpg", 0, kNoColor, true},
    {556, 555, "vellmark.jpg"},
    {593, 555, "vellhelp.jpg", 0, 0x00FFFF, true},
    {598, 593, "", 0xFF0000},
    {599, 593, "", 0x007F00},
    {621, 555, "", 0, 0x0000FF},
    {93, 555, "", 0, 0x0000FF},
    {91, 555, "", 0x00007F},
    {622, 555, "", 0, 0xFF00FF},
    {623, 555, "", 0, 0x00FF00},
    {92, 555, "", 0x007F00},
    {624, 555, "", 0x0000FF, 0xFF7F7F},
    {626, 555, "", 0, 0x00FFFF},
    {627, 555, "", 0xFFFFFF, 0xFF0000},
    {628, 555, "", 0xFFFFFF, 0},
    {630, 555, "", 0xFFFFFF, 0x606060},
    {629, 555, "", 0, 0x0000FF},
    {336, 628},
    {338, 628},
    {635, 628},
    {337, 628},
    {339, 628},
    {351, 624},
    {352, 624},
    {342, 555},
    {343, 555},
    {446, 555},
    {444, 446, "", 0xFFFFFF, 0x7F0000},
    {617, 555},
    {370, 617},
    {335, 617},
    {375, 617},
    {356, 617},
    {358, 617},
    {360, 617},
    {90, 617},
    {365, 617},
    {366, 617},
    {367, 617},
    {207, 617},
    {368, 617},
    {369, 617},
    {1, 617},
    {387, 617},
    {544, 617},
    {545, 617},
    {363, 617},
    {362, 617},
    {361, 617},
    {477, 617},
    {591, 617},
    {224, 617},
    {611, 617},
    {610, 617},
    {613, 617},
    {612, 617},
    {615, 617},
    {614, 617},
    {348, 617},
    {347, 617},
    {642, 617},
    {120, 617},
    {592, 617, "", 0, 0x00FF00},
    {359, 617, "", 0x0000FF, 0xFFFFFF},
};

// Every helper here starts from MakeOption, so any field it does not set keeps Option's default.
Option MakeOption(int id, OptionKind kind, uint32_t flags = 0) {
    Option o;
    o.id = id;
    o.kind = kind;
    o.flags = flags;
    return o;
}

Option BoolOption(int id, bool value, uint32_t flags = 0) {
    Option o = MakeOption(id, OptionKind::Bool, flags);
    o.number = value ? 1 : 0;
    return o;
}

Option TextOption(int id, std::string text, uint32_t flags = 0) {
    Option o = MakeOption(id, OptionKind::Text, flags);
    o.text = std::move(text);
    return o;
}

Option ListOption(int id, OptionList* list) {
    Option o = MakeOption(id, OptionKind::List);
    o.list = list;
    return o;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text starts (after blanks) with a decimal integer.
bool StartsWithInteger(std::string_view text) {
    // Examples: " -12" and "7x" pass, while "+x", "-" and "" fail. Trailing text is not examined.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    return i < text.size() && IsDigit(text[i]);
}

// A line break cannot stand in an INI value: texts keep theirs as "\n".
std::string EscapeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Carriage returns are dropped, so "a\r\nb" becomes the six characters a, backslash, n, b.
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::string UnescapeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash directly followed by n is replaced. A lone backslash, including one at
        // the end, is copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Only the first problem is kept; later ones are dropped.
void Note(SkinReadResult& result, std::string problem) {
    if (result.problem.empty())
        result.problem = std::move(problem);
}

// Reads one value the way a fixed 1,024-byte buffer would take it, noting a
// value that did not fit.
std::string ReadValue(const Profile& profile, std::string_view section, const std::string& key,
                      SkinReadResult& result) {
    // A missing key reads as empty, the same as an empty value.
    std::string value = profile.GetString(section, key);
    // A lone carriage return inside a line could not be written back.
    std::erase(value, '\r');
    if (value.size() > kMaxPreferenceText) {
        Note(result, "[" + std::string(section) + "] " + key + ": value too long, cut to " +
                         std::to_string(kMaxPreferenceText) + " characters");
        value.resize(kMaxPreferenceText);
    }
    return value;
}

void ReadOption(Option& option, const Profile& profile, std::string_view section,
                const std::string& key, SkinReadResult& result) {
    // Options that are not writable keep their defaults whatever the skin says.
    if (!option.writable())
        return;
    std::string value = ReadValue(profile, section, key, result);
    // An empty value leaves the option as it was, so an absent key keeps the default.
    if (value.empty())
        return;
    // SetFromText has already stored 0 at this point, so a bad number both resets the option and
    // is noted. Only the first 40 characters are quoted.
    if (!option.SetFromText(value))
        Note(result, "[" + std::string(section) + "] " + key + ": \"" + value.substr(0, 40) +
                         "\" is not a number");
}

ColorRef ReadColor(const std::string& value, std::string_view section, std::string_view key,
                   SkinReadResult& result) {
    // A key that is present but empty gives colour 0, not kNoColor.
    if (value.empty())
        return 0;
    if (!StartsWithInteger(value)) {
        Note(result, "[" + std::string(section) + "] " + std::string(key) + ": \"" +
                         value.substr(0, 40) + "\" is not a colour");
        return 0;
    }
    return static_cast<ColorRef>(ParseProfileInt(value));
}

} // namespace

// --- Options -----------------------------------------------------------------------

std::string Option::TextForm() const {
    switch (kind) {
    case OptionKind::Bool:
    case OptionKind::Integer:
    case OptionKind::Color:
        // Bool options hold 0 or 1 in number, so they are written as "0" or "1".
        return std::to_string(number);
    case OptionKind::Double: {
        char buffer[64];
        // %f always prints six decimals, so 0.5 is written as "0.500000".
        std::snprintf(buffer, sizeof buffer, "%f", real);
        return buffer;
    }
    case OptionKind::Text:
    case OptionKind::ImageFile:
        return text;
    case OptionKind::List:
        // List options have no text form of their own and give an empty string.
        break;
    }
    return {};
}

bool Option::SetFromText(std::string_view value) {
    switch (kind) {
    case OptionKind::Bool:
    case OptionKind::Integer:
    case OptionKind::Color: {
        const bool ok = StartsWithInteger(value);
        const int n = ok ? ParseProfileInt(value) : 0;
        // Any nonzero value makes a Bool 1, so "5" reads as true. Text that fails stores 0.
        number = kind == OptionKind::Bool ? (n != 0 ? 1 : 0) : n;
        return ok;
    }
    case OptionKind::Double: {
        std::string copy(value);
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(copy.c_str(), &end);
        // ok needs at least one character parsed and a finite double result.
        const bool ok = end != copy.c_str() && std::isfinite(v);
        // Numbers in texts are single precision.
        real = ok ? static_cast<double>(static_cast<float>(v)) : 0.0;
        // A finite double too large for float becomes infinite after the cast. For example,
        // "1e300" is stored as 0.0 while ok stays true.
        if (!std::isfinite(real))
            real = 0.0;
        return ok;
    }
    case OptionKind::Text:
    case OptionKind::ImageFile:
        // Text longer than kMaxPreferenceText is cut, and the call still reports success.
        text.assign(value.substr(0, kMaxPreferenceText));
        return true;
    case OptionKind::List:
        break;
    }
    // List options ignore the text and report success.
    return true;
}

bool OptionList::Add(const Option& option) {
    // A full list refuses the option and leaves the list unchanged.
    if (options_.size() >= capacity_)
        return false;
    options_.push_back(option);
    return true;
}

// Linear search by id that returns the first match.
Option* OptionList::Find(int id) {
    for (Option& o : options_)
        if (o.id == id)
            return &o;
    return nullptr;
}

// The const overload reuses the non-const search and exposes its result only as const.
const Option* OptionList::Find(int id) const { return const_cast<OptionList*>(this)->Find(id); }

// --- Skin elements -------------------------------------------------------------------

std::string SkinElement::image() const {
    // An element without this option reports no image, no colour or no tiling respectively.
    const Option* o = options.Find(kIdsSkinImage);
    return o ? o->text : std::string();
}

ColorRef SkinElement::foreground() const {
    const Option* o = options.Find(kIdsForegroundColor);
    return o ? static_cast<ColorRef>(o->number) : kNoColor;
}

ColorRef SkinElement::background() const {
    const Option* o = options.Find(kIdsBackgroundColor);
    return o ? static_cast<ColorRef>(o->number) : kNoColor;
}

bool SkinElement::tiled() const {
    const Option* o = options.Find(kIdsSkinTile);
    return o && o->number != 0;
}

void SkinElement::set_image(std::string_view file) {
    // Each setter does nothing when the element lacks the option.
    if (Option* o = options.Find(kIdsSkinImage))
        o->text.assign(file.substr(0, kMaxPreferenceText));
}

void SkinElement::set_foreground(ColorRef c) {
    if (Option* o = options.Find(kIdsForegroundColor))
        o->number = c;
}

void SkinElement::set_background(ColorRef c) {
    if (Option* o = options.Find(kIdsBackgroundColor))
        o->number = c;
}

void SkinElement::set_tiled(bool tiled) {
    if (Option* o = options.Find(kIdsSkinTile))
        o->number = tiled ? 1 : 0;
}

// --- The store -------------------------------------------------------------------------

PreferenceStore::PreferenceStore() : language_(NormalizeLanguage(UserLanguage())) {
    // language_ is already set here, so LoadDefaults can copy it into the layout list's language
    // option.
    LoadDefaults();
}

PreferenceStore::~PreferenceStore() = default;

SkinElement* PreferenceStore::AddElement(int id, int parent) {
    // Returns null when the element list is full or the id already exists, so a duplicate in
    // kElements is skipped.
    if (elements_.size() >= kMaxSkinElements || FindElement(id))
        return nullptr;
    // Elements are held by unique_ptr, so the address of each element's option list stays valid
    // while elements_ grows. skin_list_ keeps that address.
    auto element = std::make_unique<SkinElement>();
    element->id = id;
    element->parent = parent;
    Option image = MakeOption(kIdsSkinImage, OptionKind::ImageFile);
    image.filter = kImageFilter;
    Option fg = MakeOption(kIdsForegroundColor, OptionKind::Color);
    fg.number = kNoColor;
    Option bg = MakeOption(kIdsBackgroundColor, OptionKind::Color);
    bg.number = kNoColor;
    element->options = OptionList(id);
    element->options.Add(image);
    element->options.Add(fg);
    element->options.Add(bg);
    element->options.Add(BoolOption(kIdsSkinTile, false));
    // When skin_list_ is full, the new element is freed here and never enters elements_.
    if (!skin_list_.Add(ListOption(id, &element->options)))
        return nullptr;
    elements_.push_back(std::move(element));
    return elements_.back().get();
}

void PreferenceStore::LoadDefaults() {
    // Lists point into each other: empty them all before the elements go.
    root_.Clear();
    skin_list_.Clear();
    translation_.Clear();
    layout_.Clear();
    output_.Clear();
    elements_.clear();

    ClearTranslatedStrings();
    // After ClearTranslatedStrings, each string id whose Text is not empty gets one translation
    // entry, added in ascending id order.
    for (int id = kStringIdMin; id <= kStringIdMax; ++id)
        if (!Text(id).empty())
            AddTranslation(id);

    Option language = MakeOption(kIdsLanguage, OptionKind::Integer);
    language.number = language_;
    layout_.Add(language);
    layout_.Add(BoolOption(kIdsShowStatusMessages, false));
    layout_.Add(BoolOption(475, true));
    layout_.Add(BoolOption(476, false));
    layout_.Add(BoolOption(485, true));
    layout_.Add(BoolOption(486, false));
    layout_.Add(BoolOption(90, false));
    layout_.Add(BoolOption(95, false));
    layout_.Add(BoolOption(492, true));
    layout_.Add(BoolOption(312, true));
    layout_.Add(BoolOption(567, true));
    layout_.Add(BoolOption(364, true));

    const std::string user = UserName();
    output_.Add(TextOption(kIdsClipComments, ""));
    output_.Add(TextOption(kIdsCopyright, user));
    output_.Add(TextOption(kIdsAuthor, user, kOptionFlagOutput));
    output_.Add(BoolOption(kIdsWriteTags, true, kOptionFlagOutput));
    output_.Add(BoolOption(kIdsOutputOpens, true, kOptionFlagOutput));
    output_.Add(BoolOption(kIdsInfoBrowserHelpMode, false));

    // The translation list is the skin list's first entry, ahead of every element.
    skin_list_.Add(ListOption(kIdsSkinnableText, &translation_));
    for (const ElementDefault& d : kElements) {
        SkinElement* element = AddElement(d.id, d.parent);
        if (!element)
            continue;
        // Each default is applied through the setters onto the four options AddElement created.
        element->set_image(d.image);
        element->set_foreground(d.fg);
        element->set_background(d.bg);
        element->set_tiled(d.tile);
    }

    root_.Add(ListOption(kIdsSkin, &skin_list_));
    root_.Add(ListOption(kIdsLayout, &layout_));
    root_.Add(ListOption(kIdsOutputInformation, &output_));
}

void PreferenceStore::AddTranslation(int id) {
    Option entry = TextOption(id, Text(id));
    // Kept in id order, as the defaults list them.
    auto& options = translation_.options();
    auto at = options.begin();
    // A linear scan finds the first entry with an id not below id. Entries stay sorted as long as
    // each id is inserted once, which SetText ensures by calling Find first.
    while (at != options.end() && at->id < id)
        ++at;
    // When the list already holds kMaxOptions entries, the new one is dropped silently.
    if (translation_.size() < kMaxOptions)
        options.insert(at, entry);
}

const std::string& PreferenceStore::Text(int id) const { return StringById(id); }

bool PreferenceStore::SetText(int id, std::string_view text) {
    // Ids outside the string range are refused, and nothing changes.
    if (id < kStringIdMin || id > kStringIdMax)
        return false;
    // A lone carriage return could not be written back to a skin.
    std::string clean;
    // The text is cut to kMaxPreferenceText before carriage returns are removed, so the result can
    // be shorter than that limit.
    for (char c : text.substr(0, std::min(text.size(), kMaxPreferenceText)))
        if (c != '\r')
            clean += c;
    SetTranslatedString(id, clean);
    // An existing entry is updated even to empty. An empty text with no entry adds nothing.
    if (Option* entry = translation_.Find(id))
        entry->text = clean;
    else if (!clean.empty())
        AddTranslation(id);
    return true;
}

void PreferenceStore::OptionChanged(const OptionList& list, const Option& option) {
    // Lists are told apart by address. Changes to any other list, or to other layout options, need
    // no follow-up.
    if (&list == &translation_)
        SetText(option.id, option.text);
    else if (&list == &layout_ && option.id == kIdsLanguage)
        language_ = NormalizeLanguage(static_cast<int>(option.number));
}

SkinElement* PreferenceStore::FindElement(int id) {
    for (auto& element : elements_)
        if (element->id == id)
            return element.get();
    return nullptr;
}

const SkinElement* PreferenceStore::FindElement(int id) const {
    return const_cast<PreferenceStore*>(this)->FindElement(id);
}

SkinReadResult PreferenceStore::ReadSkin(const std::string& path) {
    SkinReadResult result;
    Profile profile;
    std::string error;
    switch (profile.Load(path, &error)) {
    // A missing file gives found false with no problem, so Reload treats an absent skin as normal.
    case ProfileLoad::Missing:
        return result;
    case ProfileLoad::Unreadable:
        result.problem = error.empty() ? "cannot be read" : error;
        return result;
    case ProfileLoad::Loaded:
        break;
    }
    result.found = true;
    ReadSkinProfile(profile, result);
    return result;
}

SkinReadResult PreferenceStore::ReadSkinText(std::string_view text) {
    SkinReadResult result;
    // found is always true, even for empty text.
    result.found = true;
    Profile profile;
    profile.Parse(text);
    ReadSkinProfile(profile, result);
    return result;
}

void PreferenceStore::ReadSkinProfile(const Profile& profile, SkinReadResult& result) {
    // Keys are the decimal id, so a single pass over the string range visits every section's
    // entries for that id.
    for (int id = kStringIdMin; id <= kStringIdMax; ++id) {
        const std::string key = std::to_string(id);
        std::string text = ReadValue(profile, kTranslationSection, key, result);
        text = UnescapeLineBreaks(text);
        // An empty translation keeps the current text rather than clearing it.
        if (!text.empty())
            SetText(id, text);
        if (Option* o = layout_.Find(id))
            ReadOption(*o, profile, kLayoutSection, key, result);
        if (Option* o = output_.Find(id))
            ReadOption(*o, profile, kOutputSection, key, result);
        if (SkinElement* element = FindElement(id)) {
            // For example, element 555 reads section "S_555".
            const std::string section = "S_" + key;
            const std::string tile = ReadValue(profile, section, "tile", result);
            // A section without its tile is not a skin section at all.
            if (tile.empty())
                continue;
            // Once tile is present, only the keys that exist are applied, so the others keep their
            // defaults.
            element->set_tiled(ParseProfileInt(tile) != 0);
            if (profile.HasKey(section, "image"))
                element->set_image(NormalizeSlashes(ReadValue(profile, section, "image", result)));
            if (profile.HasKey(section, "fg"))
                element->set_foreground(
                    ReadColor(ReadValue(profile, section, "fg", result), section, "fg", result));
            if (profile.HasKey(section, "bg"))
                element->set_background(
                    ReadColor(ReadValue(profile, section, "bg", result), section, "bg", result));
        }
    }
}

bool PreferenceStore::WriteSkin(const std::string& path, std::string* error) const {
    return ReplaceFileContents(path, SkinText(), error);
}

std::string PreferenceStore::SkinText() const {
    Profile profile;
    for (int id = kStringIdMin; id <= kStringIdMax; ++id) {
        const std::string key = std::to_string(id);
        // Empty texts are not written, so reading this output back keeps the defaults for them.
        const std::string& text = Text(id);
        if (!text.empty())
            profile.SetString(kTranslationSection, key, EscapeLineBreaks(text));
        if (const Option* o = layout_.Find(id); o && o->writable())
            profile.SetString(kLayoutSection, key, o->TextForm());
        if (const Option* o = output_.Find(id); o && o->writable())
            profile.SetString(kOutputSection, key, o->TextForm());
        if (const SkinElement* element = FindElement(id)) {
            const std::string section = "S_" + key;
            // All four keys are always written, so the required tile key is present when the text
            // is read back.
            profile.SetString(section, "image", element->image());
            profile.SetString(section, "fg", std::to_string(element->foreground()));
            profile.SetString(section, "bg", std::to_string(element->background()));
            profile.SetString(section, "tile", element->tiled() ? "1" : "0");
        }
    }
    return profile.Text();
}

SkinReadResult PreferenceStore::SetLanguage(int command_id) {
    switch (command_id) {
    case kCmdLanguageEnglish:
        language_ = kLanguageEnglish;
        break;
    case kCmdLanguageGerman:
        language_ = kLanguageGerman;
        break;
    case kCmdLanguageDefault:
        // The user language is not normalized here; Reload normalizes it.
        language_ = UserLanguage();
        break;
    default:
        // An unknown command returns an empty result without reloading.
        return {};
    }
    return Reload();
}

SkinReadResult PreferenceStore::Reload() {
    // Normalizing first ensures both skin paths are built from a supported language.
    language_ = NormalizeLanguage(language_);
    LoadDefaults();
    const std::string user = UserSkinPath(language_);
    // The shipped skin is read first, and the user skin then overrides it key by key.
    SkinReadResult result = ReadSkin(ShippedSkinPath(language_));
    if (!user.empty()) {
        SkinReadResult own = ReadSkin(user);
        result.found = result.found || own.found;
        // The shipped skin's problem takes priority, so a user-skin problem is reported only when
        // the shipped skin had none.
        if (result.problem.empty())
            result.problem = own.problem;
    }
    return result;
}

std::string PreferenceStore::PictureFor(int id) const {
    const SkinElement* owner = FindElement(PictureOwner(id));
    return owner ? owner->image() : std::string();
}

int PreferenceStore::PictureOwner(int id) const {
    // The walk climbs from the element toward the root and stops at parent 0, an unknown parent,
    // or an element that names itself as parent. For example, 598 has no image, but its parent 593
    // has one, so the owner is 593. The result is 0 when no element in the chain has an image.
    for (const SkinElement* e = FindElement(id); e; e = e->parent ? FindElement(e->parent) : nullptr) {
        if (!e->image().empty())
            return e->id;
        if (e->parent == e->id)
            break;
    }
    return 0;
}

ColorRef PreferenceStore::ForegroundFor(int id) const {
    // For example, 336 has no colour of its own, and its parent 628 gives 0xFFFFFF.
    for (const SkinElement* e = FindElement(id); e; e = e->parent ? FindElement(e->parent) : nullptr) {
        if (e->foreground() != kNoColor)
            return e->foreground();
        if (e->parent == e->id)
            break;
    }
    return kNoColor;
}

ColorRef PreferenceStore::BackgroundFor(int id) const {
    const SkinElement* e = FindElement(id);
    // An id with no element gets kUnskinnedBackground, whereas a known element whose chain sets no
    // background gets kNoColor.
    if (!e)
        return kUnskinnedBackground;
    for (; e; e = e->parent ? FindElement(e->parent) : nullptr) {
        if (e->background() != kNoColor)
            return e->background();
        if (e->parent == e->id)
            break;
    }
    return kNoColor;
}

bool PreferenceStore::LayoutFlag(int id) const {
    const Option* o = layout_.Find(id);
    // A missing option reads as false.
    return o && o->number != 0;
}

bool PreferenceStore::OutputFlag(int id) const {
    const Option* o = output_.Find(id);
    return o && o->number != 0;
}

std::string PreferenceStore::OutputText(int id) const {
    const Option* o = output_.Find(id);
    return o ? o->text : std::string();
}

PreferenceStore& Preferences() {
    // A function-local static is built on the first call, with thread-safe initialization, and
    // shared by every caller after that.
    static PreferenceStore store;
    return store;
}

// --- Paths ---------------------------------------------------------------------------------

int NormalizeLanguage(int language) {
    return language == kLanguageGerman ? kLanguageGerman : kLanguageEnglish;
}

std::string ShippedSkinPath(int language) {
    return ProgramFolder() + std::to_string(language) + "/default.skn";
}

std::string UserSkinPath(int language) {
    std::string base;
    // XDG_CONFIG_HOME is used only when it is an absolute path. Otherwise the path falls back to
    // $HOME/.config, and it is empty when HOME is unset or relative too.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/.config";
    }
    return base + "/Vellum/" + std::to_string(language) + "/default.skn";
}

bool SaveSkinTo(const PreferenceStore& store, const std::string& path, std::string* written,
                std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string target = path;
    // A path that resolves to either shipped skin is redirected to the user skin for the store's
    // current language, so the shipped files are not written.
    for (int language : {kLanguageGerman, kLanguageEnglish}) {
        const fs::path shipped = fs::weakly_canonical(ShippedSkinPath(language), ec);
        // The shipped path's error is checked before the comparison, and the given path's error
        // after it.
        if (!ec && fs::weakly_canonical(path, ec) == shipped && !ec) {
            target = UserSkinPath(store.language());
            break;
        }
    }
    // written receives the path actually used, even when that path is empty and the call fails.
    if (written)
        *written = target;
    if (target.empty()) {
        if (error)
            *error = "no configuration folder";
        return false;
    }
    const fs::path folder = fs::path(target).parent_path();
    if (!folder.empty())
        fs::create_directories(folder, ec);
    return store.WriteSkin(target, error);
}

bool SaveUserSkin(const PreferenceStore& store, std::string* error) {
    return SaveSkinTo(store, UserSkinPath(store.language()), nullptr, error);
}

std::string ResolveSkinPicture(std::string_view name) {
    std::string path = NormalizeSlashes(name);
    // Empty and absolute names are returned unchanged; any other name is taken as relative to the
    // program folder.
    if (path.empty() || path.front() == '/')
        return path;
    return ProgramFolder() + path;
}

} // namespace vellum
