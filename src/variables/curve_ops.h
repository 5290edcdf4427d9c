#pragma once
// Whole-curve edits, applied to the variable clipboard and from it to a
// clip's variables. Each is part of the open edit step: changed key frames
// keep their committed values, so revert() undoes the edit.
//
// Rescaling maps a value from one range onto another:
//     v' = to_min + (v - from_min) * (to_max - to_min) / (from_max - from_min)
//
// Releases limit how fast the curve may fall, one full range per R ms:
//     forward    1.0 .          1.0 .
//                     \    ->        '.
//                      .               '.
//     (a drop after a peak becomes a tail; backward gives the ramp before it)

#include "variables/variable.h"

namespace vellum {

// Copies the source's key frames into the destination, shifted by `offset` ms
// (key frames that would land before 0 are dropped) and rescaled from the
// source's range to the destination's. False, with the destination untouched,
// when the source has no key frames or an empty range.
bool CopyRescaled(const Variable& source, Variable& destination, int offset);

// Turns the curve upside down within the variable's range. False when empty.
bool mirror(Variable& var);

// Stretches the values actually used onto the variable's whole range. False
// when there is nothing to stretch (fewer than two distinct values).
bool FullRange(Variable& var);

// Release time R > 0 in ms; false for R <= 0 or no key frames.
bool ForwardRelease(Variable& var, int release_ms);
bool BackwardRelease(Variable& var, int release_ms);
bool BidirectionalRelease(Variable& var, int release_ms);

} // namespace vellum
