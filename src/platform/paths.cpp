/*
 * Locates the executable's folder, makes a per-user temporary folder, and replaces a file's
 * contents by way of a temporary sibling file and a rename. ProgramFolder reads a test override
 * under a mutex, then falls back to a value computed once from /proc/self/exe. UserTempFolder
 * creates its folder, then checks the folder's type, owner and mode before returning it.
 * ReplaceFileContents follows a link, writes and flushes a temporary file, renames it over the
 * target and then flushes the folder.
 */
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

namespace {

// Guards program_folder_override: the test setter writes it and ProgramFolder reads it, possibly
// from different threads.
std::mutex program_folder_mutex;
std::string program_folder_override;

// Lets each error path stay the same whether or not the caller passed an error string.
void SetError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// Must run straight after the failing call, before anything else can change errno.
std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// readlink does not terminate its output, so the buffer is cut to the length it returns.
std::string ExecutableFolder() {
    std::string target(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", target.data(), target.size());
    // A result that fills the whole buffer may be truncated, so it is treated like a failure.
    if (n <= 0 || static_cast<size_t>(n) >= target.size())
        return {};
    target.resize(static_cast<size_t>(n));
    // A replaced binary reads as "/dir/vellum (deleted)"; the folder part
    // is still right.
    size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return {};
    // Keeps the trailing slash, so callers can append a file name directly.
    return target.substr(0, slash + 1);
}

// The process umask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t CurrentUmask() {
    // Used when /proc cannot be read or has no Umask line.
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value = 0;
            // The value is octal: "Umask:\t0027" gives 027. Only the permission bits are kept.
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

// write may take fewer bytes than asked. The loop goes on until all are written, retries after a
// signal interruption, and stops on any other error.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

// The override wins while it is set. Otherwise the answer from the first call is reused for the
// life of the process.
std::string ProgramFolder() {
    {
        std::lock_guard lock(program_folder_mutex);
        if (!program_folder_override.empty())
            return program_folder_override;
    }
    // A function-local static is initialised once, even with concurrent first calls.
    static const std::string folder = ExecutableFolder();
    return folder;
}

void SetProgramFolderForTesting(std::string folder) {
    // Gives the override the trailing-slash form that ProgramFolder returns. An empty folder stays
    // empty, and that clears the override.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::lock_guard lock(program_folder_mutex);
    program_folder_override = std::move(folder);
}

std::string UserTempFolder(std::string* error) {
    // Only an absolute TMPDIR is taken, so the folder does not depend on the current directory.
    std::string base = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/')
        base = tmpdir;
    // "/tmp/" and "/tmp" give the same folder. A TMPDIR of "/" becomes empty, so the result is
    // "/vellum-<uid>" and not "//vellum-<uid>".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/")
        base.clear();

    const uid_t uid = geteuid();
    std::string folder = base + "/vellum-" + std::to_string(uid);
    // A folder that already exists is accepted here; the checks below decide whether it is used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        SetError(error, ErrnoText("cannot create", folder));
        return {};
    }
    struct stat st;
    // lstat does not follow a symbolic link, so a link at this name fails the directory check.
    if (lstat(folder.c_str(), &st) != 0) {
        SetError(error, ErrnoText("cannot inspect", folder));
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        SetError(error, folder + " is not a directory");
        return {};
    }
    if (st.st_uid != uid) {
        SetError(error, folder + " belongs to another user");
        return {};
    }
    // Any group or other permission bit refuses the folder. A folder created just above passes,
    // because mkdir's 0700 is only narrowed by the umask.
    if ((st.st_mode & 077) != 0) {
        SetError(error, folder + " is open to other users");
        return {};
    }
    return folder + '/';
}

std::string NormalizeSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// For "a/b/c.txt" this gives "c.txt", and FolderPart gives "a/b/".
std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ReplaceFileContents(const std::string& path, std::string_view data, std::string* error) {
    if (path.empty()) {
        SetError(error, "no file name");
        return false;
    }
    std::string target = path;
    struct stat st;
    bool exists = false;
    // Only a link is resolved, so the temporary file is made in the target's folder and the rename
    // replaces the target rather than the link. realpath allocates its result, hence the free.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (!resolved) {
            SetError(error, ErrnoText("cannot follow link", path));
            return false;
        }
        target = resolved;
        std::free(resolved);
    }
    // A missing target is allowed and becomes a new file; anything that exists must be a regular
    // file.
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            SetError(error, target + " is not a regular file");
            return false;
        }
        exists = true;
    }

    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A hidden name in the same folder keeps the rename on one file system. mkostemp fills in the
    // X characters, so "notes.txt" gives ".notes.txt.XXXXXX" with the Xs replaced.
    std::string temp = folder + "." + name + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, ErrnoText("cannot create a temporary file beside", target));
        return false;
    }
    // An existing file keeps all its mode bits (07777). A new one gets what a plain create with
    // 0666 would get under the current umask; mkostemp itself creates the file with 0600.
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    // fsync comes before the rename, so the new contents are on disk before the name points at
    // them.
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, data) && fsync(fd) == 0;
    if (!ok)
        SetError(error, ErrnoText("cannot write", temp));
    // close can report a delayed write error. Only the first error is kept in *error.
    if (close(fd) != 0 && ok) {
        SetError(error, ErrnoText("cannot write", temp));
        ok = false;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        SetError(error, ErrnoText("cannot replace", target));
        ok = false;
    }
    // On any failure the temporary file is removed and the old file stays as it was.
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing.
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

} // namespace vellum
