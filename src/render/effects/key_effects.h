#pragma once
// The key effects and the "Adjust With" family, composed from a selector
// (colour_keys.h, shape_keys.h) instead of written once per variant:
//
//   KeyEffect<S>         runs S on the destination: the selected pixels'
//                        alpha drops there.
//   AdjustWithEffect<S>  runs S on the source, then adjusts the destination
//                        where the source's alpha survived (colour_effects.h),
//                        in proportion to that alpha.

#include "render/effect.h"
#include "render/effects/colour_effects.h"
#include "render/effects/colour_keys.h"
#include "render/effects/shape_keys.h"
#include "variables/registrations.h"

namespace vellum::fx {

template <class Selector> class KeyEffect final : public VideoEffect {
public:
    KeyEffect(const EffectContext& context, typename Selector::Mode mode)
        : VideoEffect(context), selector_(mode) {
        selector_.Register(variables());
    }

    ResultFlags pick(Surface& surface, int x, int y) override {
        if constexpr (Selector::kPicks)
            return PickKeyColour(surface, x, y);
        else
            return Effect::pick(surface, x, y);
    }
    int pick_track() const override { return Selector::kPicks ? 1 : 0; }
    bool works_in_place() const override { return true; }

protected:
    bool Process(const EffectFrame& frame) override {
        const typename Selector::Params params = selector_.Read(*this, frame.time);
        selector_.Run(params, frame.destination, frame.destination_pitch, frame.rect);
        return true;
    }

private:
    Selector selector_;
};

template <class Selector> class AdjustWithEffect final : public VideoEffect {
public:
    AdjustWithEffect(const EffectContext& context, typename Selector::Mode mode)
        : VideoEffect(context), selector_(mode) {
        if (Selector::kAdjusterFirst)
            variables().register_group(kAdjusterVars);
        selector_.Register(variables());
        if (!Selector::kAdjusterFirst)
            variables().register_group(kAdjusterVars);
    }

    ResultFlags pick(Surface& surface, int x, int y) override {
        if constexpr (Selector::kPicks)
            return PickKeyColour(surface, x, y);
        else
            return Effect::pick(surface, x, y);
    }
    int pick_track() const override { return Selector::kPicks ? 1 : 0; }

protected:
    bool Process(const EffectFrame& frame) override {
        const typename Selector::Params params = selector_.Read(*this, frame.time);
        const Adjustment adjustment = ReadAdjustment(*this, frame.time);
        const Rect& r = frame.rect;
        selector_.Run(params, frame.source, frame.source_pitch, r);
        for (int y = r.top; y < r.bottom; ++y)
            MaskedAdjustRow(frame.source_row(y) + r.left, frame.destination_row(y) + r.left,
                            r.width(), adjustment);
        return true;
    }

private:
    Selector selector_;
};

} // namespace vellum::fx
