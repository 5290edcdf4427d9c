// Feeds arbitrary bytes to the project reader. Whatever it reads whole must
// come back the same through a save and a second load: the saved form of a
// loaded project is a fixed point.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "project/clip.h"
#include "project/clip_media.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "project_fuzz: %s\n", what);
        std::abort();
    }
}

// Nothing the input names is opened: media paths in it are only strings.
std::span<const vellum::MediaOpener> NoOpeners() {
    return {};
}

int LoadBytes(vellum::Clip& root, const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    copy.push_back(0);
    std::FILE* f = fmemopen(copy.data(), size == 0 ? 1 : size, "rb");
    if (!f)
        return -1;
    if (size == 0)
        std::fseek(f, 0, SEEK_END);
    const int result = root.Load(f);
    std::fclose(f);
    return result;
}

std::vector<uint8_t> SaveBytes(vellum::Clip& root) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    Check(f != nullptr, "memory stream");
    const bool saved = root.Save(f) == 1;
    std::fclose(f);
    std::vector<uint8_t> out;
    if (saved)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    Check(saved, "a loaded project saves");
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vellum::Clip;
    vellum::SetMediaOpeners(NoOpeners());
    // One workspace for the whole run: making one starts a thread.
    static Clip* first = new Clip(nullptr, nullptr, nullptr);
    static Clip* second = new Clip(nullptr, nullptr, nullptr);

    first->SetTime(0);
    const int result = LoadBytes(*first, data, size);
    Check(result == 0 || result == 1, "load answers 0 or 1");
    if (result != 1)
        return 0;

    first->SetTime(0);
    const std::vector<uint8_t> saved = SaveBytes(*first);
    second->SetTime(0);
    Check(LoadBytes(*second, saved.data(), saved.size()) == 1, "a saved project loads whole");
    second->SetTime(0);
    const std::vector<uint8_t> again = SaveBytes(*second);
    if (saved != again) {
        std::size_t at = 0;
        while (at < saved.size() && at < again.size() && saved[at] == again[at])
            ++at;
        std::fprintf(stderr, "project_fuzz: sizes %zu and %zu, first difference at %zu\n",
                     saved.size(), again.size(), at);
    }
    Check(saved == again, "saving a loaded project again gives the same bytes");
    // Times at the ends of the range, against whatever start, length and
    // offset the input gave: the local times below must not overflow.
    first->SetTime(INT32_MIN);
    first->SetTime(INT32_MAX);
    first->MoveGlobalTime(INT32_MIN);
    return 0;
}
