#include "media/sound_cache.h"

#include <algorithm>
#include <cstring>

namespace vellum {

ClipSoundCache::ClipSoundCache(SecondReader read, const WaveFormat& format, int32_t duration_ms,
                               int slots)
    : read_(std::move(read)), format_(format) {
    // Sound the mixer cannot take is no sound: nothing is read or kept for it.
    if (duration_ms > 0 && format.IsMixable() && format.avg_bytes_per_sec > 0 &&
        format.avg_bytes_per_sec <= kMaxBytesPerSecond && format.block_align > 0)
        block_count_ = static_cast<int>((int64_t{duration_ms} + 999) / 1000);
    block_bytes_ = format.avg_bytes_per_sec;
    slots_.resize(static_cast<size_t>(std::clamp(slots, 1, std::max(block_count_, 1))));
}

int ClipSoundCache::resident_blocks() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.block >= 0; }));
}

ClipSoundCache::Slot& ClipSoundCache::Fill(int k) {
    ++clock_;
    Slot* victim = &slots_.front();
    for (Slot& slot : slots_) {
        if (slot.block == k) {
            slot.last_use = clock_;
            return slot;
        }
        if (slot.last_use < victim->last_use)
            victim = &slot;
    }
    Slot& slot = *victim;
    slot.bytes.resize(sizeof(SoundBlockHeader) + block_bytes_);
    uint8_t* data = slot.bytes.data() + sizeof(SoundBlockHeader);
    SoundBlockHeader header;
    header.index = k;
    header.start_ms = k * 1000;
    header.data_size = static_cast<uint32_t>(block_bytes_);
    format_.ToBytes(header.format);
    const AudioBuffer* second = read_ ? read_(header.start_ms) : nullptr;
    if (second) {
        const size_t n = std::min(second->size(), block_bytes_);
        std::memcpy(data, second->data(), n);
        std::memset(data + n, format_.SilenceByte(), block_bytes_ - n);
        header.flags = kSoundBlockFromMedia;
    } else {
        std::memset(data, format_.SilenceByte(), block_bytes_);
    }
    std::memcpy(slot.bytes.data(), &header, sizeof header);
    slot.block = k;
    slot.last_use = clock_;
    return slot;
}

const uint8_t* ClipSoundCache::Block(int k) {
    if (k < 0 || k >= block_count_)
        return nullptr;
    return Fill(k).bytes.data();
}

size_t ClipSoundCache::Read(int32_t position_ms, int32_t duration_ms, uint8_t* out,
                            size_t capacity) {
    // A time before the media's start is outside it: truncating division
    // would otherwise put it into block 0 with a negative sample.
    if (position_ms < 0 || duration_ms <= 0 || block_count_ == 0)
        return 0;
    const int64_t p0 = position_ms;
    const int64_t p1 = p0 + duration_ms;
    const int64_t b0 = p0 / 1000;
    if (b0 >= block_count_)
        return 0;
    // The end is exclusive: a stretch that ends on a block boundary ends
    // with the whole block before it, not at sample 0 of the next.
    const int64_t b1 = (p1 - 1) / 1000;
    const int64_t rate = format_.samples_per_sec;
    const size_t align = format_.block_align;
    const size_t s0 = static_cast<size_t>(rate * (p0 % 1000) / 1000) * align;
    const size_t s1 = static_cast<size_t>(rate * ((p1 - 1) % 1000 + 1) / 1000) * align;

    size_t copied = 0;
    for (int64_t b = b0; b <= b1 && copied < capacity; ++b) {
        const size_t from = std::min(b == b0 ? s0 : 0, block_bytes_);
        const size_t to = std::min(b == b1 ? s1 : block_bytes_, block_bytes_);
        if (to <= from)
            continue;
        const size_t n = std::min(to - from, capacity - copied);
        // Past the media the stretch goes on as silence, so it keeps its
        // length and its rate.
        if (b < block_count_) {
            const uint8_t* data =
                Fill(static_cast<int>(b)).bytes.data() + sizeof(SoundBlockHeader);
            std::memcpy(out + copied, data + from, n);
        } else {
            std::memset(out + copied, format_.SilenceByte(), n);
        }
        copied += n;
    }
    return copied;
}

} // namespace vellum
