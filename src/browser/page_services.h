#pragma once
// What the info browser asks of the rest of the program: downloading a page
// from the web site, and running the macro behind a macro link. The program
// wires the internet session and the macro interpreter in; without them
// pages come from the local folders only and macro links do nothing.

#include <functional>
#include <string>

namespace vellum {

class PageFetcher {
public:
    virtual ~PageFetcher() = default;
    // Called on the interface thread once the download has ended; ok only
    // when every byte arrived.
    using Done = std::function<void(bool ok)>;
    // Starts downloading url into the local file and returns at once; the
    // download runs off the interface thread. `done` is called exactly once,
    // on the interface thread, and never from within Fetch itself.
    virtual void Fetch(const std::string& url, const std::string& local_path, Done done) = 0;
};

class MacroLinkRunner {
public:
    virtual ~MacroLinkRunner() = default;
    // Runs the macro file `name` (a ".vlm" name relative to the program
    // folder) with the argument text to its end; false when it could not be
    // loaded or a clause failed. The result text is the macro's return value.
    virtual bool RunMacro(const std::string& name, const std::string& arguments,
                          std::string* result) = 0;
};

} // namespace vellum
