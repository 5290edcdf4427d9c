/*
 * Carries out the help pane's services. The browser forwards macro verbs and reports when one
 * showed a page. The fetcher downloads pages on its own thread and posts each answer back through
 * the poster. Macro links run against the root clip. The fetcher's queue, stop flag and condition
 * variable are shared by the interface thread and the worker under one mutex.
 */
#include "app/help_pane.h"

#include <memory>
#include <optional>

#include "macro/macro_context.h"
#include "platform/internet_session.h"
#include "project/clip.h"
#include "vellum/version.h"

namespace vellum {

bool HelpPane::MacroCommand(std::string_view verb, std::string* result) {
    // The handler runs only when the base browser says the verb showed something, so other verbs
    // leave the pane as it is.
    const bool shown = InfoBrowser::MacroCommand(verb, result);
    if (shown && on_shown_)
        on_shown_();
    return shown;
}

SessionPageFetcher::SessionPageFetcher(Poster post) : post_(std::move(post)) {
    thread_ = std::thread([this] { Run(); });
}

SessionPageFetcher::~SessionPageFetcher() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void SessionPageFetcher::Fetch(const std::string& url, const std::string& local_path,
                               Done done) {
    // Whether the program may go online is read here, on the interface
    // thread that installs and removes the session.
    const InternetSession* program = CurrentInternetSession();
    if (!program) {
        if (done)
            post_([done = std::move(done)] { done(false); });
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back({url, local_path, std::move(done)});
    }
    wake_.notify_one();
}

void SessionPageFetcher::Run() {
    std::optional<InternetSession> session;
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        // The session is made on first use, on this thread.
        if (!session)
            session.emplace(kProductCaption);
        const bool ok = session->Fetch(request.url, request.local_path);
        if (request.done)
            post_([done = std::move(request.done), ok] { done(ok); });
    }
}

bool RootMacroLinkRunner::RunMacro(const std::string& name, const std::string& arguments,
                                   std::string* result) {
    return RunNamedMacro(root_, name, arguments, result);
}

} // namespace vellum
