/*
 * Wraps dlopen, dlsym and dlclose around one owned handle. Open and Symbol record their failure
 * text in error_, and Close, which Open, the destructor and move assignment all call, releases the
 * handle. A move leaves the source without a handle, so only one object closes it.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <utility>

namespace vellum {

namespace {

std::string LastDlError(const char* fallback) {
    const char* text = dlerror();
    return text ? std::string(text) : std::string(fallback);
}

} // namespace

DynamicLibrary::~DynamicLibrary() {
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        // The library held before is released before taking over the other's.
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Open(const std::string& path) {
    Close();
    error_.clear();
    if (path.empty()) {
        error_ = "no library name";
        return false;
    }
    // Clears any stale dlerror text so LastDlError reports only this call's failure.
    dlerror();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = LastDlError("cannot load library");
        return false;
    }
    path_ = path;
    return true;
}

void DynamicLibrary::Close() {
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
    // error_ is left alone, so Error() still reports the last failure after Close.
    path_.clear();
}

void* DynamicLibrary::Symbol(const char* name) {
    error_.clear();
    if (!handle_) {
        error_ = "no library loaded";
        return nullptr;
    }
    if (!name || !*name) {
        error_ = "no symbol name";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        // A symbol may legitimately sit at address 0 only in exotic
        // libraries; for us a null entry point is as good as none.
        error_ = LastDlError("symbol not found");
    }
    return address;
}

} // namespace vellum
