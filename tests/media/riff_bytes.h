#pragma once
// RIFF files written byte by byte, for the WAVE and AVI tests.

#include <cstdint>
#include <string>
#include <vector>

namespace vellum::test {

using Bytes = std::vector<uint8_t>;

inline void Append16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Append32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void AppendText(Bytes& b, const std::string& s) {
    for (char c : s)
        b.push_back(static_cast<uint8_t>(c));
}

// A chunk with its pad byte; `size` overrides the stored size when not -1.
inline Bytes Chunk(const std::string& id, const Bytes& data, int64_t size = -1) {
    Bytes b;
    AppendText(b, id);
    Append32(b, size < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(size));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2)
        b.push_back(0);
    return b;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// A RIFF or LIST chunk of the given form around its sub-chunks.
inline Bytes Form(const std::string& id, const std::string& form, const Bytes& body) {
    Bytes data;
    AppendText(data, form);
    data.insert(data.end(), body.begin(), body.end());
    return Chunk(id, data);
}

struct WaveShape {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 8;
    int64_t avg_bytes = -1; // derived unless set
    int64_t block_align = -1;
    int fmt_size = 16; // 16 or 18 bytes of "fmt " chunk
};

inline Bytes FmtChunk(const WaveShape& s) {
    const uint32_t align =
        s.block_align >= 0 ? static_cast<uint32_t>(s.block_align) : s.channels * s.bits / 8;
    const uint32_t avg = s.avg_bytes >= 0 ? static_cast<uint32_t>(s.avg_bytes) : s.rate * align;
    Bytes f;
    Append16(f, s.tag);
    Append16(f, s.channels);
    Append32(f, s.rate);
    Append32(f, avg);
    Append16(f, align);
    Append16(f, s.bits);
    if (s.fmt_size >= 18)
        Append16(f, 0);
    return Chunk("fmt ", f);
}

inline Bytes WaveFile(const WaveShape& shape, const Bytes& samples) {
    return Form("RIFF", "WAVE", Join({FmtChunk(shape), Chunk("data", samples)}));
}

} // namespace vellum::test

#include <fstream>

namespace vellum::test {

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

} // namespace vellum::test
