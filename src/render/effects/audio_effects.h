#pragma once
// The audio effect classes: "Volume/Pan" and "4-Band Compressor / Expander".
//
// Both work on buffers of the mix format (audio_mix.h) and always write the
// destination. Their variables are read at a time cursor that starts at the
// time handed to apply (that of the first frame): once before frame 0, then again after
// frame 0 and after every frame whose index is a multiple of 441, the cursor
// advancing 10 ms each time. Between those reads the kernels below run with
// the values held, so a call costs two or four variable look-ups per 10 ms of
// sound and nothing per sample.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/effect.h"

namespace vellum::fx {

// --- Kernels -------------------------------------------------------------------

// Linear pan law: positive pan lowers the left channel, negative the right.
struct VolumePanGains {
    double volume = 1;
    double left = 1;
    double right = 1;
};
VolumePanGains volume_pan_gains(double volume, double pan);

// destination = trunc(source x volume x channel gain), frame by frame.
void VolumePanKernel(const std::int16_t* source, std::int16_t* destination, std::size_t frames,
                       const VolumePanGains& gains);

// The static transfer curve of the compressor: input levels 0, 8192, 16384,
// 24576 and 32767 map to 0 and the four band values times 32767, linearly
// between them, the sign kept.
struct CompressorCurve {
    static constexpr int kInput[5] = {0, 8192, 16384, 24576, 32767};
    double output[5] = {0, 0.25 * 32767, 0.5 * 32767, 0.75 * 32767, 32767};

    static CompressorCurve FromBands(double low, double medium_low, double medium_high,
                                     double high);
    // One sample through the curve, limited to -32767..32767 and truncated
    // toward zero.
    std::int16_t operator()(std::int16_t x) const;

    friend bool operator==(const CompressorCurve&, const CompressorCurve&) = default;
};

void CompressorKernel(const std::int16_t* source, std::int16_t* destination, std::size_t samples,
                       const CompressorCurve& curve);

// The same curve as a table of its answers for the magnitudes 0..32767: the
// sign is symmetric, so the table gives exactly what the curve gives, at the
// cost of a look-up instead of a division per sample.
inline constexpr std::size_t kCompressorTableSize = 32768;
void FillCompressorTable(const CompressorCurve& curve, std::int16_t* table);
void CompressorTableKernel(const std::int16_t* source, std::int16_t* destination,
                             std::size_t samples, const std::int16_t* table);

// --- Effects -------------------------------------------------------------------

class VolumePanEffect final : public AudioEffect {
public:
    explicit VolumePanEffect(const EffectContext& context);
    using AudioEffect::apply;
    bool apply(const std::int16_t* source, std::int16_t* destination, int byte_count,
               int time) override;
};

// Bands that hold still (the usual case) are served from a table of the
// curve, made once they have been read the same twice in a row; bands that
// move every 10 ms are computed sample by sample, as making a table for
// 441 frames would cost more than it saves.
class CompressorEffect final : public AudioEffect {
public:
    explicit CompressorEffect(const EffectContext& context);
    using AudioEffect::apply;
    bool apply(const std::int16_t* source, std::int16_t* destination, int byte_count,
               int time) override;

private:
    void Process(const std::int16_t* source, std::int16_t* destination, std::size_t samples,
                 const CompressorCurve& curve);

    std::vector<std::int16_t> table_;
    CompressorCurve table_curve_;
    bool table_ready_ = false;
    CompressorCurve last_curve_;
};

} // namespace vellum::fx
