#pragma once
// A shared library loaded at run time (plug-ins, the build engine). The
// library stays loaded for the life of the object; moving hands it over.

#include <string>

namespace vellum {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at path, resolving all its symbols now so that a
    // library with a missing dependency fails here and not in mid-call. A
    // name without "/" is looked for in the system's library path.
    // Closes a library held before. Gives false with Error() set on failure.
    bool Open(const std::string& path);

    // Unloads the library; pointers obtained from it become invalid.
    void Close();

    bool IsOpen() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }

    // The address of an exported symbol, or nullptr with Error() set.
    void* Symbol(const char* name);

    // The symbol as a function pointer type: Function<int (*)(int)>("f").
    template <typename F> F Function(const char* name) { return reinterpret_cast<F>(Symbol(name)); }

    // Why the last Open or Symbol failed; empty after a success.
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

} // namespace vellum
