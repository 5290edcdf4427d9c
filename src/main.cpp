// vellum: the desktop program, and the same binary run from the command line.

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "platform/display.h"
#include "platform/qt_desktop.h"
#include "platform/string_table.h"

namespace {

constexpr char kUsage[] =
    "Usage:\n"
    "  vellum [PROJECT.vpr]        open the desktop program (with that project)\n"
    "  vellum --version            print the version\n"
    "  vellum --help               print this help\n"
    "\n"
    "Not available in this build yet:\n"
    "  vellum --make PROJECT.vpr -o OUT [--plugin NAME] [--from S --to S]\n"
    "  vellum --frame PROJECT.vpr --at SECONDS -o FILE.bmp\n"
    "  vellum --macro FILE.vlm [ARGS...]\n";

// The command line as one text, the way the desktop program reads it.
std::string JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

int RunDesktop(int argc, char** argv) {
    using namespace vellum;
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "%s\n%s\n", StringById(kIdsNoDisplay).c_str(),
                     StringById(kIdsCannotRun).c_str());
        return ProcessExitCode(kExitNoDisplay);
    }
    QApplication app(argc, argv);
    QtDesktop desktop;
    SetCurrentDesktop(&desktop);
    Program program(JoinArguments(argc, argv));
    int result = program.Start();
    if (result == 0)
        result = program.Run();
    SetCurrentDesktop(nullptr);
    return ProcessExitCode(result);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Vellum V2.28\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) {
        std::fprintf(stderr, "vellum: %s is not available in this build (see vellum --help)\n",
                     argv[1]);
        return 2;
    }
    return RunDesktop(argc, argv);
}
