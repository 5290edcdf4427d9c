#pragma once
// A small reader of RIFF files (WAVE, AVI): buffered reading with the
// descend, ascend, read and seek steps of the classic multimedia file calls.
//
// A chunk is an id, a 32-bit size and that many data bytes, padded to an even
// length; RIFF and LIST chunks start their data with a form type. Descend
// searches from the current position (within a parent chunk when one is
// given) and leaves the position at the start of the found chunk's data, past
// the form type for RIFF and LIST chunks. Read is not held to any chunk: a
// read past a chunk's end goes on into whatever follows, as the WAVE reader's
// 18-byte format read relies on.

#include <cstdint>
#include <cstdio>
#include <string>

namespace vellum {

// Four characters as one word, the first in the low byte, as stored on disk.
constexpr uint32_t FourCC(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

struct RiffChunk {
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t form = 0;       // form or list type; only for RIFF and LIST chunks
    int64_t data_offset = 0; // file position of the first data byte (the form type, if any)

    // Where the chunk ends, its pad byte included.
    int64_t end() const { return data_offset + size + (size & 1); }
};

class RiffFile {
public:
    RiffFile() = default;
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool is_open() const { return file_ != nullptr; }
    int64_t file_size() const { return file_size_; }

    enum class Find {
        Chunk, // a chunk whose id is chunk.id
        Riff,  // a RIFF chunk whose form type is chunk.form
        List,  // a LIST chunk whose list type is chunk.form
    };
    // Fills `chunk` with the first match at or after the current position,
    // searching no further than the end of `parent` (or of the file).
    bool Descend(RiffChunk& chunk, const RiffChunk* parent, Find find);
    // Moves to the end of the chunk, past its pad byte.
    bool Ascend(const RiffChunk& chunk) { return Seek(chunk.end()); }

    // Bytes read, fewer at the end of the file.
    size_t Read(void* buffer, size_t count);
    bool Seek(int64_t position);
    int64_t Tell() const { return position_; }

private:
    bool ReadHeader(RiffChunk& chunk);

    std::FILE* file_ = nullptr;
    int64_t file_size_ = 0;
    int64_t position_ = 0;
};

} // namespace vellum
