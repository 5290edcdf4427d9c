#include "platform/sized_block.h"

#include <sys/stat.h>

#include <algorithm>

namespace vellum {

bool ReadBytes(std::FILE* stream, std::span<std::uint8_t> bytes) {
    if (!stream)
        return false;
    if (bytes.empty())
        return true;
    return std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

bool WriteBytes(std::FILE* stream, std::span<const std::uint8_t> bytes) {
    if (!stream)
        return false;
    if (bytes.empty())
        return true;
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

bool ReadSizedBlock(std::FILE* stream, std::span<std::uint8_t> block) {
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    if (block.size() < kSizeWordBytes)
        return false;
    if (!ReadBytes(stream, block.first(kSizeWordBytes)))
        return false;
    const std::uint32_t stored = LoadU32(block.data());
    // A size below the size word itself would make the content length negative;
    // such a block can only come from a damaged file.
    if (stored > block.size() || stored < kSizeWordBytes)
        return false;
    return ReadBytes(stream, block.subspan(kSizeWordBytes, stored - kSizeWordBytes));
}

bool WriteSizedBlock(std::FILE* stream, std::span<std::uint8_t> block) {
    if (block.size() < kSizeWordBytes || block.size() > UINT32_MAX)
        return false;
    StoreU32(block.data(), static_cast<std::uint32_t>(block.size()));
    return WriteBytes(stream, block);
}

long long BytesLeft(std::FILE* stream) {
    if (!stream)
        return -1;
    const long here = std::ftell(stream);
    if (here < 0)
        return -1;
    // A file's size comes from the system: seeking to the end and back would
    // throw away what the stream has read ahead, and a project of many
    // records, asked once a record, would be read from the disk many times.
    struct stat info {};
    const int descriptor = ::fileno(stream);
    if (descriptor >= 0 && ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        return info.st_size > here ? static_cast<long long>(info.st_size - here) : 0;
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0 || end < 0)
        return -1;
    return end > here ? static_cast<long long>(end - here) : 0;
}

} // namespace vellum
