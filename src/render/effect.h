#pragma once
// Effects: settings-bearing items attached to a clip (or, as Master effects,
// to an arrangement) that rewrite a rectangle of its picture, or process its
// sound.
//
// Every effect is a VarItem whose id is its type id (the string id of its
// display name). Its variables are registered in a fixed order when it is
// made: the effect rectangle (video effects only), the switches, then the
// class's own groups. The factory (effect_factory.h) is the one place that
// knows which class a type id names.
//
// The owner is held as a VarItem (the clip derives from it). Effects read
// their variables at the time handed to apply (the owner's local time of the
// frame or of the first sample frame), never at whatever time the owner
// happens to show, and learn the frame size from the surfaces handed to apply.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "render/audio_mix.h"
#include "variables/var_item.h"

namespace vellum {

class AppFrame;
class MediaEngine;
class Surface;

// The owner and the two context references every item receives.
struct EffectContext {
    VarItem* owner = nullptr;
    AppFrame* frame = nullptr;
    MediaEngine* engine = nullptr;
};

// A rectangle in units of a frame: (0, 0, 1, 1) is the whole frame.
struct NormalizedRect {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;
    friend bool operator==(const NormalizedRect&, const NormalizedRect&) = default;
};

class Effect : public VarItem {
public:
    ~Effect() override;

    // The effect record of a project file: the private block when the effect
    // has one, then the variable table. Both answer 1 on success, 0 on
    // failure; a failed load keeps whatever was read before the damage.
    int Save(std::FILE* stream) override;
    int Load(std::FILE* stream) override;

    // Effects take no macro verbs of their own; their variables answer.
    bool MacroCommand(std::string_view verb, std::string* result) override;

    // 44..48
    virtual bool IsEffect() const { return true; }
    // On-screen picking: takes the key colour from pixel (x, y) of a surface
    // showing the picture. The base picks nothing and answers 0; picking
    // effects set key frames on Red, Green and Blue at the owner's current
    // time and answer kResultChanged.
    virtual ResultFlags pick(Surface& surface, int x, int y);
    // Whether the pointer shows the picking cursor over this effect's picture.
    virtual int pick_track() const { return 0; }
    // The part of the preview where picking applies.
    virtual Rect pick_area(const Rect& area) const { return area; }

    // Video: the destination already holds a copy of the source; pixels of
    // [left, right) x [top, bottom) may change, nothing else does unless the
    // effect says so. Source and destination must be different surfaces.
    // `time` is the owner's local time (ms) of the frame drawn. True when the
    // destination holds the result.
    virtual bool apply(Surface& source, Surface& destination, int left, int top, int right,
                       int bottom, int time);
    // Whether the video apply reads nothing of the source, changing the
    // destination's own pixels where they are: the compositor then hands it
    // the clip's picture as the destination without copying it first.
    virtual bool works_in_place() const { return false; }
    // Audio: byte_count / 4 interleaved 16-bit stereo frames from source to
    // destination, the first of them at the owner's local time `time` (ms).
    // True when the destination holds the result; false leaves the caller's
    // current buffer as it was.
    virtual bool apply(const std::int16_t* source, std::int16_t* destination, int byte_count,
                       int time);

    VarItem* owner() const { return owner_; }
    bool is_video() const { return video_; }
    // The string-table text of the type id.
    std::string display_name() const;

    // The time the owner shows now: what interface edits (picking) key at.
    // Rendering never reads it; it is handed the time it draws.
    int owner_time() const { return owner_ ? owner_->time() : time(); }
    // Variable id at the owner's local time t, clamped to its bounds; 0 for
    // an id not registered.
    double value(int id, int t) const { return variables().value(id, t); }

    // Applied at time t only when "Effect Enable" and "Effect Toggle" are
    // both >= 0.5 there.
    bool is_active(int t) const;
    // The effect rectangle at time t (video effects; the unit rectangle for
    // audio ones).
    NormalizedRect effect_rect(int t) const;

    // Plug-in effects keep an opaque block; built-in ones have none (empty).
    std::span<std::uint8_t> private_data() { return private_data_; }
    std::span<const std::uint8_t> private_data() const { return private_data_; }

protected:
    explicit Effect(bool video) : video_(video) {}

    // The last step before a class registers its own variables: takes the
    // owner and context, clears the private block and registers the switches.
    void Initialise(const EffectContext& context);
    // Gives the effect a private block of `capacity` bytes (zeroed); false
    // when it cannot be had.
    bool SetPrivateCapacity(std::size_t capacity);

    // Sets Red, Green and Blue from pixel (x, y) of the surface, at the
    // owner's current time.
    ResultFlags PickKeyColour(Surface& surface, int x, int y);

private:
    VarItem* owner_ = nullptr;
    bool video_;
    std::vector<std::uint8_t> private_data_;
};

// A locked source and destination pair and the rectangle an effect works in,
// already cut to both surfaces and never empty, and the time it is drawn at.
struct EffectFrame {
    std::uint32_t* source = nullptr;
    std::uint32_t* destination = nullptr;
    int source_pitch = 0;
    int destination_pitch = 0;
    // The size the two surfaces have in common.
    int width = 0;
    int height = 0;
    Rect rect;
    // The owner's local time (ms) of the frame: every variable is read here.
    int time = 0;

    std::uint32_t* source_row(int y) const {
        return source + static_cast<std::ptrdiff_t>(y) * source_pitch;
    }
    std::uint32_t* destination_row(int y) const {
        return destination + static_cast<std::ptrdiff_t>(y) * destination_pitch;
    }
};

// Every video effect: registers the effect rectangle, then the switches.
class VideoEffect : public Effect {
public:
    using Effect::apply;
    // Cuts the rectangle to both surfaces, locks them and hands over to
    // Process. False, with nothing changed, for the same surface twice, an
    // empty rectangle or a surface that cannot be locked.
    bool apply(Surface& source, Surface& destination, int left, int top, int right, int bottom,
               int time) final;

protected:
    explicit VideoEffect(const EffectContext& context);
    // Reads the variables once, at frame.time, then runs the row kernels.
    virtual bool Process(const EffectFrame& frame) = 0;
};

// "Blur", "Edge Detect" and "Key Smoother": the matrix size and the level.
class ConvolutionEffect : public VideoEffect {
protected:
    explicit ConvolutionEffect(const EffectContext& context);
};

// Every audio effect: no effect rectangle, only the switches.
class AudioEffect : public Effect {
public:
    using Effect::apply;
    bool apply(const std::int16_t* source, std::int16_t* destination, int byte_count,
               int time) override = 0;

protected:
    explicit AudioEffect(const EffectContext& context);
    // Variables are re-read every 10 ms of sound (441 frames), the read time
    // advancing by this step from the time handed to apply.
    static constexpr int kReadStepMs = 10;
    static constexpr int kFramesPerRead = kMixRate * kReadStepMs / 1000;
    static_assert(kFramesPerRead * 1000 == kMixRate * kReadStepMs);
};

} // namespace vellum
