#pragma once
// The program's texts, looked up by numeric id (1 to 1023). Ids double as
// command, control, menu, clip type, effect type and variable identifiers, so
// the table is also where a variable's symbolic IDS_ name lives.
//
// A skin's translation section may replace any text at run time; the
// built-in text stays available for callers that need the original.

#include <string>
#include <string_view>

namespace vellum {

inline constexpr int kStringIdMin = 1;
inline constexpr int kStringIdMax = 1023;

// The text of an id: the translation when one is set, else the built-in text.
// Unknown or out-of-range ids give the empty text.
const std::string& StringById(int id);

// The built-in text, ignoring translations.
std::string_view BuiltinString(int id);

// The symbolic name ("IDS_SRC_L") of an id, or empty when the id has none.
std::string_view StringSymbol(int id);

// The id whose symbolic name matches, compared case-insensitively for A to Z;
// 0 when none does. Accepts the name with or without its "IDS_" prefix.
int StringIdBySymbol(std::string_view name);

// Translation overrides (a skin's Translation section).
void SetTranslatedString(int id, std::string_view text);
void ClearTranslatedStrings();

} // namespace vellum
