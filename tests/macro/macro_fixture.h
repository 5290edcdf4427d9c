#pragma once
// Runs macro texts against a root clip of their own: the macro folder and
// the log folder are a scratch folder, the clock is a counter that the waits
// move forward, and questions go to a scripted desktop.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../platform/scratch_folder.h"
#include "macro/macro_context.h"
#include "platform/scripted_desktop.h"
#include "project/clip.h"

namespace vellum::testing_support {

struct MacroOutcome {
    bool ok = false;
    std::string result;
    std::string log; // the debug log, when the macro opened it
};

class MacroFixture {
public:
    MacroFixture() : root_(nullptr, nullptr, nullptr) {}

    MacroEnvironment Environment() {
        MacroEnvironment env;
        env.desktop = &desktop_;
        env.now = [this] { return clock_; };
        env.sleep = [this](std::uint32_t ms) {
            sleeps_.push_back(ms);
            clock_ += ms;
        };
        env.macro_folder = folder_.path() + "/";
        env.log_folder = folder_.path() + "/";
        env.clause_budget = budget_;
        return env;
    }

    void Write(const std::string& name, const std::string& text) { WriteText(folder_ / name, text); }

    // Writes the text as "m.vlm" and runs it by name.
    MacroOutcome RunText(const std::string& text, const std::string& arguments = "") {
        Write("m.vlm", text);
        std::remove((folder_ / "m.vls").c_str());
        return RunNamed("m.vlm", arguments);
    }

    MacroOutcome RunNamed(const std::string& name, const std::string& arguments = "") {
        std::remove((folder_ / "vldbg.log").c_str());
        auto run = std::make_shared<MacroRunState>(Environment());
        MacroContext context(&root_, name, run);
        MacroOutcome outcome;
        outcome.ok = context.Run(arguments, &outcome.result);
        outcome.log = ReadText(folder_ / "vldbg.log");
        return outcome;
    }

    Clip& root() { return root_; }
    ScriptedDesktop& desktop() { return desktop_; }
    const ScratchFolder& folder() const { return folder_; }
    std::uint32_t clock_ = 5000;
    std::vector<std::uint32_t> sleeps_;
    std::uint64_t budget_ = 100000;

private:
    ScratchFolder folder_;
    ScriptedDesktop desktop_;
    Clip root_;
};

} // namespace vellum::testing_support
