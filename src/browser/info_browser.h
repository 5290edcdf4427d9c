#pragma once
// The info browser: a scrollable pane that shows help topics and info pages
// with links. One browser serves the program (the "help" object of macros);
// its owner places it in a pane and hands it pointer messages in client
// coordinates.
//
// Pane, top to bottom: a title bar (the topic's text, skinned as element
// 444) with the Help Home and Back buttons and a close box; then, scrolling
// together, the page title, the information block of the variable in focus,
// the sub and related topic lists, and the page's words. A scroll bar with a
// thumb runs down the right side.
//
// Navigation keeps a history of at most 32 entries, newest first; going to
// the entry already shown only refreshes it. Pages are found in the user's
// page folder, then the program folder; info and macro pages are also
// fetched from the web site when the fetcher is wired and the help-editing
// options are off, and shown again when they arrive.
//
// User-interface thread only.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browser/info_page.h"
#include "browser/page_folders.h"
#include "browser/page_services.h"
#include "item/item.h"
#include "platform/canvas.h"

namespace vellum {

class Desktop;
class PreferenceStore;
class Variable;

inline constexpr int kStartPageTopic = 591; // "Help Home"
inline constexpr int kIdsBack = 642;
inline constexpr int kIdsHelp = 594;
inline constexpr int kBrowserTitleSkin = 444; // the title bar of a page without topic
inline constexpr std::size_t kMaxHistory = 32;
inline constexpr int kMinTopic = 1;
inline constexpr int kMaxTopic = 1023;

struct HistoryEntry {
    int topic = 0;       // 0: a page given by name
    std::string name;    // the page name ("9/h0000104.txt" for topic 104)
    bool chosen = false; // a file the user chose in the open dialog (a path)
};

// What the information block shows of the variable in focus.
struct FocusVariable {
    int id = 0; // the variable's string id: the topic whose page shows the block
    std::string name;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double default_value = 0.0;
    int key_count = 0;
    int lowest_ms = 0; // key frame times, when key_count > 0
    int highest_ms = 0;
};

// The block of a variable at a time of its owner.
FocusVariable DescribeVariable(const Variable& variable, int time);

// A line of the pane above the page's words.
struct PaneLine {
    enum class Kind { Title, Heading, Info, Topic };
    Kind kind = Kind::Info;
    std::string text;
    int topic = 0; // clicking shows this topic; 0 for none
    Rect rect;     // in page coordinates
};

class InfoBrowser : public UIControl {
public:
    explicit InfoBrowser(PreferenceStore* store = nullptr);
    ~InfoBrowser() override;

    // --- Wiring (none of these is owned) ---
    void set_fetcher(PageFetcher* fetcher) { fetcher_ = fetcher; }
    void set_macro_runner(MacroLinkRunner* runner) { macro_runner_ = runner; }
    // The desktop that opens files and asks for them; CurrentDesktop() when none.
    void set_desktop(Desktop* desktop) { desktop_ = desktop; }
    void set_page_folders(PageFolders folders) { folders_ = std::move(folders); }
    const PageFolders& page_folders() const { return folders_; }
    // Pages are fetched from the site address, "/vellum/member/", the name.
    // Without one set here, the site macros are loaded from (SiteAddress()).
    void set_site_address(std::string address) { site_ = std::move(address); }
    // Called when the close box is clicked; the owner hides the pane.
    void set_close_handler(std::function<void()> handler) { on_close_ = std::move(handler); }
    // Called when the pane changed on its own (a fetched page arrived); the
    // owner repaints it.
    void set_repaint_handler(std::function<void()> handler) { on_repaint_ = std::move(handler); }

    // --- Navigation ---
    // Shows a help topic (1..1023); false for a topic outside that range.
    bool ShowTopic(int topic);
    // Shows a page by name. Without a name, and only while the help-editing
    // options are on, asks for a file to show.
    bool ShowPage(const std::string& name);
    // Drops the newest entry and shows the one before; needs two entries.
    bool Back();
    // Reads the newest entry anew (fetching it again where pages are fetched).
    void Refresh();
    // Opens the current page's file in the user's folder with the user's
    // editor, writing a placeholder (or a copy of the shipped page) first
    // when it does not exist there.
    bool EditPage();
    // Enters the sub-topic and related-topic lists of a topic (each ended by
    // 0 or by its end); false when the topic is outside 1..1023 or its lists
    // were entered before.
    bool SetTopicLists(int topic, const std::vector<int>& sub, const std::vector<int>& related);
    void SetFocusVariable(std::optional<FocusVariable> variable);

