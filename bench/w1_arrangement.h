#pragma once
// Reference arrangement W1: a 720 x 576 output at 25 fps, 10 seconds (or the
// same at another output size, every place being relative); on the
// deepest layer a full-frame clip; above it a clip scaled to 360 x 288 at the
// top left at 50 % opacity; on top a clip scaled to 360 x 288 at the bottom
// right with an RGB key on pure green (tolerances 0.3).
//
// The caller appends the three clips with their media (deepest first); this
// sets the root and places and keys them.

#include <memory>

#include "project/clip.h"
#include "project/clip_header.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "render/effect.h"
#include "render/effect_factory.h"
#include "compose/compositor.h"
#include "variables/registrations.h"

namespace vellum::bench {

inline constexpr int kW1Width = 720;
inline constexpr int kW1Height = 576;
inline constexpr int kW1LengthMs = 10000;
inline constexpr int kW1Fps = 25;

inline constexpr int kW1Format = 320;   // 720 x 576
inline constexpr int kW1HdFormat = 881; // 1920 x 1080: the same arrangement at HD

inline void SetUpW1Root(Clip& root, int length_ms = kW1LengthMs, int format_id = kW1Format) {
    constexpr int k25Fps = 135;
    SetVideoFormat(root, format_id);
    SetFrameRate(root, k25Fps);
    root.SetRange(0, length_ms);
}

inline void ArrangeW1(Clip& background, Clip& half, Clip& keyed, int length_ms = kW1LengthMs) {
    background.header().track = 2;
    half.header().track = 1;
    keyed.header().track = 0;
    for (Clip* clip : {&background, &half, &keyed})
        clip->SetRange(0, length_ms);

    SetDestinationRect(half, 0, {0, 0, 0.5, 0.5});
    half.variables().set_value(kStartOpacity.id, 0, -0.5); // alpha 255 - 128

    SetDestinationRect(keyed, 0, {0.5, 0.5, 1, 1});
    std::unique_ptr<VarItem> key = CreateVideoEffect(effect_type::kRgbKey, keyed);
    VariableTable& k = key->variables();
    k.set_value(kRed.id, 0, 0);
    k.set_value(kGreen.id, 0, 1);
    k.set_value(kBlue.id, 0, 0);
    for (int id : {kRedTolerance.id, kGreenTolerance.id, kBlueTolerance.id})
        k.set_value(id, 0, 0.3);
    keyed.AppendVideoEffect(std::move(key));
}

} // namespace vellum::bench
