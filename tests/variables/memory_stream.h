#pragma once
// std::FILE streams over memory for reader and writer tests.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vellum::test {

// A read-only stream over a copy of `bytes`.
class ReadStream {
public:
    explicit ReadStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
        // fmemopen refuses a zero-length buffer; one spare byte past the size
        // it is told keeps an empty stream possible.
        bytes_.push_back(0);
        file_ = fmemopen(bytes_.data(), bytes_.size() - 1, "rb");
        if (!file_)
            file_ = std::tmpfile(); // empty: reads hit the end at once
    }
    ~ReadStream() {
        if (file_)
            std::fclose(file_);
    }
    ReadStream(const ReadStream&) = delete;
    ReadStream& operator=(const ReadStream&) = delete;
    std::FILE* get() const { return file_; }
    long position() const { return std::ftell(file_); }

private:
    std::vector<std::uint8_t> bytes_;
    std::FILE* file_ = nullptr;
};

// A temporary file to write into; bytes() gives everything written.
class WriteStream {
public:
    WriteStream() : file_(std::tmpfile()) {}
    ~WriteStream() {
        if (file_)
            std::fclose(file_);
    }
    WriteStream(const WriteStream&) = delete;
    WriteStream& operator=(const WriteStream&) = delete;
    std::FILE* get() const { return file_; }
    std::vector<std::uint8_t> bytes() const {
        std::fflush(file_);
        const long end = std::ftell(file_);
        std::vector<std::uint8_t> out(end > 0 ? static_cast<std::size_t>(end) : 0);
        std::rewind(file_);
        if (!out.empty() && std::fread(out.data(), 1, out.size(), file_) != out.size())
            out.clear();
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    std::FILE* file_;
};

// Little-endian builders for hand-made records.
inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
    PutU32(out, static_cast<std::uint32_t>(v));
}
inline void PutF64(std::vector<std::uint8_t>& out, double v) {
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    PutU32(out, static_cast<std::uint32_t>(bits));
    PutU32(out, static_cast<std::uint32_t>(bits >> 32));
}

} // namespace vellum::test
