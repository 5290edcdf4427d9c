/*
 * Fetches single files over http, https or ftp with one reusable libcurl easy handle, and builds
 * the site addresses that fetches use. Fetch streams the body through WriteToFile into a hidden
 * temporary file beside the target, flushes and closes it, then renames it over the target only
 * when every step succeeded. A process-wide session pointer lets DownloadMediaUrl and other
 * callers reach the installed session without owning it. CheckVersion joins the pieces: it fetches
 * the version file, reads it as a profile, compares it with the running version and tells the
 * user, with a counted wait cursor shown meanwhile.
 */
#include "platform/internet_session.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/string_table.h"
#include "platform/text.h"

namespace vellum {

namespace {

constexpr int kIdsWebDirections = 189;
constexpr int kIdsInformation = 584;
constexpr int kIdsUpToDate = 587;
constexpr int kIdsNewerVersion = 820;

// The running version, 2.28, that SiteVersionIsNewer compares the site's version with.
constexpr int kRunningBig = 2;
constexpr int kRunningSmall = 28;

// Atomic so that the session can be installed on one thread and read on another; the pointer is
// not owned.
std::atomic<InternetSession*> g_session{nullptr};
// Nesting depth of ShowWaitCursor calls; a plain int, so the cursor calls belong on one thread.
int g_wait_cursor_count = 0;

void SetError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// curl_global_init is not thread-safe; do it once, first.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where WriteToFile writes (a descriptor from mkostemp) and whether a write failed, so Fetch can
// tell a disk error from a network one.
struct Sink {
    int fd = -1;
    bool write_failed = false;
};

// Loops because write may take only part of the block, and retries when a signal interrupts it.
// Anything other than the full size tells curl to abort the transfer.
size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(sink->fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink->write_failed = true;
            return 0; // makes curl stop with a write error
        }
        done += static_cast<size_t>(n);
    }
    return bytes;
}

} // namespace

