#pragma once
// What the tests of the headless commands (--frame, --make) share: a project
// saved into a scratch folder before every test, for the built program to
// run on, and the way every failing command must answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
    std::string says; // part of the message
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

// A 16-bit mono WAV of `ms` of a 440 Hz tone at 22050 Hz, for projects that
// need a sound file of their own.
inline void WriteToneWave(const std::string& path, int ms, double amplitude = 9000.0) {
    constexpr int kRate = 22050;
    const auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>(v >> (8 * i));
        return s;
    };
    const std::uint32_t samples = static_cast<std::uint32_t>(kRate) * static_cast<std::uint32_t>(ms) / 1000;
    std::string file = "RIFF" + le(36 + samples * 2, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
                       le(1, 2) + le(kRate, 4) + le(kRate * 2, 4) + le(2, 2) + le(16, 2) + "data" +
                       le(samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i)
        file += le(static_cast<std::uint16_t>(static_cast<std::int16_t>(
                       amplitude * std::sin(2 * M_PI * 440.0 * i / kRate))),
                   2);
    WriteText(path, file);
}

} // namespace vellum::testing_support
