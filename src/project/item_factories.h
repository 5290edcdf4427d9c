#pragma once
// Where a clip gets its effects and its generator from. The effect framework
// and the generators register their factories here; a type id that no
// factory knows gives none, which a project load reports as failure.
//
// Effects are settings-bearing items (VarItem): their type id is their id
// (GetID) and their record is written and read by their own Save and Load.
// The record is the effect's private block, when its type has one, followed
// by its variable table; WriteEffectRecord and ReadEffectRecord do both.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

namespace vellum {

class AppFrame;
class MediaEngine;
class UIControl;
class VarItem;
class VariableTable;

inline constexpr int kGeneratorText = 172;
inline constexpr int kGeneratorGradient = 568;

struct EffectFactories {
    // Each gives a new object of the type, initialised for its owner, or none.
    using MakeEffect = std::unique_ptr<VarItem> (*)(int type_id, VarItem& owner, AppFrame* frame,
                                                    MediaEngine* engine);
    using MakeGenerator = std::unique_ptr<UIControl> (*)(int type_id, VarItem& owner,
                                                         AppFrame* frame, MediaEngine* engine);
    MakeEffect video = nullptr;
    MakeEffect audio = nullptr;
    MakeGenerator generator = nullptr;
};

// The program's own factories unless replaced (tests; a generator that
// registers itself); RestoreEffectFactories goes back to them.
const EffectFactories& CurrentEffectFactories();
void SetEffectFactories(const EffectFactories& factories);
void RestoreEffectFactories();

// None for a type the factory does not know (or without a factory).
std::unique_ptr<VarItem> CreateVideoEffect(int type_id, VarItem& owner);
std::unique_ptr<VarItem> CreateAudioEffect(int type_id, VarItem& owner);
std::unique_ptr<UIControl> CreateGeneratorObject(int type_id, VarItem& owner);

// An empty private block means the type has none. On reading, the block is
// the type's capacity: it is zero-filled and a stored block longer than it
// fails.
bool WriteEffectRecord(std::FILE* stream, std::span<const std::uint8_t> private_block,
                       const VariableTable& variables);
bool ReadEffectRecord(std::FILE* stream, std::span<std::uint8_t> private_block,
                      VariableTable& variables);

} // namespace vellum