struct InternetSession::Handle {
    CURL* curl = nullptr;
    ~Handle() {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

std::string SiteAddress() {
    const char* env = std::getenv("VELLUM_SITE");
    // Trailing slashes are stripped so that appending kSiteMemberPath, which starts with "/",
    // gives exactly one slash.
    std::string site = env && *env ? env : kDefaultSiteAddress;
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return site;
}

std::string MemberUrl(std::string_view name) {
    return SiteAddress() + kSiteMemberPath + NormalizeSlashes(name);
}

InternetSession::InternetSession(std::string_view product_caption)
    : agent_(std::string(product_caption) + " (professional)") {}

InternetSession::~InternetSession() = default;

bool InternetSession::is_open() const {
    return handle_ && handle_->curl;
}

// The handle is kept only after curl_easy_init succeeded, so a failed open leaves nothing behind
// and the next call tries again; open_count_ counts only successful opens.
bool InternetSession::Open() {
    if (is_open())
        return true;
    GlobalInit();
    auto handle = std::make_unique<Handle>();
    handle->curl = curl_easy_init();
    if (!handle->curl)
        return false;
    handle_ = std::move(handle);
    ++open_count_;
    return true;
}

bool InternetSession::Fetch(const std::string& url, const std::string& local_path,
                            std::string* error, int total_ms) {
    if (!Open()) {
        SetError(error, "cannot open an internet session");
        return false;
    }
    if (local_path.empty()) {
        SetError(error, "no local file name");
        return false;
    }
    struct stat st {};
    // A missing target is fine; an existing one that is a directory or a device is refused before
    // anything is created.
    if (::stat(local_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        SetError(error, local_path + " is not a plain file");
        return false;
    }

    const std::string folder = FolderPart(local_path);
    std::string temp = folder + "." + FileNamePart(local_path) + ".part-XXXXXX";
    // The temporary name adds a dot and a suffix to the file name; when that could pass NAME_MAX
    // (a 250-character name gives 264, over the usual 255), a fixed name in the same folder is
    // used instead.
    if (FileNamePart(local_path).size() + 14 > NAME_MAX)
        temp = folder + ".vellum-download-XXXXXX";
    Sink sink;
    // The temporary file lies in the target's folder, so the final rename stays on one file system
    // and replaces the target in a single step.
    sink.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (sink.fd < 0) {
        SetError(error, "cannot create a file beside " + local_path + ": " + std::strerror(errno));
        return false;
    }

    CURL* curl = handle_->curl;
    // Settings of an earlier fetch do not carry over; the connection does.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent_.c_str());
    // Both the first request and every redirect are limited to these protocols, and a chain may
    // have at most five redirects.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // With FAILONERROR an HTTP status of 400 or more ends the transfer as an error, so an error
    // page never becomes the local file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // NOSIGNAL keeps curl from using signals for its timeouts, which matters when fetches run
    // outside the main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect_ms));
    // A stall: less than one byte a second for the stall time.
    const long stall_s = timeouts_.stall_ms <= 0 ? 1 : (timeouts_.stall_ms + 999) / 1000;
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall_s);
    // The smaller positive bound wins. Session 0 and call 30000 gives 30000; session 10000 and
    // call 30000 gives 10000; call 0 takes the session's value; when both are 0, no total timeout
    // is set.
    if (total_ms <= 0 || (timeouts_.total_ms > 0 && timeouts_.total_ms < total_ms))
        total_ms = timeouts_.total_ms;
    if (total_ms > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(total_ms));
    // Always from the server: nothing in between may answer from a cache.
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(curl);
    // The handle keeps only a pointer to the header list, so the list is detached before it is
    // freed.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    bool ok = code == CURLE_OK && !sink.write_failed;
    if (!ok)
        SetError(error, sink.write_failed ? "cannot write " + temp + ": " + std::strerror(errno)
                                          : url + ": " + curl_easy_strerror(code));
    // The data must reach the disk before the rename makes it the target, or a crash could leave a
    // renamed but empty file.
    if (ok && ::fsync(sink.fd) != 0) {
        SetError(error, "cannot write " + temp + ": " + std::strerror(errno));
        ok = false;
    }
    // The descriptor is closed on every path; a close error is reported only when nothing failed
    // earlier, so the first reason stays.
    if (::close(sink.fd) != 0 && ok) {
        SetError(error, "cannot write " + temp + ": " + std::strerror(errno));
        ok = false;
    }
    if (ok) {
        // The new file takes the permissions a file made here would get.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp.c_str(), 0666 & ~mask);
        if (::rename(temp.c_str(), local_path.c_str()) != 0) {
            SetError(error, "cannot replace " + local_path + ": " + std::strerror(errno));
            ok = false;
        }
    }
    // Any failure removes the temporary file and leaves the target untouched.
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

InternetSession* CurrentInternetSession() {
    return g_session.load();
}

void SetCurrentInternetSession(InternetSession* session) {
    g_session.store(session);
}

bool IsDownloadUrl(std::string_view name) {
    return StartsWithNoCase(name, "http://") || StartsWithNoCase(name, "ftp://");
}

std::string UrlFileName(std::string_view url) {
    const size_t cut = url.find_last_of("/\\:");
    const std::string_view name = cut == std::string_view::npos ? url : url.substr(cut + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX ||
        name.find('\0') != std::string_view::npos)
        return {};
    return std::string(name);
}

std::string DownloadMediaUrl(std::string_view url, std::string* error) {
    InternetSession* session = CurrentInternetSession();
    if (!session) {
        SetError(error, "no internet session");
        return {};
    }
    const std::string name = UrlFileName(url);
    if (name.empty()) {
        SetError(error, "the address names no file");
        return {};
    }
    const std::string folder = UserTempFolder(error);
    if (folder.empty())
        return {};
    // A fetch of the same file name replaces the earlier download in the temporary folder.
    const std::string path = folder + name;
    if (!session->Fetch(std::string(url), path, error))
        return {};
    return path;
}

bool SiteVersionIsNewer(int big, int small) {
    // 2.29 and 3.0 are newer; 2.28 and 1.99 are not.
    return big > kRunningBig || (big == kRunningBig && small > kRunningSmall);
}

void ShowWaitCursor(Desktop& desktop) {
    // Only the first of nested shows changes the cursor.
    if (g_wait_cursor_count++ == 0)
        desktop.SetCursor(CursorShape::Wait);
}

void RestoreCursor(Desktop& desktop) {
    // A restore without a matching show is ignored, so the count never goes below zero.
    if (g_wait_cursor_count > 0 && --g_wait_cursor_count == 0)
        desktop.SetCursor(CursorShape::Arrow);
}

VersionCheck CheckVersion(InternetSession* session, Desktop& desktop) {
    const std::string folder = UserTempFolder();
    if (!session || folder.empty())
        return VersionCheck::kNoAnswer;
    const std::string local = folder + kVersionFileName;
    ShowWaitCursor(desktop);
    // The error text is dropped; any failure ends as kNoAnswer without a message.
    const bool fetched =
        session->Fetch(SiteAddress() + kSiteMemberPath + kVersionFileName, local, nullptr,
                       kSmallFetchMs);
    VersionCheck outcome = VersionCheck::kNoAnswer;
    if (fetched) {
        Profile profile;
        profile.Load(local);
        const int big = profile.GetInt("Version", "big", 0);
        const int small = profile.GetInt("Version", "small", 0);
        // big stays 0 when the key is missing or the file could not be read, and then nothing is
        // shown.
        if (big != 0) {
            if (SiteVersionIsNewer(big, small)) {
                desktop.Message(StringById(kIdsInformation), StringById(kIdsNewerVersion));
                OpenInternetShortcut(desktop, kSupportMailAddress);
                outcome = VersionCheck::kNewer;
            } else {
                desktop.Message(StringById(kIdsUpToDate), StringById(kIdsUpToDate));
                outcome = VersionCheck::kUpToDate;
            }
        }
    }
    // Reached on every path that showed the wait cursor, so the count stays balanced.
    RestoreCursor(desktop);
    return outcome;
}

bool OpenInternetShortcut(Desktop& desktop, std::string_view target) {
    const std::string folder = UserTempFolder();
    bool wrote = false;
    if (!folder.empty()) {
        const std::string text = "[InternetShortcut]\nURL=" + std::string(target) + "\n\n";
        // The shortcut's file name comes from a string-table entry with ".url" appended.
        wrote = ReplaceFileContents(folder + StringById(kIdsWebDirections) + ".url", text);
    }
    // The shortcut is what the desktop of old opened; here the address itself
    // goes to the user's program, which reads the same thing.
    const bool opened = desktop.OpenExternally(std::string(target));
    // True when either the shortcut was written or the desktop opened the target.
    return wrote || opened;
}

} // namespace vellum
