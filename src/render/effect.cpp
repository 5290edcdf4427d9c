/*
 * Shared behaviour for every effect, plus the video and audio bases built on it. Constructors call
 * Initialise, and the variables register in this order: rectangle (video only), then switches,
 * then the class's own groups. ConvolutionEffect adds its matrix and level last. Save and Load
 * move the optional private block and then the variable table through one stream, in the same
 * order. VideoEffect::apply checks and clips the request, locks both surfaces and hands an
 * EffectFrame to the subclass's Process, keeping both locks until apply returns.
 */
#include "render/effect.h"

#include <algorithm>
#include <new>

#include "platform/sized_block.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "variables/registrations.h"
#include "variables/variable_store.h"

namespace vellum {

Effect::~Effect() = default;

void Effect::Initialise(const EffectContext& context) {
    owner_ = context.owner;
    set_parent(context.owner);
    set_engine(context.engine);
    set_frame(context.frame);
    // Because the block is cleared here, a class that wants a private block must call
    // SetPrivateCapacity after Initialise, or the block is lost.
    private_data_.clear();
    // The owner's list of registered children does not own and cannot drop an
    // entry, so joining it is left to the owner when it appends the effect.
    variables().register_group(kEffectSwitchVars);
}

bool Effect::SetPrivateCapacity(std::size_t capacity) {
    try {
        // assign replaces any earlier block with capacity zero bytes. A capacity of 0 leaves the
        // effect with no block, and so does a failed allocation.
        private_data_.assign(capacity, 0);
    } catch (const std::bad_alloc&) {
        private_data_.clear();
        return false;
    }
    return true;
}

int Effect::Save(std::FILE* stream) {
    if (!stream)
        return 0;
    // An empty block writes nothing, and Load reads a block only when its own is non-empty. So an
    // effect needs the same capacity before Load as it had at Save, or the stream falls out of
    // step.
    if (!private_data_.empty() && !WriteSizedBlock(stream, private_data_))
        return 0;
    return WriteVariableTable(stream, variables()) ? 1 : 0;
}

int Effect::Load(std::FILE* stream) {
    if (!stream)
        return 0;
    if (!private_data_.empty() && !ReadSizedBlock(stream, private_data_))
        return 0;
    return ReadVariableTable(stream, variables()) ? 1 : 0;
}

bool Effect::MacroCommand(std::string_view, std::string*) {
    return false;
}

ResultFlags Effect::pick(Surface&, int, int) {
    return 0;
}

bool Effect::apply(Surface&, Surface&, int, int, int, int, int) {
    return false;
}

bool Effect::apply(const std::int16_t*, std::int16_t*, int, int) {
    return false;
}

std::string Effect::display_name() const {
    return StringById(GetID());
}

// Both switches are read at the same t: Enable 1.0 with Toggle 0.4 is inactive.
bool Effect::is_active(int t) const {
    return value(kEffectEnable.id, t) >= 0.5 && value(kEffectToggle.id, t) >= 0.5;
}

NormalizedRect Effect::effect_rect(int t) const {
    // Audio effects register no rectangle variables, so they answer the default unit rectangle (0,
    // 0, 1, 1).
    if (!video_)
        return {};
    return {value(kEffectLeft.id, t), value(kEffectTop.id, t), value(kEffectRight.id, t),
            value(kEffectBottom.id, t)};
}

ResultFlags Effect::PickKeyColour(Surface& surface, int x, int y) {
    if (x < 0 || y < 0 || x >= surface.width() || y >= surface.height())
        return 0;
    uint32_t pixel = 0;
    {
        SurfaceLock lock(surface);
        if (!lock)
            return 0;
        pixel = lock.row(y)[x];
    }
    const int t = owner_time();
    // Red is bits 16..23, green 8..15 and blue 0..7, each scaled to 0..1. Pixel 0x00FF8000 gives
    // red 1.0, green 128/255 (about 0.502) and blue 0.
    const double red = static_cast<double>((pixel >> 16) & 0xFF) / 255.0;
    const double green = static_cast<double>((pixel >> 8) & 0xFF) / 255.0;
    const double blue = static_cast<double>(pixel & 0xFF) / 255.0;
    // Using |= rather than || means all three keys are set even when an earlier one already
    // changed.
    bool changed = variables().set_value(kRed.id, t, red);
    changed |= variables().set_value(kGreen.id, t, green);
    changed |= variables().set_value(kBlue.id, t, blue);
    return changed ? kResultChanged : 0;
}

// --- Video -------------------------------------------------------------------

VideoEffect::VideoEffect(const EffectContext& context) : Effect(true) {
    variables().register_group(kEffectRectangleVars);
    Initialise(context);
}

bool VideoEffect::apply(Surface& source, Surface& destination, int left, int top, int right,
                        int bottom, int time) {
    if (&source == &destination)
        return false;
    // The rectangle is cut to the size both surfaces share: a 640x480 source, a 320x240
    // destination and rectangle (-10, 0, 400, 300) leave (0, 0, 320, 240).
    const int width = std::min(source.width(), destination.width());
    const int height = std::min(source.height(), destination.height());
    const Rect rect = Intersect(Rect{left, top, right, bottom}, Rect{0, 0, width, height});
    if (rect.empty())
        return false;
    SurfaceLock source_lock(source);
    SurfaceLock destination_lock(destination);
    if (!source_lock || !destination_lock)
        return false;
    EffectFrame frame;
    frame.source = source_lock.pixels();
    frame.destination = destination_lock.pixels();
    // source_row and destination_row step by these pitches in 32-bit pixels, not bytes.
    frame.source_pitch = source.pitch();
    frame.destination_pitch = destination.pitch();
    frame.width = width;
    frame.height = height;
    frame.rect = rect;
    frame.time = time;
    return Process(frame);
}

ConvolutionEffect::ConvolutionEffect(const EffectContext& context) : VideoEffect(context) {
    variables().register_group(kMatrixVars);
    variables().register_variable(kEffectLevel);
}

// --- Audio -------------------------------------------------------------------

AudioEffect::AudioEffect(const EffectContext& context) : Effect(false) {
    Initialise(context);
}

} // namespace vellum
