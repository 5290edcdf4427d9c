#include "platform/string_table.h"

#include <array>

namespace vellum {

namespace {

struct StringEntry {
    int id;
    const char* symbol; // "IDS_..." or "" when the id has no symbolic name
    const char* text;
};

constexpr StringEntry kStrings[] = {
#include "platform/string_table_data.inc"
};

struct Table {
    std::array<const StringEntry*, kStringIdMax + 1> by_id{};
    std::array<std::string, kStringIdMax + 1> builtin;
    // One fixed slot per id rather than a map: callers keep the reference that
    // StringById returns (captions, status texts), and a skin reload clears and
    // refills the translations. A slot outlives every clear, so such a reference
    // never dangles; it shows the old translation until the caller asks again.
    std::array<std::string, kStringIdMax + 1> translated;
    std::array<bool, kStringIdMax + 1> has_translation{};

    Table() {
        for (const StringEntry& e : kStrings) {
            if (e.id >= kStringIdMin && e.id <= kStringIdMax && !by_id[e.id]) {
                by_id[e.id] = &e;
                builtin[e.id] = e.text;
            }
        }
    }
};

Table& table() {
    static Table t;
    return t;
}

bool valid(int id) {
    return id >= kStringIdMin && id <= kStringIdMax;
}

char fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_fold(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

} // namespace

const std::string& StringById(int id) {
    static const std::string empty;
    if (!valid(id))
        return empty;
    const Table& t = table();
    return t.has_translation[id] ? t.translated[id] : t.builtin[id];
}

std::string_view BuiltinString(int id) {
    if (!valid(id))
        return {};
    return table().builtin[id];
}

std::string_view StringSymbol(int id) {
    if (!valid(id))
        return {};
    const StringEntry* e = table().by_id[id];
    return e ? std::string_view(e->symbol) : std::string_view();
}

int StringIdBySymbol(std::string_view name) {
    if (name.empty())
        return 0;
    for (const StringEntry& e : kStrings) {
        std::string_view symbol = e.symbol;
        if (symbol.empty())
            continue;
        if (equal_fold(symbol, name))
            return e.id;
        if (symbol.size() > 4 && equal_fold(symbol.substr(0, 4), "IDS_") &&
            equal_fold(symbol.substr(4), name))
            return e.id;
    }
    return 0;
}

void SetTranslatedString(int id, std::string_view text) {
    if (!valid(id))
        return;
    Table& t = table();
    t.translated[id].assign(text);
    t.has_translation[id] = true;
}

void ClearTranslatedStrings() {
    table().has_translation.fill(false);
}

} // namespace vellum
