// Feeds arbitrary bytes to the WAVE reader as a file and asks it for seconds
// around its start and end: no read may leave the file or the buffer, and a
// second that is given must be exactly one second of the format.

#include <cstdint>
#include <cstdlib>

#include "media/wave_reader.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vellum::fuzz::MemoryFile file(data, size);
    if (!file.ok())
        return 0;
    auto reader = vellum::OpenWaveReader(file.path());
    if (!reader)
        return 0;
    const int32_t end = reader->duration_ms();
    for (int32_t ms : {0, 999, 1000, end / 2, end - 1, end, -1}) {
        const vellum::AudioBuffer* second = vellum::WaveAudioSecondAt(*reader, ms);
        if (second && second->size() != reader->format().avg_bytes_per_sec)
            std::abort();
        if ((ms < 0 || ms >= end) && second)
            std::abort();
    }
    return 0;
}
