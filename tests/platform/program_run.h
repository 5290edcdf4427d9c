#pragma once
// Running the built program as a user would, for tests of its command line.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vellum::testing_support {

struct ProgramRun {
    int exit_code = -1;  // -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

// Any shell command, its output and exit status.
inline ProgramRun RunCommand(const std::string& command) {
    ProgramRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    const int status = ::pclose(pipe);
    if (WIFEXITED(status))
        run.exit_code = WEXITSTATUS(status);
    return run;
}

// `prefix` goes before the program in the shell command ("env -u DISPLAY").
inline ProgramRun RunProgram(const std::string& arguments, const std::string& prefix = "") {
    return RunCommand(prefix + (prefix.empty() ? "" : " ") + VELLUM_PROGRAM + " " + arguments);
}

} // namespace vellum::testing_support