    // --- The item ---
    Rect Layout(const Rect& area) override;
    int Paint(Canvas* canvas, const PaintArgs& args) override;
    ResultFlags ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                            WParam wparam) override;
    // Help asked for anywhere below shows here.
    int ShowHelp(int topic_id) override;
    // A number ("#" allowed) shows that topic; anything else is a page name.
    bool MacroCommand(std::string_view verb, std::string* result) override;

    // --- Looking in ---
    const std::deque<HistoryEntry>& history() const { return history_; }
    const std::string& page_text() const { return page_text_; }
    const std::vector<PageWord>& words() const { return words_; }
    const std::vector<PaneLine>& lines() const { return lines_; }
    // The title bar's item id: the topic shown, or 444 for a page.
    int title_id() const { return title_id_; }
    std::string TitleBarText() const;
    int scroll() const { return scroll_; }
    int total_height() const { return total_height_; }
    int MaxScroll() const;
    void ScrollTo(int offset);
    // Client rectangles of the parts.
    Rect title_rect() const { return title_rect_; }
    Rect home_rect() const { return home_.rect(); }
    Rect back_rect() const { return back_.rect(); }
    Rect close_rect() const { return close_rect_; }
    Rect content_rect() const { return content_rect_; }
    Rect track_rect() const { return track_rect_; }
    Rect ThumbRect() const;
    // Where a page word or pane line is in the client area now.
    Rect ScreenRect(const Rect& page_rect) const;
    // The fonts, for tests that compare them.
    const Font& text_font() const { return text_font_; }
    const Font& link_font() const { return link_font_; }
    // Names of pages being fetched now.
    const std::set<std::string>& fetching() const { return fetching_; }

private:
    void Navigate(int topic, std::string name, bool chosen = false);
    void RefreshEntry(bool allow_fetch);
    std::string LoadPage(const HistoryEntry& entry, bool allow_fetch);
    std::string StartPageText();
    void StartFetch(const std::string& name);
    void FetchArrived(const std::string& name, const std::string& temp_path, bool ok);
    void BuildLines();
    void LayoutPage();
    void PlaceParts();
    bool FollowLink(const PageWord& word);
    bool OpenWebLink(std::string_view target);
    bool OpenMailLink(std::string_view target);
    bool HelpEditing() const;
    Desktop& desktop() const;
    PreferenceStore& store() const;
    const std::string& Text(int id) const;
    const Font& LineFont(const PaneLine& line) const;
    void Measure(std::string_view text, const Font& font, int* width, int* height) const;
    void DrawClipped(Canvas& canvas, const std::string& text, const Rect& page_rect,
                     const Font& font, ColorRef color) const;

    PreferenceStore* store_;
    PageFetcher* fetcher_ = nullptr;
    MacroLinkRunner* macro_runner_ = nullptr;
    Desktop* desktop_ = nullptr;
    PageFolders folders_;
    std::string site_; // empty: SiteAddress()
    std::function<void()> on_close_;
    std::function<void()> on_repaint_;

    std::deque<HistoryEntry> history_;
    std::string page_text_;
    std::vector<PageWord> words_;
    std::vector<PaneLine> lines_;
    std::map<int, std::vector<int>> sub_topics_;
    std::map<int, std::vector<int>> related_topics_;
    std::optional<FocusVariable> focus_;
    int title_id_ = kBrowserTitleSkin;
    std::set<std::string> fetching_;
    // Pending downloads hold this weakly, so a browser that is gone is not
    // touched when they end.
    std::shared_ptr<InfoBrowser*> alive_;

    Font text_font_;
    Font link_font_;
    Font italic_font_;
    Font underline_font_;

    UIControl home_;
    UIControl back_;
    Rect title_rect_;
    Rect close_rect_;
    Rect content_rect_;
    Rect track_rect_;
    int scroll_ = 0;
    int total_height_ = 0;
    bool picture_tried_ = false;
    bool dragging_ = false;
    int drag_grab_ = 0;
};

} // namespace vellum
