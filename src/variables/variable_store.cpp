#include "variables/variable_store.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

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

// Reads one record. Its key frames go into `scratch` (which sorts them and
// keeps the last of equal times) so that a damaged record changes nothing
// live; `name` receives the stored name.
bool ReadVariable(std::FILE* stream, Variable& scratch, std::string& name) {
    DescriptorBlock block;
    if (!ReadSizedBlock(stream, block))
        return false;
    const std::int32_t count = LoadI32(block.data() + kOffKeyCount);
    if (count < 0)
        return false;
    // Refuse a count the stream cannot hold before growing anything for it.
    const long long left = BytesLeft(stream);
    if (left >= 0 &&
        static_cast<long long>(count) > left / static_cast<long long>(kKeyFrameRecordBytes))
        return false;
    if (left >= 0 && !scratch.reserve_keys(count))
        return false;
    name = StoredName(block);
    for (std::int32_t i = 0; i < count; ++i) {
        KeyRecord record;
        if (!ReadBytes(stream, record))
            return false;
        // A value that is not a finite number is refused by the curve and the
        // record is skipped; the rest of the variable still loads.
        scratch.set_key(LoadI32(record.data() + kOffKeyTime),
                        LoadF64(record.data() + kOffKeyValue));
    }
    return true;
}

void TakeKeyFrames(const Variable& from, Variable& into) {
    into.clear_keys();
    into.reserve_keys(from.key_count());
    // set_key with the live variable's own flags: a single-value variable
    // ends with its one key frame.
    for (const KeyFrame& key : from.keys())
        into.set_key(key.time, key.value);
}

bool ReadRecords(std::FILE* stream, VariableTable& table) {
    std::array<std::uint8_t, kTableHeaderBytes> header;
    if (!ReadSizedBlock(stream, header))
        return false;
    const std::int32_t count = LoadI32(header.data() + kSizeWordBytes);
    if (count < 0)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        Variable scratch;
        std::string name;
        if (!ReadVariable(stream, scratch, name))
            return false;
        if (Variable* live = name.empty() ? nullptr : table.find(name))
            TakeKeyFrames(scratch, *live);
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
