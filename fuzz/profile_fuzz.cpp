// Feeds arbitrary bytes to the profile reader, then checks that what it read
// survives a write and a second read, and that edits do what they say.

#include "platform/profile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vellum::Profile;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    Profile profile;
    profile.Parse(text);
    Profile again;
    again.Parse(profile.Text());

    const auto sections = profile.SectionNames();
    Check(sections == again.SectionNames());
    for (const std::string& section : sections) {
        Check(profile.HasSection(section));
        const auto keys = profile.KeyNames(section);
        Check(keys == again.KeyNames(section));
        for (const std::string& key : keys) {
            Check(profile.HasKey(section, key));
            std::string value = profile.GetString(section, key);
            Check(value == again.GetString(section, key));
            Check(profile.GetString(section, key, "", 5) == value.substr(0, 4));
            profile.GetInt(section, key, -1);
        }
    }
    if (sections.empty())
        return 0;

    // Edits: a stored value reads back, also after a write and a re-read;
    // removed names are gone.
    const std::string& section = sections[size % sections.size()];
    std::string value(text.substr(size / 2, 24));
    std::string key = "k" + std::to_string(size % 7);
    if (profile.SetString(section, key, value)) {
        Check(profile.GetString(section, key) == value);
        Profile written;
        written.Parse(profile.Text());
        Check(written.GetString(section, key) == value);
        Check(written.SectionNames() == profile.SectionNames());
    }
    const auto keys = profile.KeyNames(section);
    if (!keys.empty()) {
        profile.DeleteKey(section, keys.front());
        Check(!profile.HasKey(section, keys.front()));
    }
    profile.DeleteSection(section);
    Check(!profile.HasSection(section));
    Check(profile.KeyNames(section).empty());
    Profile after;
    after.Parse(profile.Text());
    Check(after.SectionNames() == profile.SectionNames());
    return 0;
}
