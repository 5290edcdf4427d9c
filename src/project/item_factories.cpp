/*
 * Keeps one program-wide table of factory pointers, filled on first use with the program's video,
 * audio and generator makers. SetEffectFactories replaces the table and RestoreEffectFactories
 * puts those makers back. Each Create function looks up its entry at the moment of the call, so a
 * replacement applies to the next object made, and passes the owner's frame and engine on to it.
 * An effect record is an optional private block followed by the variable table, and it is read
 * back in that same order.
 */
#include "project/item_factories.h"

#include <vector>

#include "item/item.h"
#include "platform/sized_block.h"
#include "render/effect_factory.h"
#include "project/generator_item.h"
#include "variables/var_item.h"
#include "variables/variable_store.h"

namespace vellum {

namespace {

// The effect framework's tables and the generators of text and gradient clips.
constexpr EffectFactories kProgramFactories{MakeVideoEffectItem, MakeAudioEffectItem,
                                            MakeGeneratorItem};

EffectFactories& Factories() {
    // A function-local static, so the table is filled on its first use, before any Set call can
    // replace it.
    static EffectFactories factories = kProgramFactories;
    return factories;
}

} // namespace

const EffectFactories& CurrentEffectFactories() {
    return Factories();
}

void SetEffectFactories(const EffectFactories& factories) {
    Factories() = factories;
}

void RestoreEffectFactories() {
    Factories() = kProgramFactories;
}

std::unique_ptr<VarItem> CreateVideoEffect(int type_id, VarItem& owner) {
    // A cleared entry gives none rather than a call through a null pointer.
    const auto make = Factories().video;
    return make ? make(type_id, owner, owner.frame(), owner.engine()) : nullptr;
}

std::unique_ptr<VarItem> CreateAudioEffect(int type_id, VarItem& owner) {
    const auto make = Factories().audio;
    return make ? make(type_id, owner, owner.frame(), owner.engine()) : nullptr;
}

std::unique_ptr<UIControl> CreateGeneratorObject(int type_id, VarItem& owner) {
    const auto make = Factories().generator;
    return make ? make(type_id, owner, owner.frame(), owner.engine()) : nullptr;
}

bool WriteEffectRecord(std::FILE* stream, std::span<const std::uint8_t> private_block,
                       const VariableTable& variables) {
    if (!private_block.empty()) {
        std::vector<std::uint8_t> block(private_block.begin(), private_block.end());
        if (!WriteSizedBlock(stream, block))
            return false;
    }
    return WriteVariableTable(stream, variables);
}

bool ReadEffectRecord(std::FILE* stream, std::span<std::uint8_t> private_block,
                      VariableTable& variables) {
    if (!private_block.empty() && !ReadSizedBlock(stream, private_block))
        return false;
    return ReadVariableTable(stream, variables);
}

} // namespace vellum
