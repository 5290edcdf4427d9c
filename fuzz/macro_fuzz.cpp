// Runs arbitrary bytes as a macro file against a root clip with a selected
// clip and an effect: the tokenizer, the loader, the interpreter, the
// built-in and object commands. Waits run on a clock that a sleep moves far
// ahead, questions go to a scripted desktop and there is no network; calls
// reach the input itself (as "f.vlm") and whatever else it names in a
// scratch folder.
//
// Build and run (see CMakeLists.txt here):
//   build-fuzz/fuzz/macro_fuzz -dict=fuzz/macro.dict -max_len=12000 CORPUS_DIR

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "macro/macro_context.h"
#include "macro/macro_loader.h"
#include "macro/macro_text.h"
#include "platform/scripted_desktop.h"
#include "project/clip.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "render/effect_factory.h"

namespace {

using namespace vellum;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

struct World {
    World() : root(nullptr, nullptr, nullptr) {
        char pattern[] = "/tmp/vellum-macro-fuzz-XXXXXX";
        folder = std::string(mkdtemp(pattern)) + "/";
        Clip* clip = root.AppendClip(std::make_unique<Clip>(root.frame()));
        RegisterMediaClipVariables(*clip, false);
        clip->SetRange(1000, 4000);
        root.set_current_clip(clip);
        root.AppendVideoEffect(CreateVideoEffect(effect_type::kUpSideDown, root));
    }
    Clip root;
    std::string folder;
    ScriptedDesktop desktop;
    std::uint32_t clock = 0;
};

World& TheWorld() {
    static World* world = new World();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The tokenizer on its own keeps to its limits.
    if (const auto tokens = TokenizeMacro(text)) {
        Check(tokens->size() <= kMaxMacroTokens);
        size_t bytes = 0;
        for (std::string_view t : *tokens) {
            Check(!t.empty());
            Check(t.data() >= text.data() && t.data() + t.size() <= text.data() + text.size());
            bytes += t.size() + 1;
        }
        Check(bytes <= kMaxMacroTokenText);
    }
    if (const auto name = ConfineMacroName(text.substr(0, 300))) {
        Check(!name->empty() && name->front() != '/');
        const std::string wrapped = "/" + *name + "/";
        Check(wrapped.find("/../") == std::string::npos && wrapped.find("//") == std::string::npos);
    }
    for (const std::string& a : CutArguments(text))
        Check(a.size() <= kMaxMacroValue);

    World& world = TheWorld();
    // A macro goes in as the cache copy, which the loader takes first; other
    // bytes as the local file, which the loader then refuses. Either way no
    // copy is written, which keeps the runs fast.
    const bool macro = HasMacroHeader(text);
    const std::string path = world.folder + (macro ? "f.vls" : "f.vlm");
    std::remove((world.folder + (macro ? "f.vlm" : "f.vls")).c_str());
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    MacroEnvironment env;
    env.desktop = &world.desktop;
    env.now = [&world] { return world.clock; };
    // Each look at the clock during a wait jumps far ahead, so no wait lasts.
    env.sleep = [&world](std::uint32_t) { world.clock += 1u << 20; };
    env.macro_folder = world.folder;
    env.log_folder = world.folder;
    env.clause_budget = 20000;
    auto run = std::make_shared<MacroRunState>(env);
    MacroContext context(&world.root, "f.vlm", run);
    std::string result;
    const std::string arguments(text.substr(0, 64));
    context.Run(arguments, &result);
    Check(result.size() <= kMaxMacroValue);
    world.desktop.ClearRecords();
    return 0;
}
