#pragma once
// The stored form of a variable table, as every clip and effect record of a
// project file carries it (integers little-endian, reals IEEE doubles):
//
//   table header   sized block of 8:   u32 size, i32 variable count N
//   N times:
//     descriptor   sized block of 368: u32 size, i32 key-frame count K,
//                  f64 minimum, maximum, default, 256-byte name (NUL-padded),
//                  u32 flags, two u32 zero, u32 id, eight f64 (zero)
//     K key frames of 16 bytes:        i32 time ms, u32 word, f64 value
//
// Reading matches records to the registered variables by name, ignoring ASCII
// case, and takes only their key frames: bounds, default, flags and names stay
// as the program registers them. Records of unknown names are read and
// dropped. Whatever was read, the table ends committed.

#include <cstddef>
#include <cstdio>

namespace vellum {

class VariableTable;

inline constexpr std::size_t kTableHeaderBytes = 8;
inline constexpr std::size_t kVariableBlockBytes = 368;
inline constexpr std::size_t kKeyFrameRecordBytes = 16;

// False at the first failed write; the stream then holds what was written.
bool WriteVariableTable(std::FILE* stream, const VariableTable& table);

// False for a damaged or truncated record (sizes larger than their blocks,
// negative counts, counts larger than the rest of the stream, an early end).
// Variables read before the failure keep their new key frames.
bool ReadVariableTable(std::FILE* stream, VariableTable& table);

} // namespace vellum
