#pragma once
// A text that holds while one operation runs, for code deep below it that has
// no other way to learn it (the folder of the project being read, the plug-in
// a stored effect names). Scopes nest, the innermost wins; outside them there
// is none. One thread at a time: the interface thread, which reads projects.

#include <string>

namespace vellum {

template <class Tag> class ScopedText {
public:
    explicit ScopedText(std::string text) : text_(std::move(text)), outer_(current_) {
        current_ = &text_;
    }
    ~ScopedText() { current_ = outer_; }
    ScopedText(const ScopedText&) = delete;
    ScopedText& operator=(const ScopedText&) = delete;

    // The innermost scope's text, or none.
    static const std::string* current() { return current_; }

private:
    std::string text_;
    const std::string* outer_;
    inline static const std::string* current_ = nullptr;
};

} // namespace vellum
