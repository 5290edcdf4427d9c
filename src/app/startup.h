#pragma once
// The program's entry as a desktop program: window, frame, engine, root clip,
// the project named on the command line, the message loop and the shutdown.

#include <memory>
#include <string>
#include <string_view>

namespace vellum {

class AppFrame;
class MainWindow;

inline constexpr int kExitNoWindow = -1;
inline constexpr int kExitNoDisplay = -411;
inline constexpr int kIdsCaptionError = 590;
inline constexpr int kIdsNoDisplay = 409;
inline constexpr int kIdsCannotRun = 411;

// The product caption followed by " Pro Loading....": the caption while the
// program comes up.
std::string LoadingCaption();

// A command line names a project when it ends in ".vpr" (any letter case)
// and is longer than the suffix. It is taken as it stands: a quoted path ends
// in a quote and names nothing.
bool IsProjectCommandLine(std::string_view command_line);

// With "vellib.lib" readable in the program folder, (re)writes "version.ini"
// there; otherwise writes nothing. Failures are silent.
void WriteStartupVersionFile(const std::string& program_folder);

// The exit code a process returns for a program result (its low 8 bits).
int ProcessExitCode(int result);

class Program {
public:
    explicit Program(std::string command_line);
    ~Program();

    // Everything up to the message loop. 0 when the program is ready to run,
    // else the program result (-1 or -411) with everything torn down.
    int Start(bool display_available = true);
    // The message loop, then the shutdown; answers the quit code.
    int Run();
    // The shutdown without a loop (tests).
    void Shutdown();

    MainWindow* window() const { return window_.get(); }
    AppFrame* frame() const { return frame_.get(); }

private:
    std::string command_line_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<AppFrame> frame_;
};

} // namespace vellum
