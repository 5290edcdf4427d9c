#pragma once
// The info browser as the workspace shows it: a pane over the parameters
// column, and the services the browser asks for (pages downloaded with the
// internet session, macro links run by the macro interpreter).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "browser/info_browser.h"
#include "browser/page_services.h"

namespace vellum {

class Clip;

// The workspace's browser: showing a page from a macro's "help" verb opens
// the pane as F1 and Help Home do.
class HelpPane final : public InfoBrowser {
public:
    using InfoBrowser::InfoBrowser;
    // Called whenever a macro made the browser show something.
    void set_shown_handler(std::function<void()> handler) { on_shown_ = std::move(handler); }
    bool MacroCommand(std::string_view verb, std::string* result) override;

private:
    std::function<void()> on_shown_;
};

// Downloads pages on a thread of its own (a session of its own too: one
// session serves one thread) and hands each answer to `post`, which must
// run it on the interface thread. Nothing is fetched while the program has
// no session (a run without network): the answer is then a failure.
class SessionPageFetcher final : public PageFetcher {
public:
    using Poster = std::function<void(std::function<void()>)>;
    explicit SessionPageFetcher(Poster post);
    // Waits for the download in progress (bounded by the session's
    // timeouts); those still queued are dropped unanswered.
    ~SessionPageFetcher() override;
    SessionPageFetcher(const SessionPageFetcher&) = delete;
    SessionPageFetcher& operator=(const SessionPageFetcher&) = delete;

    void Fetch(const std::string& url, const std::string& local_path, Done done) override;

private:
    struct Request {
        std::string url;
        std::string local_path;
        Done done;
    };
    void Run();

    Poster post_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// Macro links run against the root clip, the way a "call" runs them.
class RootMacroLinkRunner final : public MacroLinkRunner {
public:
    explicit RootMacroLinkRunner(Clip& root) : root_(root) {}
    bool RunMacro(const std::string& name, const std::string& arguments,
                  std::string* result) override;

private:
    Clip& root_;
};

} // namespace vellum
