// Reads arbitrary bytes as the stored variable table of a clip: the reader
// must fail cleanly on anything damaged, and whatever it accepts must be a
// well-formed curve that writes and reads back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "variables/registrations.h"
#include "variables/variable_store.h"
#include "variables/variable_table.h"

namespace {

using vellum::VariableTable;

void RegisterClip(VariableTable& table) {
    table.register_group(vellum::kSourceRectangleVars);
    table.register_group(vellum::kDestinationRectangleVars);
    table.register_group(vellum::kClipVars);
    table.register_group(vellum::kEffectSwitchVars);
    table.register_group(vellum::kFontVars);
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void CheckCurves(const VariableTable& table) {
    for (int i = 0; i < table.count(); ++i) {
        const vellum::Variable& v = *table.at(i);
        const auto keys = v.keys();
        Check(keys.empty() || keys.size() < static_cast<std::size_t>(v.capacity()));
        for (std::size_t k = 1; k < keys.size(); ++k)
            Check(keys[k - 1].time < keys[k].time);
        if (v.flags() & vellum::kVarSingle)
            Check(keys.size() <= 1);
        Check(!v.has_uncommitted_changes());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    std::FILE* in = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!in)
        return 0;
    VariableTable table;
    RegisterClip(table);
    vellum::ReadVariableTable(in, table);
    std::fclose(in);
    CheckCurves(table);

    // What was read writes and reads back to the same curves.
    std::FILE* out = std::tmpfile();
    if (!out)
        return 0;
    Check(vellum::WriteVariableTable(out, table));
    std::rewind(out);
    VariableTable again;
    RegisterClip(again);
    Check(vellum::ReadVariableTable(out, again));
    std::fclose(out);
    Check(again.count() == table.count());
    for (int i = 0; i < table.count(); ++i) {
        const auto a = table.at(i)->keys();
        const auto b = again.at(i)->keys();
        Check(a.size() == b.size());
        for (std::size_t k = 0; k < a.size(); ++k)
            Check(a[k].time == b[k].time && a[k].value == b[k].value);
    }
    return 0;
}
