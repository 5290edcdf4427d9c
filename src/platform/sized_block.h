#pragma once
// The sized block: the unit of every binary record in a project file. Its
// first 32-bit little-endian word is the block's total size in bytes, that
// word included; the content follows.
//
// A block is handled as the byte image of the program's own record, size word
// included, so readers and writers never depend on how the compiler lays out a
// struct. The reader is lenient in one direction only: a shorter block (an
// older program wrote it) reads with its tail zero, while a longer one is
// refused, because nothing would tell where its unknown content ends.
//
// All multi-byte fields inside blocks are little-endian; the Load/Store
// helpers below read and write them at byte offsets of a block image.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

namespace vellum {

inline constexpr std::size_t kSizeWordBytes = 4;

// Clears `block`, then reads one sized block into it: the size word lands in
// block[0..4) and the stored content behind it. Fails, leaving `block` zeroed
// past whatever was read, when the stored size exceeds block.size(), is smaller
// than the size word itself, or the stream ends early.
bool ReadSizedBlock(std::FILE* stream, std::span<std::uint8_t> block);

// Writes the size word (block.size(), always the program's own size) into the
// image and then the whole image.
bool WriteSizedBlock(std::FILE* stream, std::span<std::uint8_t> block);

// Exactly bytes.size() bytes or failure.
bool ReadBytes(std::FILE* stream, std::span<std::uint8_t> bytes);
bool WriteBytes(std::FILE* stream, std::span<const std::uint8_t> bytes);

// Bytes between the stream's position and its end, or -1 when the stream
// cannot tell (a pipe). Readers use it to refuse counts that the stream could
// never hold before they allocate for them.
long long BytesLeft(std::FILE* stream);

inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::int32_t LoadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(LoadU32(p));
}

inline std::uint64_t LoadU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(LoadU32(p)) | static_cast<std::uint64_t>(LoadU32(p + 4))
                                                        << 32;
}

inline double LoadF64(const std::uint8_t* p) {
    return std::bit_cast<double>(LoadU64(p));
}

inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void StoreI32(std::uint8_t* p, std::int32_t v) {
    StoreU32(p, static_cast<std::uint32_t>(v));
}

inline void StoreU64(std::uint8_t* p, std::uint64_t v) {
    StoreU32(p, static_cast<std::uint32_t>(v));
    StoreU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void StoreF64(std::uint8_t* p, double v) {
    StoreU64(p, std::bit_cast<std::uint64_t>(v));
}

} // namespace vellum
