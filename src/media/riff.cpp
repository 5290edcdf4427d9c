/*
 * Reads chunks from a RIFF file through a buffered stdio stream and tracks the byte position
 * itself. Descend scans sibling headers from the current position up to the parent's end or the
 * file's size. ReadHeader fills a RiffChunk with the four-byte id and size, and for RIFF and LIST
 * chunks also the form type.
 */
#include "media/riff.h"

#include <sys/stat.h>

namespace vellum {

namespace {

constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr size_t kBufferSize = 64 * 1024;

// RIFF numbers are little-endian: bytes 10 00 00 00 give 16.
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

RiffFile::~RiffFile() {
    Close();
}

bool RiffFile::Open(const std::string& path) {
    Close();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    struct stat st {};
    // Only plain files: a device or a pipe has no size to bound the search by.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    // A 64 KiB buffer, so the many small header reads do not each go to the system.
    std::setvbuf(f, nullptr, _IOFBF, kBufferSize);
    file_ = f;
    file_size_ = st.st_size;
    position_ = 0;
    return true;
}

void RiffFile::Close() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    file_size_ = 0;
    position_ = 0;
}

size_t RiffFile::Read(void* buffer, size_t count) {
    if (!file_)
        return 0;
    const size_t got = std::fread(buffer, 1, count, file_);
    // position_ advances by the bytes actually read, so a short read keeps it level with the
    // stream.
    position_ += static_cast<int64_t>(got);
    return got;
}

bool RiffFile::Seek(int64_t position) {
    if (!file_ || position < 0)
        return false;
    if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    position_ = position;
    return true;
}

bool RiffFile::ReadHeader(RiffChunk& chunk) {
    uint8_t header[8];
    if (Read(header, sizeof header) != sizeof header)
        return false;
    chunk.id = Get32(header);
    chunk.size = Get32(header + 4);
    chunk.form = 0;
    // Taken after the 8-byte header but before the form type, so for RIFF and LIST chunks
    // data_offset points at the form.
    chunk.data_offset = position_;
    if (chunk.id == kRiff || chunk.id == kList) {
        uint8_t form[4];
        if (Read(form, sizeof form) != sizeof form)
            return false;
        chunk.form = Get32(form);
    }
    return true;
}

bool RiffFile::Descend(RiffChunk& chunk, const RiffChunk* parent, Find find) {
    if (!file_)
        return false;
    // The search stays inside the parent, or inside the whole file at top level.
    const int64_t limit = parent ? parent->end() : file_size_;
    // For a plain chunk the wanted id comes from the caller's chunk; for RIFF and LIST the
    // caller's form must match as well.
    const uint32_t want_id = find == Find::Chunk ? chunk.id : find == Find::Riff ? kRiff : kList;
    const uint32_t want_form = chunk.form;
    // Every step moves at least one header forward, so the search ends.
    for (int64_t at = position_; at + 8 <= limit;) {
        RiffChunk found;
        if (!Seek(at) || !ReadHeader(found))
            return false;
        const bool match = found.id == want_id && (find == Find::Chunk || found.form == want_form);
        if (match) {
            chunk = found;
            return true;
        }
        at = found.end();
    }
    return false;
}

} // namespace vellum
