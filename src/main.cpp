// vellum: the desktop program, and the same binary run from the command line.

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless_frame.h"
#include "app/headless_join.h"
#include "app/headless_make.h"
#include "app/startup.h"
#include "platform/display.h"
#include "platform/qt_desktop.h"
#include "platform/string_table.h"
#include "vellum/version.h"

namespace {

constexpr char kUsage[] =
    "Usage:\n"
    "  vellum [PROJECT.vpr]        open the desktop program (with that project)\n"
    "  vellum --frame PROJECT.vpr --at SECONDS -o FILE.bmp\n"
    "                              composite one frame and save it as a 24-bit bitmap\n"
    "                              (or as PNG or JPEG for a .png or .jpg name; no\n"
    "                              window needed)\n"
    "  vellum --make PROJECT.vpr -o OUT [--plugin NAME] [--from S --to S]\n"
    "                              make the project's make strip (or the range in\n"
    "                              seconds) through an export plug-in, chosen by name\n"
    "                              or by OUT's extension (.mp4 .webm .avi .wav .png .rm);\n"
    "                              progress on stderr (no window needed)\n"
    "        [--segment K/N]       only part K of N of the frames, pictures only, for\n"
    "                              making on many machines and joining with --join\n"
    "        [--audio-only]        only the sound (a .wav), made once for the parts\n"
    "  vellum --join PART... [--audio SOUND.wav] -o OUT\n"
    "                              join the parts of a make without coding them again\n"
    "                              and add the sound as a single make writes it\n"
    "  vellum --macro FILE.vlm [ARGS...] [--project P.vpr]\n"
    "                              run a macro against a fresh workspace (the project\n"
    "                              loaded first) and print its result (no window needed)\n"
    "  vellum --version            print the version\n"
    "  vellum --help               print this help\n";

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
    // Ties the window to the installed desktop entry (its icon and name).
    QGuiApplication::setDesktopFileName("vellum");
    QtDesktop desktop;
    SetCurrentDesktop(&desktop);
    Program program(JoinArguments(argc, argv));
    int result = program.Start();
    if (result == 0)
        result = program.Run();
    SetCurrentDesktop(nullptr);
    return ProcessExitCode(result);
}

// Qt's own notes (a missing runtime folder and the like) would break the
// one-line error contract of the command line; only its fatal messages stay.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        std::fprintf(stderr, "vellum: %s\n", qPrintable(message));
}

// The command-line jobs run without a window: Qt's offscreen platform
// (unless another is chosen) gives the fonts text clips are drawn with; the
// plug-ins show no dialogs and a macro's questions go to the scripted
// desktop, which answers with the defaults.
int RunHeadless(int argc, char** argv, int (*command)(const std::vector<std::string>&)) {
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    int qt_argc = 1;
    QGuiApplication app(qt_argc, argv);
    return command(arguments);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", vellum::kProductCaption);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--frame") == 0)
        return RunHeadless(argc, argv, vellum::RunFrameCommand);
    if (argc >= 2 && std::strcmp(argv[1], "--make") == 0)
        return RunHeadless(argc, argv, vellum::RunMakeCommand);
    if (argc >= 2 && std::strcmp(argv[1], "--join") == 0)
        return RunHeadless(argc, argv, vellum::RunJoinCommand);
    if (argc >= 2 && std::strcmp(argv[1], "--macro") == 0)
        return RunHeadless(argc, argv, vellum::RunMacroCommand);
    if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) {
        std::fprintf(stderr, "vellum: unknown option '%s' (see vellum --help)\n", argv[1]);
        return 2;
    }
    return RunDesktop(argc, argv);
}
