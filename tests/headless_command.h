#pragma once
// What the tests of the headless commands (--frame, --make) share: a project
// saved into a scratch folder before every test, for the built program to
// run on, and the way every failing command must answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/program_run.h"
#include "platform/scratch_folder.h"

namespace vellum::testing_support {

// `Save` writes the test's project to the path it is given.
template <void (*Save)(const std::string& path)>
class HeadlessCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        project_ = folder_ / "show.vpr";
        Save(project_);
    }
    ScratchFolder folder_;
    std::string project_;
};

struct FailingCommand {
    std::string arguments;
    int exit_code;
    const char* says; // part of the message
};

// One line on standard error that starts "vellum: " and says what went
// wrong, and the exit code.
inline void ExpectOneLineFailure(const FailingCommand& c) {
    const ProgramRun run = RunProgram(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(run.output.rfind("vellum: ", 0), 0u) << run.output;
}

} // namespace vellum::testing_support
