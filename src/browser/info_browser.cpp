/*
 * Shows help pages in a pane with a title bar, home and back buttons, a close box and a scroll
 * bar. A move to a topic or page name goes onto the front of history_; RefreshEntry then loads
 * that entry's text (the start page, a page file, or a chosen file), parses it into words_,
 * rebuilds the pane's own lines (title, focused variable, sub- and related topics), places the
 * parts and lays the page out. Info and macro pages may also be fetched in the background; when a
 * fetched copy is installed and still matches the current entry, the page refreshes and
 * on_repaint_ is called. Callbacks reach the browser only through a weak pointer to alive_, so a
 * fetch that ends after the browser is gone only deletes its temporary file.
 */
#include "browser/info_browser.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "platform/desktop.h"
#include "platform/internet_session.h"
#include "platform/paths.h"
#include "platform/screen_metrics.h"
#include "platform/text.h"
#include "prefs/preferences.h"
#include "ui/control_paint.h"
#include "ui/file_dialog.h"
#include "ui/skin_pictures.h"
#include "ui/status_line.h"
#include "variables/variable.h"

namespace vellum {

namespace {

// Texts of the pane.
constexpr int kIdsMoreInfoSoon = 322;
constexpr int kIdsFileNotFound = 324;
constexpr int kIdsStartQuestion = 341;
constexpr int kIdsStartMembers = 481;
constexpr int kIdsStartTutorials = 493;
constexpr int kIdsOpenDocument = 504;
constexpr int kIdsVariableInformation = 237;
constexpr int kIdsMinimum = 126;
constexpr int kIdsMaximum = 127;
constexpr int kIdsDefault = 125;
constexpr int kIdsCurrentCount = 184;
constexpr int kIdsLowestEntryTime = 185;
constexpr int kIdsHighestEntryTime = 186;
constexpr int kIdsSubTopics = 596;
constexpr int kIdsRelatedTopics = 597;
constexpr int kIdsWebDirections = 189;
constexpr int kIdsSurfInvitation = 688;
constexpr int kIdsLinkRefused = 840;
constexpr int kIdsShopEditHelpButton = 95;
// Skin elements whose foreground colours paint the headings and the links; Paint falls back to the
// text colour when they have none.
constexpr int kSkinHelpTitles = 598;
constexpr int kSkinHelpLinks = 599;

// Pane geometry, in pixels.
constexpr int kTitleHeight = 26;
constexpr int kButtonHeight = 20;
constexpr int kButtonPadding = 16;
constexpr int kCloseSize = 18;
constexpr int kScrollWidth = 14;
constexpr int kMinThumb = 16;
constexpr int kMargin = 8;
constexpr int kBlockGap = 8;
// Converted to a pixel height once, in the constructor, for every font of the page.
constexpr double kFontPoints = 15.0;
constexpr int kLinkWeight = 999;

// Turns an inverted rectangle into an empty one at its left and top, e.g. {10, 5, 4, 2} becomes
// {10, 5, 10, 5}, so widths and heights used later are never negative.
Rect Clean(Rect r) {
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// The format must take a string and then a double, in that order; snprintf cuts a longer result at
// 1199 characters.
std::string Format(const char* format, const std::string& label, double value) {
    char line[1200];
    std::snprintf(line, sizeof line, format, label.c_str(), value);
    return line;
}

// "#104" or "104": the topic number; none for anything else (and for
// numbers too long to be a topic).
std::optional<int> TopicNumber(std::string_view text) {
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    // Nine digits at most keeps n within int: the largest, 999999999, still fits.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "scheme:" at the start of a link target: letters, then letters, digits,
// "+", "-" or ".", then ":".
bool HasScheme(std::string_view target) {
    // Only the text before the first colon is checked: "mailto:x" has a scheme, "9/page.vlh" (no
    // colon) and ":x" (colon first) do not.
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return true;
}

// Escapes the five characters that can end an attribute or start a tag, so a link target can go
// both inside href="..." and into the page's text.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    // Most characters are copied as they are, so the input size is the usual lower bound.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// A translated text used as a file name stays one name in its folder.
std::string AsFileName(const std::string& text) {
    // Path separators and NUL become '_', and an empty name or "." or ".." becomes a fixed
    // default, so the result can never name another folder.
    std::string name = text;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "Vellum Web Directions";
    return name;
}

// An empty text counts as all space too (all_of on an empty range is true), so RefreshEntry shows
// the not-found text for an empty page.
bool AllSpace(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsPageSpace);
}

} // namespace

// Snapshots a variable for the pane. The display name is preferred over the internal name, the
// value is the one at the given time, and every key is scanned for the lowest and highest time;
// with no keys, both times keep FocusVariable's defaults.
FocusVariable DescribeVariable(const Variable& variable, int time) {
    FocusVariable f;
    f.id = variable.id();
    f.name = variable.display_name().empty() ? variable.name() : variable.display_name();
    f.value = variable.value_at(time);
    f.minimum = variable.minimum();
    f.maximum = variable.maximum();
    f.default_value = variable.default_value();
    const auto keys = variable.keys();
    f.key_count = static_cast<int>(keys.size());
    if (!keys.empty()) {
        f.lowest_ms = keys.front().time;
        f.highest_ms = keys.front().time;
        for (const KeyFrame& k : keys) {
            f.lowest_ms = std::min(f.lowest_ms, k.time);
            f.highest_ms = std::max(f.highest_ms, k.time);
        }
    }
    return f;
}

// A null store falls back to the global preferences. alive_ holds this browser's address so that
// fetch callbacks can hold a weak pointer to it and find out whether it still exists.
InfoBrowser::InfoBrowser(PreferenceStore* store)
    : store_(store ? store : &Preferences()), folders_(DefaultPageFolders()),
      alive_(std::make_shared<InfoBrowser*>(this)) {
    // The pane is skinned as the help background, so the skin menu over it
    // edits that element and F1 explains the pane.
    SetID(kSkinHelpBackground);
    // Four fonts of one face and size, differing only in weight, italic or underline: text, links
    // and titles, headings, and topic lines.
    const int pixels = PointsToPixelsY(kFontPoints);
    text_font_.face = "Times New Roman";
    text_font_.pixel_height = pixels;
    link_font_ = text_font_;
    link_font_.weight = kLinkWeight;
    italic_font_ = text_font_;
    italic_font_.italic = true;
    underline_font_ = text_font_;
    underline_font_.underline = true;
    // The button ids double as text ids: PlaceParts measures Text(GetID()) to size each button.
    home_.SetID(kStartPageTopic);
    back_.SetID(kIdsBack);
    home_.set_parent(this);
    back_.set_parent(this);
    // With an empty history this sets the default title, an empty page and the "Help" line, and
    // lays them out in the still-empty rectangle.
    RefreshEntry(false);
}

InfoBrowser::~InfoBrowser() = default;

PreferenceStore& InfoBrowser::store() const {
    return *store_;
}
const std::string& InfoBrowser::Text(int id) const {
    return store_->Text(id);
}
Desktop& InfoBrowser::desktop() const {
    // Without a desktop set on the browser, the process's current one is used.
    return desktop_ ? *desktop_ : CurrentDesktop();
}

// In help-editing mode pages are never fetched, so local edits are not replaced, and ShowPage with
// an empty name opens a file dialog.
bool InfoBrowser::HelpEditing() const {
    return store().OutputFlag(kIdsInfoBrowserHelpMode) ||
           store().LayoutFlag(kIdsShopEditHelpButton);
}

// --- Navigation ---------------------------------------------------------------------

bool InfoBrowser::ShowTopic(int topic) {
    // Topics outside the range are refused without touching the history.
    if (topic < kMinTopic || topic > kMaxTopic)
        return false;
    Navigate(topic, TopicPageName(topic, NormalizeLanguage(store().language())));
    return true;
}

bool InfoBrowser::ShowPage(const std::string& name) {
    // A named page is navigated to as a page name (not chosen), so it is confined to the page
    // folders.
    if (!name.empty()) {
        Navigate(0, name);
        return true;
    }
    if (!HelpEditing())
        return false;
    const std::string path = AskFileName(Text(kIdsOpenDocument), "*.vlh;*.vlm;*.txt", "",
                                         FileDialogMode::Open, kIdsOpenDocument, desktop());
    if (path.empty())
        return false;
    // A file inside a page folder keeps its page name, so that links and
    // EditPage treat it like any other page.
    for (const std::string& folder : {folders_.user, folders_.program}) {
        // The path must start with the folder and have something after it, e.g. folder "/u/pages/"
        // and path "/u/pages/9/a.vlh" give the page name "9/a.vlh".
        if (!folder.empty() && path.size() > folder.size() &&
            path.compare(0, folder.size(), folder) == 0 &&
            IsConfinedPageName(path.substr(folder.size()))) {
            Navigate(0, path.substr(folder.size()));
            return true;
        }
    }
    // Any other file is opened by its full path, with chosen set, so LoadPage reads it directly
    // and no fetch is started for it.
    Navigate(0, path, true);
    return true;
}

bool InfoBrowser::Back() {
    // The front entry is the page shown, so going back needs at least two entries; the popped
    // entry is dropped, with no forward history.
    if (history_.size() < 2)
        return false;
    history_.pop_front();
    scroll_ = 0;
    RefreshEntry(true);
    return true;
}

void InfoBrowser::Refresh() {
    RefreshEntry(true);
}

// The same topic, chosen flag and name (ignoring case) as the shown page only reloads it, which
// can start a fetch again, and adds no duplicate entry.
void InfoBrowser::Navigate(int topic, std::string name, bool chosen) {
    if (!history_.empty() && history_.front().topic == topic && history_.front().chosen == chosen &&
        EqualsNoCase(history_.front().name, name)) {
        RefreshEntry(true);
        return;
    }
    history_.push_front({topic, std::move(name), chosen});
    // The history holds at most kMaxHistory entries; the oldest ones go from the back.
    while (history_.size() > kMaxHistory)
        history_.pop_back();
    scroll_ = 0;
    RefreshEntry(true);
}

// The order matters: lines depend on the front entry's topic, PlaceParts shows the back button
// only when there are two entries, and LayoutPage needs both the lines and the content rectangle.
void InfoBrowser::RefreshEntry(bool allow_fetch) {
    page_text_.clear();
    words_.clear();
    if (!history_.empty()) {
        const HistoryEntry& entry = history_.front();
        // An entry with no topic (a page name) gets the browser's title skin id, which
        // TitleBarText turns into the page's file name.
        title_id_ = entry.topic ? entry.topic : kBrowserTitleSkin;
        page_text_ =
            entry.topic == kStartPageTopic ? StartPageText() : LoadPage(entry, allow_fetch);
        if (AllSpace(page_text_))
            page_text_ = Text(kIdsFileNotFound);
    } else {
        title_id_ = kBrowserTitleSkin;
    }
    words_ = ParsePage(page_text_);
    BuildLines();
    PlaceParts();
    LayoutPage();
}

// The local copy is returned at once; a fetch started here only replaces the file later, and
// FetchArrived then refreshes the page.
std::string InfoBrowser::LoadPage(const HistoryEntry& entry, bool allow_fetch) {
    const PageKind kind = PageKindOf(entry.name);
    std::string path;
    if (entry.chosen) {
        path = entry.name;
    } else {
        // A page name that could leave the page folders is never read.
        if (!IsConfinedPageName(entry.name))
            return Text(kIdsFileNotFound);
        if (allow_fetch && (kind == PageKind::Info || kind == PageKind::Macro) && fetcher_ &&
            !HelpEditing())
            StartFetch(NormalizeSlashes(entry.name));
        path = FindPageFile(folders_, entry.name);
    }
    std::string text;
    const bool readable = ReadPageFile(path, &text);
    // A page of a kind that needs a header but lacks it shows the "more info soon" text; an empty
    // or unreadable page shows the not-found text.
    switch (CheckPage(kind, text, readable)) {
    case PageProblem::NoHeader:
        return Text(kIdsMoreInfoSoon);
    case PageProblem::Empty:
        return Text(kIdsFileNotFound);
    case PageProblem::None:
        break;
    }
    return text;
}

std::string InfoBrowser::StartPageText() {
    // A written start page is used when one exists and is a valid info page; otherwise a page is
    // built from the start texts.
    const int language = NormalizeLanguage(store().language());
    // The program's own start page, when one is shipped or the user wrote
    // one: the start topic's file as an info page ("9/h0000591.vlh").
    std::string text;
    std::string own = TopicPageName(kStartPageTopic, language);
    // Replaces the last four characters of the topic's page name, its extension, with ".vlh".
    own.replace(own.size() - 4, 4, ".vlh");
    if (ReadPageFile(FindPageFile(folders_, own), &text) &&
        CheckPage(PageKind::Info, text, true) == PageProblem::None)
        return text;
    // Else the page made of the start texts.
    const std::string lang = std::to_string(language);
    // Each word of the members text and of the tutorials text becomes its own link to the same
    // page, with at most kMaxPageWords words taken from each.
    text = Text(kIdsStartQuestion) + " <br> <br>\n";
    for (const std::string& word : SplitWords(Text(kIdsStartMembers), kMaxPageWords))
        text += "<H=" + word + "=" + lang + "/home_registered.vlh> ";
    text += " <br> <br>";
    for (const std::string& word : SplitWords(Text(kIdsStartTutorials), kMaxPageWords))
        text += "<H=" + word + "=" + lang + "/tuts/menu.vlh> ";
    text += " <br> <br>";
    return text;
}

void InfoBrowser::StartFetch(const std::string& name) {
    // A page already in flight is not fetched twice, and without a user folder there is nowhere to
    // install it.
    if (fetching_.count(name) || folders_.user.empty())
        return;
    const std::string temp = UserTempFolder();
    if (temp.empty())
        return;
    // Named by process and count: two running programs of one user share the folder.
    static unsigned serial = 0;
    // Gives a name such as "page-4312-3.part", made unique across processes by the process id and
    // within one process by the counter.
    const std::string part =
        temp + "page-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".part";
    const std::string url = site_.empty() ? MemberUrl(name) : site_ + kSiteMemberPath + name;
    // Marked before Fetch is called, so a callback that arrives at once still finds the name to
    // erase.
    fetching_.insert(name);
    // The callback holds only a weak pointer: when the browser has been destroyed, the lock fails
    // and only the temporary file is removed.
    std::weak_ptr<InfoBrowser*> weak = alive_;
    fetcher_->Fetch(url, part, [weak, name, part](bool ok) {
        if (auto self = weak.lock()) {
            (*self)->FetchArrived(name, part, ok);
        } else {
            std::error_code ec;
            std::filesystem::remove(part, ec);
        }
    });
}

void InfoBrowser::FetchArrived(const std::string& name, const std::string& part, bool ok) {
    // Erased first, whatever the outcome, so a later visit can try the fetch again.
    fetching_.erase(name);
    bool installed = false;
    std::string text;
    // Only a whole page of the right kind replaces what is there: a server's
    // error page must not take the place of a good local copy.
    if (ok && ReadPageFile(part, &text) && text.size() < kMaxPageBytes &&
        CheckPage(PageKindOf(name), text, true) == PageProblem::None && !folders_.user.empty()) {
        // The page name is appended to the user folder, creating any subfolders it names.
        const std::string path = folders_.user + name;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        installed = ReplaceFileContents(path, text);
    }
    std::error_code ec;
    // The temporary file is removed in every case, installed or not.
    std::filesystem::remove(part, ec);
    // The page refreshes only when it is still the one shown and was loaded by name, not from a
    // chosen file.
    if (!installed || history_.empty() || history_.front().chosen ||
        !EqualsNoCase(NormalizeSlashes(history_.front().name), name))
        return;
    // No fetch is allowed here, or each installed page would start a new fetch of itself.
    RefreshEntry(false);
    if (on_repaint_)
        on_repaint_();
}

bool InfoBrowser::EditPage() {
    // Without a current page there is nothing to edit.
    if (history_.empty() || history_.front().name.empty())
        return false;
    const HistoryEntry& entry = history_.front();
    std::string path;
    if (entry.chosen) {
        path = entry.name;
    } else {
        if (!IsConfinedPageName(entry.name) || folders_.user.empty())
            return false;
        // A named page is always edited in the user folder, so a shipped page is copied there
        // first instead of being changed in place.
        path = folders_.user + NormalizeSlashes(entry.name);
    }
    std::error_code ec;
    // A missing file is created first, so the external editor always opens an existing file.
    if (!std::filesystem::exists(path, ec)) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        // A shipped page is edited from its own text; a new page starts from
        // a placeholder that its kind can show.
        std::string text;
        const std::string shipped =
            entry.chosen ? std::string() : FindPageFile({"", folders_.program}, entry.name);
        if (shipped.empty() || !ReadPageFile(shipped, &text)) {
            const PageKind kind = PageKindOf(entry.name);
            // A new info or macro page starts with its kind's header line, so CheckPage accepts
            // it; any other kind starts with plain text.
            text = kind == PageKind::Info ? "<vlh>\n" : kind == PageKind::Macro ? "<vlm>\n" : "";
            text += "Replace this text for file \"" + entry.name + "\"\n";
        }
        if (!ReplaceFileContents(path, text))
            return false;
    }
    // The result is whatever the desktop reports for opening the file.
    return desktop().OpenExternally(path);
}

bool InfoBrowser::SetTopicLists(int topic, const std::vector<int>& sub,
                                const std::vector<int>& related) {
    // A topic's lists are set only once: a second call for the same topic is refused and keeps the
    // first lists.
    if (topic < kMinTopic || topic > kMaxTopic || sub_topics_.count(topic) ||
        related_topics_.count(topic))
        return false;
    // A 0 ends the input list, out-of-range topics are skipped, and at most kMaxTopic entries are
    // kept, e.g. {5, 0, 7} gives {5}.
    auto take = [](const std::vector<int>& list) {
        std::vector<int> out;
        for (int t : list) {
            if (t == 0 || out.size() >= static_cast<std::size_t>(kMaxTopic))
                break;
            if (t >= kMinTopic && t <= kMaxTopic)
                out.push_back(t);
        }
        return out;
    };
    sub_topics_[topic] = take(sub);
    related_topics_[topic] = take(related);
    return true;
}

// Only the pane's lines change, so the page is not reloaded or parsed again.
void InfoBrowser::SetFocusVariable(std::optional<FocusVariable> variable) {
    focus_ = std::move(variable);
    BuildLines();
    LayoutPage();
}

// Returns the topic shown, or 0 when the topic is out of range.
int InfoBrowser::ShowHelp(int topic_id) {
    return ShowTopic(topic_id) ? topic_id : 0;
}

bool InfoBrowser::MacroCommand(std::string_view verb, std::string* result) {
    if (result)
        result->clear();
    // "#12" and "12" both show topic 12.
    if (const std::optional<int> topic = TopicNumber(verb))
        return ShowTopic(*topic);
    // A '#' followed by anything other than digits, or "#" alone, is refused rather than taken as
    // a page name.
    if (!verb.empty() && verb.front() == '#')
        return false;
    Navigate(0, std::string(verb));
    return true;
}

// --- Links ---------------------------------------------------------------------------

bool InfoBrowser::FollowLink(const PageWord& word) {
    // Words that are not links are ignored and report false.
    if (!word.clickable())
        return false;
    const std::string_view target = word.target;
    // A macro word is run through the macro runner when there is one; it counts as followed even
    // without a runner.
    if (word.kind == WordKind::Macro) {
        if (macro_runner_) {
            std::string result;
            macro_runner_->RunMacro(std::string(target), "", &result);
        }
        return true;
    }
    if (StartsWithNoCase(target, "mailto:"))
        return OpenMailLink(target);
    if (StartsWithNoCase(target, "http:") || StartsWithNoCase(target, "https:") ||
        StartsWithNoCase(target, "ftp:"))
        return OpenWebLink(target);
    // A topic number that ShowTopic refuses falls through to the refusal message below.
    if (const std::optional<int> topic = TopicNumber(target)) {
        if (ShowTopic(*topic))
            return true;
    } else if (!HasScheme(target)) {
        Navigate(0, std::string(target));
        return true;
    }
    // Other schemes and out-of-range topics end here with a status message naming the target.
    ShowStatusMessage(Text(kIdsLinkRefused) + " " + std::string(target));
    return true;
}

namespace {

// The folder of the web and mail hand-over files: private to the user, so
// nobody else can plant or read what the browser opens.
std::string SurfFolder() {
    // Without a user temp folder, or when the subfolder cannot be made, the result is empty and no
    // file is written.
    const std::string temp = UserTempFolder();
    if (temp.empty())
        return {};
    const std::string folder = temp + "VellumSurf/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

} // namespace

// The address is not opened directly: a small page with the address as its only link is written
// and opened, so the user follows it from there.
bool InfoBrowser::OpenWebLink(std::string_view target) {
    const std::string folder = SurfFolder();
    if (folder.empty())
        return false;
    const std::string path = folder + AsFileName(Text(kIdsWebDirections)) + ".htm";
    const std::string escaped = EscapeHtml(target);
    std::string page;
    page += "<html><head><title>Vellum Surf</title></head>\n";
    page += "<body bgcolor=\"#000000\" text=\"#FFFFFF\" link=\"#FFFF00\" vlink=\"#FFFF00\" "
            "alink=\"#FFFF00\">\n";
    page += "<font size=\"+2\"><center>" + EscapeHtml(Text(kIdsSurfInvitation)) +
            "<br><br><a href=\"" + escaped + "\">" + escaped + "</a></center></font>\n";
    page += "</body></html>\n\n";
    if (!ReplaceFileContents(path, page))
        return false;
    // The link counts as followed once the page is written, whatever OpenExternally reports.
    desktop().OpenExternally(path);
    return true;
}

// A mail address is handed over as a shortcut file with a URL line, opened the same way as a web
// page.
bool InfoBrowser::OpenMailLink(std::string_view target) {
    const std::string folder = SurfFolder();
    if (folder.empty())
        return false;
    const std::string path = folder + AsFileName(Text(kIdsWebDirections)) + ".url";
    if (!ReplaceFileContents(path, "[InternetShortcut]\nURL=" + std::string(target) + "\n\n"))
        return false;
    desktop().OpenExternally(path);
    return true;
}

// --- Layout --------------------------------------------------------------------------

void InfoBrowser::Measure(std::string_view text, const Font& font, int* width, int* height) const {
    // An empty height from measuring is replaced by the font's pixel height, so an empty line
    // still takes up a row.
    const TextExtent e = MeasureText(font, std::string(text));
    *width = e.width;
    *height = e.height > 0 ? e.height : font.pixel_height;
}

Rect InfoBrowser::Layout(const Rect& area) {
    // An inverted area is made empty, and every part is placed and the page laid out again for the
    // new size.
    set_rect(Clean(area));
    PlaceParts();
    LayoutPage();
    return rect();
}

void InfoBrowser::PlaceParts() {
    const Rect r = rect();
    // The title bar is kTitleHeight high, cut off at the bottom of a shorter pane.
    title_rect_ = Clean({r.left, r.top, r.right, std::min(r.top + kTitleHeight, r.bottom)});
    // Buttons are centred in the title bar: (26 - 20) / 2 puts them 3 pixels below its top.
    const int button_top = title_rect_.top + (kTitleHeight - kButtonHeight) / 2;
    int right = r.right - 4;
    close_rect_ = Clean({right - kCloseSize, title_rect_.top + (kTitleHeight - kCloseSize) / 2,
                         right, title_rect_.top + (kTitleHeight + kCloseSize) / 2});
    right = close_rect_.left - 6;
    // Parts are placed from right to left: the close box 4 pixels from the right edge, then home,
    // then back, each 4 pixels left of the one before and as wide as its label plus
    // kButtonPadding.
    auto place = [&](UIControl& button, bool shown) {
        if (!shown || r.empty()) {
            button.set_rect({});
            return;
        }
        int w = 0;
        int h = 0;
        Measure(Text(button.GetID()), Font{}, &w, &h);
        const int width = w + kButtonPadding;
        button.set_rect(Clean({right - width, button_top, right, button_top + kButtonHeight}));
        right = button.rect().left - 4;
    };
    place(home_, true);
    place(back_, history_.size() >= 2);
    // A close box pushed past the left edge, or in an empty pane, is hidden.
    if (close_rect_.left < r.left || r.empty())
        close_rect_ = {};
    track_rect_ = Clean({r.right - kScrollWidth, title_rect_.bottom, r.right, r.bottom});
    // The content area leaves the scroll bar's width and a margin on each side, with half a margin
    // above and below.
    content_rect_ = Clean({r.left + kMargin, title_rect_.bottom + kMargin / 2,
                           r.right - kScrollWidth - kMargin, r.bottom - kMargin / 2});
}

void InfoBrowser::BuildLines() {
    lines_.clear();
    const int topic = history_.empty() ? 0 : history_.front().topic;
    // A topic page's title shows the topic's text and number, e.g. "Text (#104)".
    if (topic) {
        char title[1200];
        std::snprintf(title, sizeof title, "%s (#%d)", Text(topic).c_str(), topic);
        lines_.push_back({PaneLine::Kind::Title, title, 0, {}});
    } else {
        lines_.push_back({PaneLine::Kind::Title, Text(kIdsHelp), 0, {}});
    }
    // The variable lines appear only while the focused variable's id is the topic shown.
    if (focus_ && topic && focus_->id == topic) {
        const FocusVariable& v = *focus_;
        lines_.push_back({PaneLine::Kind::Heading, Text(kIdsVariableInformation), 0, {}});
        lines_.push_back({PaneLine::Kind::Info, Format("%s = %01.3f", v.name, v.value), v.id, {}});
        lines_.push_back(
            {PaneLine::Kind::Info, Format("%s = %01.3f", Text(kIdsMinimum), v.minimum), 0, {}});
        lines_.push_back(
            {PaneLine::Kind::Info, Format("%s = %01.3f", Text(kIdsMaximum), v.maximum), 0, {}});
        lines_.push_back({PaneLine::Kind::Info,
                          Format("%s = %01.3f", Text(kIdsDefault), v.default_value),
                          0,
                          {}});
        char count[1200];
        std::snprintf(count, sizeof count, "%s = %01d", Text(kIdsCurrentCount).c_str(),
                      v.key_count);
        lines_.push_back({PaneLine::Kind::Info, count, 0, {}});
        // Key times are kept in milliseconds and shown in seconds, e.g. 2500 as 2.500.
        if (v.key_count > 0) {
            lines_.push_back(
                {PaneLine::Kind::Info,
                 Format("%s = %01.3f", Text(kIdsLowestEntryTime), v.lowest_ms / 1000.0),
                 0,
                 {}});
            lines_.push_back(
                {PaneLine::Kind::Info,
                 Format("%s = %01.3f", Text(kIdsHighestEntryTime), v.highest_ms / 1000.0),
                 0,
                 {}});
        }
    }
    auto list = [&](const std::map<int, std::vector<int>>& table, int heading) {
        const auto it = table.find(topic);
        if (it == table.end() || it->second.empty())
            return;
        lines_.push_back({PaneLine::Kind::Heading, Text(heading), 0, {}});
        for (int t : it->second) {
            const std::string& text = Text(t);
            // A topic with no text is listed by its number, e.g. "#42", so the line still has
            // something to click.
            lines_.push_back(
                {PaneLine::Kind::Topic, text.empty() ? "#" + std::to_string(t) : text, t, {}});
        }
    };
    list(sub_topics_, kIdsSubTopics);
    list(related_topics_, kIdsRelatedTopics);
}

const Font& InfoBrowser::LineFont(const PaneLine& line) const {
    switch (line.kind) {
    case PaneLine::Kind::Title:
        // The title line uses the heavy link font.
        return link_font_;
    case PaneLine::Kind::Heading:
        return italic_font_;
    case PaneLine::Kind::Topic:
        return underline_font_;
    case PaneLine::Kind::Info:
        break;
    }
    return text_font_;
}

// Lays out in page coordinates starting at y = 0; ScreenRect moves them by the content origin and
// the scroll offset.
void InfoBrowser::LayoutPage() {
    const int width = content_rect_.width();
    int y = 0;
    PaneLine::Kind last = PaneLine::Kind::Title;
    for (PaneLine& line : lines_) {
        // A gap comes before each heading and before the first line after the title, e.g. a title
        // 18 high puts a heading following it at y = 26.
        if (line.kind == PaneLine::Kind::Heading ||
            (last == PaneLine::Kind::Title && &line != &lines_.front()))
            y += kBlockGap;
        int w = 0;
        int h = 0;
        Measure(line.text, LineFont(line), &w, &h);
        // A line's rectangle is no wider than the content area, so clicks past its text miss it.
        line.rect = {0, y, std::min(w, std::max(width, 0)), y + h};
        y += h;
        last = line.kind;
    }
    // The page's words start one gap below the pane's lines.
    y += kBlockGap;
    total_height_ =
        LayoutWords(words_, width, y, [this](std::string_view text, bool link, int* w, int* h) {
            Measure(text, link ? link_font_ : text_font_, w, h);
        });
    // An empty page still reports at least the height of the pane's lines.
    total_height_ = std::max(total_height_, y);
    // The scroll offset is clamped again, since the page may now be shorter.
    ScrollTo(scroll_);
}

int InfoBrowser::MaxScroll() const {
    // E.g. a page 900 high in a content area 300 high can scroll by 600.
    return std::max(0, total_height_ - content_rect_.height());
}

void InfoBrowser::ScrollTo(int offset) {
    scroll_ = std::clamp(offset, 0, MaxScroll());
}

// The thumb is as long as the share of the page that is visible: a 300-pixel track, 300 visible
// and 900 in all give 100 pixels, at least kMinThumb unless the track is shorter.
Rect InfoBrowser::ThumbRect() const {
    const Rect& t = track_rect_;
    if (t.empty())
        return {};
    const int visible = std::max(content_rect_.height(), 1);
    if (total_height_ <= visible)
        return t;
    int thumb = static_cast<int>(int64_t{t.height()} * visible / total_height_);
    thumb = std::clamp(thumb, std::min(kMinThumb, t.height()), t.height());
    const int max = MaxScroll();
    // The thumb's top moves in proportion to the scroll: with max 600 and scroll 300 it sits 100
    // pixels down the 200 free pixels; 64-bit products keep long pages from overflowing.
    const int top =
        t.top + (max > 0 ? static_cast<int>(int64_t{t.height() - thumb} * scroll_ / max) : 0);
    return {t.left, top, t.right, top + thumb};
}

Rect InfoBrowser::ScreenRect(const Rect& page) const {
    const int64_t dx = content_rect_.left;
    // Computed in 64 bits and clamped to int, so far-off words of a long page cannot overflow.
    const int64_t dy = int64_t{content_rect_.top} - scroll_;
    auto clamp = [](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {clamp(page.left + dx), clamp(page.top + dy), clamp(page.right + dx),
            clamp(page.bottom + dy)};
}

std::string InfoBrowser::TitleBarText() const {
    // A topic page is titled by its topic's text; a named page by its file name; with no history
    // the title is "Help".
    if (title_id_ != kBrowserTitleSkin)
        return Text(title_id_);
    if (!history_.empty() && !history_.front().name.empty())
        return FileNamePart(NormalizeSlashes(history_.front().name));
    return Text(kIdsHelp);
}

// --- Painting ------------------------------------------------------------------------

void InfoBrowser::DrawClipped(Canvas& canvas, const std::string& text, const Rect& page_rect,
                              const Font& font, ColorRef color) const {
    const Rect& clip = content_rect_;
    Rect r = ScreenRect(page_rect);
    // Text wholly above, below or right of the content area is skipped; text to its left is not
    // expected, since words start at the content's left.
    if (r.bottom <= clip.top || r.top >= clip.bottom || r.left >= clip.right)
        return;
    uint32_t flags = kTextSingleLine | kTextLeft;
    r.right = std::min(r.right, clip.right);
    // Text cut at the top hangs from its rectangle's bottom; text cut at the bottom is only
    // shortened.
    if (r.top < clip.top) {
        // Cut at the top: the text keeps its baseline by hanging from the
        // rectangle's bottom.
        r.top = clip.top;
        flags |= kTextBottom;
    } else if (r.bottom > clip.bottom) {
        r.bottom = clip.bottom;
    }
    if (r.empty())
        return;
    TextStyle style;
    // A missing colour paints black.
    style.color = color == kNoColor ? 0 : color;
    canvas.DrawText(text, r, flags, font, style);
}

int InfoBrowser::Paint(Canvas* canvas, const PaintArgs&) {
    if (!canvas || !*canvas || rect().empty())
        return 0;
    const PreferenceStore& s = store();
    const Rect r = rect();

    // The help background under everything below the title bar.
    const Rect body = Clean({r.left, title_rect_.bottom, r.right, r.bottom});
    Surface* picture = FindSkinPicture(engine(), kSkinHelpBackground);
    // A skin picture that fails to load is tried only once, not on every paint.
    if (!picture && engine() && !s.PictureFor(kSkinHelpBackground).empty() && !picture_tried_) {
        picture_tried_ = true;
        LoadSkinPicture(engine(), kSkinHelpBackground,
                        ResolveSkinPicture(s.PictureFor(kSkinHelpBackground)));
        picture = FindSkinPicture(engine(), kSkinHelpBackground);
    }
    const SkinElement* help = s.FindElement(kSkinHelpBackground);
    if (picture && help && help->tiled())
        canvas->Tile(*picture, body);
    else if (picture)
        canvas->Stretch(*picture, {0, 0, INT32_MAX / 2, INT32_MAX / 2}, body);
    else {
        const ColorRef bg = s.BackgroundFor(kSkinHelpBackground);
        // Without a picture the body is filled with the element's background, or white when it has
        // none.
        canvas->FillRect(body, bg == kNoColor ? 0xFFFFFF : bg);
    }

    // The title bar with its buttons and close box.
    const std::string title = TitleBarText();
    ControlPaint bar;
    bar.rect = title_rect_;
    bar.skin_id = kBrowserTitleSkin;
    bar.label = "";
    bar.background = FindSkinPicture(engine(), kSkinApplicationBackground);
    uint32_t what = kPaintBackground;
    PaintControl(*canvas, bar, &what, s);
    // The title text stops at the leftmost of the close box and the buttons shown.
    int title_right = close_rect_.empty() ? title_rect_.right : close_rect_.left;
    if (!home_.rect().empty())
        title_right = std::min(title_right, home_.rect().left);
    if (!back_.rect().empty())
        title_right = std::min(title_right, back_.rect().left);
    ColorRef title_color = s.ForegroundFor(kBrowserTitleSkin);
    if (title_color == kNoColor)
        title_color = 0;
    TextStyle title_style;
    title_style.color = title_color;
    Font title_font;
    title_font.weight = 700;
    canvas->DrawText(title,
                     Clean({title_rect_.left + kMargin, title_rect_.top, title_right - kMargin,
                            title_rect_.bottom}),
                     kTextSingleLine | kTextVCenter | kTextLeft | kTextEndEllipsis, title_font,
                     title_style);
    home_.DrawContents(canvas);
    back_.DrawContents(canvas);
    if (!close_rect_.empty()) {
        const Rect& c = close_rect_;
        canvas->FrameRect(c, title_color);
        // The close box's cross is drawn 5 pixels in from each corner, 2 pixels thick.
        const int inset = 5;
        canvas->DrawLine(c.left + inset, c.top + inset, c.right - inset, c.bottom - inset,
                         title_color, 2);
        canvas->DrawLine(c.right - inset, c.top + inset, c.left + inset, c.bottom - inset,
                         title_color, 2);
    }

    // The pane's lines and the page's words.
    ColorRef text_color = s.ForegroundFor(kSkinHelpBackground);
    ColorRef title_text = s.ForegroundFor(kSkinHelpTitles);
    ColorRef link_color = s.ForegroundFor(kSkinHelpLinks);
    // Unset colours fall back in a chain: the text to black, and the titles and links to the text
    // colour.
    if (text_color == kNoColor)
        text_color = 0;
    if (title_text == kNoColor)
        title_text = text_color;
    if (link_color == kNoColor)
        link_color = text_color;
    for (const PaneLine& line : lines_) {
        const ColorRef color = line.kind == PaneLine::Kind::Info    ? text_color
                               : line.kind == PaneLine::Kind::Topic ? link_color
                                                                    : title_text;
        DrawClipped(*canvas, line.text, line.rect, LineFont(line), color);
    }
    for (const PageWord& w : words_) {
        // Header and break words take up no room on the page and are not drawn.
        if (w.kind == WordKind::Header || w.kind == WordKind::Break || w.text.empty())
            continue;
        // Each word is drawn with at most kMaxDrawnWordChars characters.
        DrawClipped(*canvas, std::string(w.text.substr(0, kMaxDrawnWordChars)),
                    {w.left, w.top, w.right, w.bottom}, w.link_font() ? link_font_ : text_font_,
                    w.link_font() ? link_color : text_color);
    }

    // The scroll bar, in a colour halfway between the text and its ground;
    // the thumb only when there is something to scroll.
    if (!track_rect_.empty()) {
        ColorRef ground = s.BackgroundFor(kSkinHelpBackground);
        if (ground == kNoColor)
            ground = 0xFFFFFF;
        // Each channel is the mean of the text and ground channels, e.g. black text on white gives
        // 127 in each.
        const ColorRef dim = MakeColorRef((ColorRefRed(text_color) + ColorRefRed(ground)) / 2,
                                          (ColorRefGreen(text_color) + ColorRefGreen(ground)) / 2,
                                          (ColorRefBlue(text_color) + ColorRefBlue(ground)) / 2);
        canvas->FrameRect(track_rect_, dim);
        if (MaxScroll() > 0) {
            const Rect thumb = ThumbRect();
            canvas->FillRect(
                Clean({thumb.left + 2, thumb.top + 2, thumb.right - 2, thumb.bottom - 2}), dim);
        }
    }
    return 1;
}

// --- Input ---------------------------------------------------------------------------

ResultFlags InfoBrowser::ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                                     WParam wparam) {
    // A thumb drag is handled before the bounds check, so it goes on while the pointer is outside
    // the pane.
    if (dragging_) {
        if (message == kMsgMouseMove) {
            const Rect thumb = ThumbRect();
            const int span = track_rect_.height() - thumb.height();
            // The grab offset keeps the thumb where it was taken: with 200 free pixels and max
            // 600, a thumb top 100 pixels down the track scrolls to 300.
            const int top = y - drag_grab_ - track_rect_.top;
            ScrollTo(span > 0 ? static_cast<int>(int64_t{top} * MaxScroll() / span) : 0);
            return kResultHandled;
        }
        if (message == kMsgLButtonUp) {
            dragging_ = false;
            // Release hands the pointer back to the window.
            return kResultRelease | kResultHandled;
        }
    }
    if (rect().empty() || !rect().contains(x, y))
        return 0;
    for (UIControl* button : {&home_, &back_}) {
        if (!button->rect().contains(x, y))
            continue;
        // A plain left press acts on the button; control presses and other messages go to the
        // button's own handling.
        if (message == kMsgLButtonDown && !(wparam & kMkControl)) {
            if (button == &home_)
                ShowTopic(kStartPageTopic);
            else
                Back();
            return kResultHandled;
        }
        return button->ItemMessage(window, message, x, y, wparam);
    }
    if (message == kMsgLButtonDown) {
        if (close_rect_.contains(x, y)) {
            if (on_close_)
                on_close_();
            return kResultHandled;
        }
        const Rect thumb = ThumbRect();
        if (thumb.contains(x, y)) {
            dragging_ = true;
            drag_grab_ = y - thumb.top;
            // Capture keeps the move messages coming to the pane until the release.
            return kResultCapture | kResultHandled;
        }
        if (track_rect_.contains(x, y)) {
            // A click in the track beside the thumb scrolls one page less a margin, up or down
            // towards the click.
            const int page = std::max(content_rect_.height() - kMargin, 1);
            ScrollTo(y < thumb.top ? scroll_ - page : scroll_ + page);
            return kResultHandled;
        }
        if (content_rect_.contains(x, y)) {
            const int px = x - content_rect_.left;
            // Converted to page coordinates, the same ones LayoutPage gave the lines and words.
            const int py = y - content_rect_.top + scroll_;
            for (const PaneLine& line : lines_)
                if (line.topic && line.rect.contains(px, py)) {
                    ShowTopic(line.topic);
                    return kResultHandled;
                }
            for (const PageWord& w : words_)
                if (w.clickable() && Rect{w.left, w.top, w.right, w.bottom}.contains(px, py)) {
                    // The word records point into the page that a link
                    // replaces, so the link travels as a copy.
                    const std::string target(w.target);
                    PageWord link = w;
                    link.target = target;
                    FollowLink(link);
                    return kResultHandled;
                }
        }
    }
    if (message == kMsgKeyDown) {
        // The arrows scroll one text line; page keys scroll the visible height less one line,
        // always at least one line.
        const int line = std::max(text_font_.pixel_height, 1);
        const int page = std::max(content_rect_.height() - line, line);
        switch (static_cast<int>(wparam)) {
        case kVkUp:
            ScrollTo(scroll_ - line);
            return kResultHandled;
        case kVkDown:
            ScrollTo(scroll_ + line);
            return kResultHandled;
        case kVkPrior:
            ScrollTo(scroll_ - page);
            return kResultHandled;
        case kVkNext:
            ScrollTo(scroll_ + page);
            return kResultHandled;
        case kVkHome:
            ScrollTo(0);
            return kResultHandled;
        case kVkEnd:
            ScrollTo(MaxScroll());
            return kResultHandled;
        default:
            break;
        }
    }
    // Everything the pane does not use goes to the base control's handling.
    return UIControl::ItemMessage(window, message, x, y, wparam);
}

} // namespace vellum
