#pragma once
// Downloads of single files over HTTP or FTP into local files: macros and
// info pages from the maker's site, media named by URL, the version file.
//
// One session does all fetching; its connection handle is opened on the
// first fetch and reused. A fetch writes into a temporary file beside the
// target and renames it into place only once the whole transfer succeeded,
// so a failed, cut or refused download (an error status of the server
// included) leaves the local copy that callers fall back on as it was.
//
// Nothing waits without bound: connecting gives up after a few seconds, and
// a transfer that delivers nothing for a while is abandoned. Fetches run on
// the calling thread; one session serves one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vellum {

class Desktop;

// The maker's site when VELLUM_SITE does not name another.
inline constexpr char kDefaultSiteAddress[] = "http://www.vellum-media.example";
// Where macros, pages and the version file live on the site.
inline constexpr char kSiteMemberPath[] = "/vellum/member/";
inline constexpr char kVersionFileName[] = "version.ini";
inline constexpr char kSupportMailAddress[] = "mailto:support@vellum-media.example";
// Small files that the interface waits for (macros, pages, the version
// file) take at most this long, however slowly the server sends them.
inline constexpr int kSmallFetchMs = 30000;

// VELLUM_SITE when set and not empty, else the default; without a trailing "/".
std::string SiteAddress();
// The site address, the member path and the name (with "\" turned into "/").
std::string MemberUrl(std::string_view name);

struct InternetTimeouts {
    int connect_ms = 5000;
    // A transfer that moves no byte for this long is given up.
    int stall_ms = 15000;
    // The whole transfer at most (0: no bound besides the stall).
    int total_ms = 0;
};

class InternetSession {
public:
    // The agent text is "<caption> (professional)".
    explicit InternetSession(std::string_view product_caption);
    ~InternetSession();
    InternetSession(const InternetSession&) = delete;
    InternetSession& operator=(const InternetSession&) = delete;

    // Opens the connection handle unless it is open; false when it cannot be.
    bool Open();
    bool is_open() const;
    // How often the handle was opened (once for any number of fetches).
    int open_count() const { return open_count_; }
    const std::string& agent() const { return agent_; }

    void set_timeouts(const InternetTimeouts& timeouts) { timeouts_ = timeouts; }
    const InternetTimeouts& timeouts() const { return timeouts_; }

    // Fetches url (http, https or ftp) into local_path, always from the
    // server (no cache on either side). True only when every byte arrived
    // and the server did not answer with an error status; the local file is
    // replaced then and only then. *error gets a one-line reason on failure.
    // `total_ms` bounds this transfer (0: only the session's bound; the
    // smaller one counts when both are set).
    bool Fetch(const std::string& url, const std::string& local_path,
               std::string* error = nullptr, int total_ms = 0);

private:
    struct Handle;
    std::string agent_;
    InternetTimeouts timeouts_;
    std::unique_ptr<Handle> handle_;
    int open_count_ = 0;
};

// The program's session: none until one is installed (a run without network
// has none, and callers fall back to local files).
InternetSession* CurrentInternetSession();
// Installs a session (not owned); null removes it.
void SetCurrentInternetSession(InternetSession* session);

// Whether a media name is a URL to download first: "http://" or "ftp://",
// in any letter case.
bool IsDownloadUrl(std::string_view name);

// The file name a downloaded URL gets: the text after the last "/", "\" or
// ":". Empty (refused) when that is empty, "." or "..", too long for a file
// name, or holds a zero byte.
std::string UrlFileName(std::string_view url);

// Fetches a media URL into the user's temporary folder under its file name;
// the path of the downloaded file, or empty when there is no session, the
// name is refused or the fetch fails.
std::string DownloadMediaUrl(std::string_view url, std::string* error = nullptr);

// What the version check found.
enum class VersionCheck {
    kNoAnswer, // no session, the fetch failed, or no "big" key: nothing shown
    kUpToDate, // the up-to-date box was shown
    kNewer,    // the newer-version box was shown and a mail link opened
};

// Site version big.small against the running one (2.28): newer when big is
// greater than 2, or 2 and small at least 29.
bool SiteVersionIsNewer(int big, int small);

// Fetches the version file from the site into the temporary folder, reads
// its [Version] big and small and tells the user through the desktop,
// with the wait cursor shown meanwhile.
VersionCheck CheckVersion(InternetSession* session, Desktop& desktop);

// Writes an internet shortcut ("[InternetShortcut]" with URL=target) into
// the user's temporary folder and opens the target with the user's
// program; false when neither could be done.
bool OpenInternetShortcut(Desktop& desktop, std::string_view target);

// The wait cursor as a counted state: the first show sets it, the last
// restore puts the arrow back.
void ShowWaitCursor(Desktop& desktop);
void RestoreCursor(Desktop& desktop);

} // namespace vellum
