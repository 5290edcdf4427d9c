#pragma once
// Test helpers for effects: an owner item, an effect made by the factory from
// its type id, variables set at time 0, and one apply over a tiny picture with
// the destination holding a copy of the source, as the compositor hands it.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "render/effect.h"
#include "render/effect_factory.h"
#include "surface_fixture.h"
#include "variables/var_item.h"

namespace vellum::test {

struct EffectResult {
    bool ok = false;
    Picture source;      // the source after apply (selectors may write its alpha)
    Picture destination; // the result
};

class EffectRun {
public:
    explicit EffectRun(int type_id)
        : effect_(create_video_effect(type_id, &owner_, nullptr, nullptr)) {}

    Effect& effect() { return *effect_; }
    bool made() const { return effect_ != nullptr; }
    VarItem& owner() { return owner_; }

    EffectRun& Set(int id, double v) {
        EXPECT_TRUE(effect_->variables().set_value(id, 0, v)) << "variable " << id;
        return *this;
    }
    EffectRun& Set(std::initializer_list<std::pair<int, double>> values) {
        for (const auto& [id, v] : values)
            Set(id, v);
        return *this;
    }

    // Applied at the owner's local time `time` (ms).
    EffectResult Apply(const Picture& picture, const Rect& rect, int time = 0) {
        auto source = Surface::Create(picture.width, picture.height);
        auto destination = Surface::Create(picture.width, picture.height);
        Write(*source, picture);
        Write(*destination, picture);
        EffectResult r;
        r.ok = effect_->apply(*source, *destination, rect.left, rect.top, rect.right, rect.bottom,
                              time);
        r.source = Read(*source);
        r.destination = Read(*destination);
        return r;
    }
    EffectResult Apply(const Picture& picture) {
        return Apply(picture, Rect{0, 0, picture.width, picture.height});
    }

private:
    VarItem owner_;
    std::unique_ptr<Effect> effect_;
};

// A picture with padding in the pitch, every pixel from `pixel`.
inline Picture MakePicture(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    auto s = MakeSurface(width, height, pixel);
    return Read(*s);
}

inline Picture Uniform(int width, int height, uint32_t value) {
    return MakePicture(width, height, [value](int, int) { return value; });
}

constexpr uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

constexpr int AlphaOf(uint32_t p) {
    return static_cast<int>(p >> 24);
}

} // namespace vellum::test
