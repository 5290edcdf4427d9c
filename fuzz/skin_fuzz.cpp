// Feeds arbitrary bytes to the skin reader as a skin file, then checks that
// the store kept its shape: the same lists of the same kinds, texts within
// their limit, yes/no values 0 or 1, and a store that writes and reads back
// to the same skin.

#include "prefs/preferences.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/string_table.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellum;
    static PreferenceStore store;
    static const size_t layout_size = store.layout().size();
    static const size_t output_size = store.output().size();
    static const size_t element_count = store.elements().size();

    store.LoadDefaults();
    store.ReadSkinText(std::string_view(reinterpret_cast<const char*>(data), size));

    Check(store.layout().size() == layout_size);
    Check(store.output().size() == output_size);
    Check(store.elements().size() == element_count);
    Check(store.root().size() == 3);
    for (const OptionList* list : {&store.layout(), &store.output()})
        for (const Option& o : list->options()) {
            if (o.kind == OptionKind::Bool)
                Check(o.number == 0 || o.number == 1);
            Check(o.text.size() <= kMaxPreferenceText);
        }
    for (int id = kStringIdMin; id <= kStringIdMax; ++id)
        Check(store.Text(id).size() <= kMaxPreferenceText);
    for (const auto& e : store.elements()) {
        Check(e->image().size() <= kMaxPreferenceText);
        store.ForegroundFor(e->id);
        store.BackgroundFor(e->id);
        store.PictureFor(e->id);
    }

    // What was read writes and reads back to the same skin.
    const std::string first = store.SkinText();
    store.LoadDefaults();
    store.ReadSkinText(first);
    Check(store.SkinText() == first);
    return 0;
}
