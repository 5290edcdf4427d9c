#include "variables/variable_store.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sized_block.h"
#include "variables/variable_table.h"

namespace vellum {

namespace {

// Field offsets inside the 368-byte descriptor.
constexpr std::size_t kOffKeyCount = 4;
constexpr std::size_t kOffMinimum = 8;
constexpr std::size_t kOffMaximum = 16;
constexpr std::size_t kOffDefault = 24;
constexpr std::size_t kOffName = 32;
constexpr std::size_t kNameBytes = 256;
constexpr std::size_t kOffFlags = 288;
constexpr std::size_t kOffId = 300;

// Offsets inside a 16-byte key-frame record.
constexpr std::size_t kOffKeyTime = 0;
constexpr std::size_t kOffKeyWord = 4;
constexpr std::size_t kOffKeyValue = 8;

using DescriptorBlock = std::array<std::uint8_t, kVariableBlockBytes>;
using KeyRecord = std::array<std::uint8_t, kKeyFrameRecordBytes>;

bool WriteVariable(std::FILE* stream, const Variable& var) {
    DescriptorBlock block{};
    StoreI32(block.data() + kOffKeyCount, var.key_count());
    StoreF64(block.data() + kOffMinimum, var.minimum());
    StoreF64(block.data() + kOffMaximum, var.maximum());
    StoreF64(block.data() + kOffDefault, var.default_value());
    std::memcpy(block.data() + kOffName, var.name().data(),
                std::min(var.name().size(), kNameBytes - 1));
    StoreU32(block.data() + kOffFlags, var.flags());
    StoreU32(block.data() + kOffId, static_cast<std::uint32_t>(var.id()));
    if (!WriteSizedBlock(stream, block))
        return false;
    for (const KeyFrame& key : var.keys()) {
        KeyRecord record{};
        StoreI32(record.data() + kOffKeyTime, key.time);
        StoreU32(record.data() + kOffKeyWord, key.word);
        StoreF64(record.data() + kOffKeyValue, key.value);
        if (!WriteBytes(stream, record))
            return false;
    }
    return true;
}

std::string StoredName(const DescriptorBlock& block) {
    const char* name = reinterpret_cast<const char*>(block.data() + kOffName);
    return std::string(name, strnlen(name, kNameBytes));
}

struct StoredKey {
    std::int32_t time;
    double value;
};

// Reads one record: its name and its key frames as stored. A damaged record
// fails before anything live is touched.
bool ReadVariable(std::FILE* stream, std::string& name, std::vector<StoredKey>& keys) {
    DescriptorBlock block;
    if (!ReadSizedBlock(stream, block))
        return false;
    const std::int32_t count = LoadI32(block.data() + kOffKeyCount);
    if (count < 0)
        return false;
    // Refuse a count the stream cannot hold; otherwise the space reserved is
    // no more than the bytes that are really there. No keys fit any stream
    // (most variables of a clip have none; asking costs a system call).
    const long long left = count > 0 ? BytesLeft(stream) : -1;
    if (left >= 0) {
        if (count > left / static_cast<long long>(kKeyFrameRecordBytes))
            return false;
        keys.reserve(static_cast<std::size_t>(count));
    }
    name = StoredName(block);
    for (std::int32_t i = 0; i < count; ++i) {
        KeyRecord record;
        if (!ReadBytes(stream, record))
            return false;
        // A value that is not a finite number is left out; the rest of the
        // curve still loads.
        const double value = LoadF64(record.data() + kOffKeyValue);
        if (std::isfinite(value))
            keys.push_back({LoadI32(record.data() + kOffKeyTime), value});
    }
    return true;
}

// Replaces the live curve with the stored one, set key by key with the live
// variable's own flags (a single-value variable ends with one key frame). The
// stored order is not trusted: keys are taken in time order, the last of equal
// times winning.
void TakeKeyFrames(std::vector<StoredKey>& keys, Variable& into) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const StoredKey& a, const StoredKey& b) { return a.time < b.time; });
    into.clear_keys();
    // A variable without keys keeps no room for them: most of a clip's
    // variables have none, and a project holds hundreds of clips.
    if (!keys.empty())
        into.reserve_keys(static_cast<int>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i + 1 < keys.size() && keys[i + 1].time == keys[i].time)
            continue;
        into.set_key(keys[i].time, keys[i].value);
    }
}

bool ReadRecords(std::FILE* stream, VariableTable& table) {
    std::array<std::uint8_t, kTableHeaderBytes> header;
    if (!ReadSizedBlock(stream, header))
        return false;
    const std::int32_t count = LoadI32(header.data() + kSizeWordBytes);
    if (count < 0)
        return false;
    std::string name;
    std::vector<StoredKey> keys;
    for (std::int32_t i = 0; i < count; ++i) {
        keys.clear();
        if (!ReadVariable(stream, name, keys))
            return false;
        if (Variable* live = name.empty() ? nullptr : table.find(name))
            TakeKeyFrames(keys, *live);
    }
    return true;
}

} // namespace

bool WriteVariableTable(std::FILE* stream, const VariableTable& table) {
    std::array<std::uint8_t, kTableHeaderBytes> header{};
    StoreI32(header.data() + kSizeWordBytes, table.count());
    if (!WriteSizedBlock(stream, header))
        return false;
    for (int i = 0; i < table.count(); ++i)
        if (!WriteVariable(stream, *table.at(i)))
            return false;
    return true;
}

bool ReadVariableTable(std::FILE* stream, VariableTable& table) {
    const bool ok = ReadRecords(stream, table);
    table.commit_all();
    return ok;
}

} // namespace vellum
