#include "app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "project/clip.h"
#include "project/project_file.h"

namespace vellum {

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

bool ParseSeconds(const std::string& text, double* seconds) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *seconds = v;
    return true;
}

bool LoadCommandLineProject(const std::string& path, Clip& root, std::string* error) {
    ProjectReadReport report;
    const ProjectRead read = ReadProjectFile(path, root, &report);
    if (read == ProjectRead::kCannotOpen) {
        *error = "cannot open project " + Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    if (read != ProjectRead::kWhole) {
        *error = "cannot read project " + Quoted(path) + ": " +
                 (report.problem.empty()
                      ? "the file is damaged or one of its media files cannot be opened"
                      : report.problem);
        return false;
    }
    return true;
}

} // namespace vellum
