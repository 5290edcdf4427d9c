#pragma once
// Square-neighbourhood filters: "Blur" and "Edge Detect" through one
// convolution driver, and "Key Smoother", which softens the alpha edge that
// keys leave.
//
// The driver walks each row of the rectangle with an n x n block of source
// pixels centred on the current pixel, coordinates outside the rectangle
// replaced by the nearest inside it (the rectangle's own border repeats, not
// the surface's). Stepping one column right shifts the block by one column,
// so a kernel that keeps per-column sums updates them in O(n). Only pixels
// whose source alpha is not 0 are written; their colour bytes cross-fade from
// the destination to the kernel's answer by the level, the alpha stays.

#include <cstdint>
#include <vector>

#include "render/effect.h"

namespace vellum::fx {

// Matrix sizes become odd and at least 3; the variable's bound (32) makes 33
// the largest, and larger values are held there.
inline constexpr int kMaxMatrixSize = 33;
int MatrixSizeOf(double matrix_size);

enum class ConvolutionKernel { kBlur, kEdgeDetect };

// Runs the driver with the kernel over the frame's rectangle at level 0..255.
void Convolve(const EffectFrame& frame, ConvolutionKernel kernel, int n, int level);

class ConvolutionFilterEffect final : public ConvolutionEffect {
public:
    ConvolutionFilterEffect(const EffectContext& context, ConvolutionKernel kernel);

protected:
    bool Process(const EffectFrame& frame) override;

private:
    ConvolutionKernel kernel_;
};

// Key Smoother: the destination alpha of every pixel whose source alpha is not
// 0 follows the sum of source alpha over the n x n window around it (window
// clamped to the surface): at most half of full coverage gives 0, a level
// dependent "top" or more gives 255, a linear ramp lies between.
struct SmootherLimits {
    int n = 3;
    int half = 0;
    int top = 0;
};
SmootherLimits MakeSmootherLimits(double matrix_size, double level);

class KeySmootherEffect final : public ConvolutionEffect {
public:
    explicit KeySmootherEffect(const EffectContext& context);

protected:
    bool Process(const EffectFrame& frame) override;

private:
    // Per-column alpha sums, kept between calls so that frames after the first
    // allocate nothing.
    std::vector<int> column_sums_;
};

} // namespace vellum::fx
