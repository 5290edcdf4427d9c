#pragma once
// One key frame of a variable's curve. Only time, word and value are stored in
// a project; the rest belongs to the open edit step.

#include <cstdint>

namespace vellum {

enum KeyEditState : std::int32_t {
    kKeyCommitted = 0,
    kKeyChanged = 1,  // value changed in the open edit step; saved_value holds the old one
    kKeyInserted = 2, // born in the open edit step; revert removes it
};

struct KeyFrame {
    std::int32_t time = 0;  // milliseconds of the owner's local time
    std::uint32_t word = 0; // carried with the record; zero for key frames we make
    double value = 0;       // as set, not clamped: clamping happens on read
    double saved_value = 0; // the value at the last commit
    std::int32_t edit_state = kKeyCommitted;
    std::uint32_t spare[7] = {}; // moves with the record, otherwise unused
};

static_assert(sizeof(KeyFrame) == 56, "the in-memory key frame record is 56 bytes");

} // namespace vellum
