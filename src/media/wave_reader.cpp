#include "media/wave_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vellum {

std::unique_ptr<WaveReader> OpenWaveReader(const std::string& path) {
    auto reader = std::make_unique<WaveReader>();
    RiffFile& file = reader->file_;
    if (!file.Open(path))
        return nullptr;

    reader->riff_chunk_.form = FourCC("WAVE");
    if (!file.Descend(reader->riff_chunk_, nullptr, RiffFile::Find::Riff))
        return nullptr;
    reader->sub_chunk_.id = FourCC("fmt ");
    if (!file.Descend(reader->sub_chunk_, &reader->riff_chunk_, RiffFile::Find::Chunk))
        return nullptr;

    // Always 18 bytes, whatever the chunk's size: a 16-byte "fmt " chunk
    // lends its last two from the next chunk's header, which is harmless.
    uint8_t stored[WaveFormat::kStoredSize];
    if (file.Read(stored, sizeof stored) != sizeof stored)
        return nullptr;
    const WaveFormat format = WaveFormat::FromBytes(stored);
    if (format.format_tag != kWaveFormatPcm)
        return nullptr;
    // A rate or block size no sound has is damage: it would otherwise divide
    // by zero below or size the buffer from a hostile number.
    if (format.avg_bytes_per_sec == 0 || format.avg_bytes_per_sec > kMaxBytesPerSecond ||
        format.samples_per_sec < kMinSampleRate || format.samples_per_sec > kMaxSampleRate ||
        format.block_align == 0)
        return nullptr;
    reader->format_ = format;

    if (!file.Ascend(reader->sub_chunk_))
        return nullptr;
    reader->sub_chunk_ = RiffChunk{};
    reader->sub_chunk_.id = FourCC("data");
    if (!file.Descend(reader->sub_chunk_, &reader->riff_chunk_, RiffFile::Find::Chunk))
        return nullptr;
    reader->data_offset_ = file.Tell();
    // A header may claim more than the file holds (a recording cut short, or
    // a streaming writer's placeholder size): only the bytes that exist count.
    const int64_t present = std::max<int64_t>(0, file.file_size() - reader->data_offset_);
    reader->data_size_ = static_cast<uint32_t>(std::min<int64_t>(reader->sub_chunk_.size, present));
    if (reader->data_size_ == 0)
        return nullptr;

    reader->buffer_.assign(format.avg_bytes_per_sec, format.SilenceByte());
    const double ms = reader->data_size_ * 1000.0 / format.avg_bytes_per_sec;
    reader->duration_ms_ =
        static_cast<int32_t>(std::min<double>(ms, std::numeric_limits<int32_t>::max()));
    reader->ready_ = true;
    return reader;
}

const AudioBuffer* WaveAudioSecondAt(WaveReader& reader, int32_t ms) {
    AudioBuffer& buffer = reader.buffer_;
    std::fill(buffer.begin(), buffer.end(), reader.format_.SilenceByte());
    if (!reader.ready_ || ms < 0 || ms >= reader.duration_ms_)
        return nullptr;
    const int64_t second = ms / 1000;
    const int64_t per_second = reader.format_.avg_bytes_per_sec;
    const int64_t start = second * per_second;
    const int64_t end = std::min<int64_t>((second + 1) * per_second, reader.data_size_);
    const int64_t n = end - start;
    if (n < 1)
        return nullptr;
    if (!reader.file_.Seek(reader.data_offset_ + start))
        return nullptr;
    reader.file_.Read(buffer.data(), static_cast<size_t>(n));
    return &buffer;
}

} // namespace vellum
