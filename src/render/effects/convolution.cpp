#include "render/effects/convolution.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "render/effects/effect_pixels.h"
#include "variables/registrations.h"

namespace vellum::fx {

namespace {

constexpr int kMaxCells = kMaxMatrixSize * kMaxMatrixSize;

// The n x n neighbourhood as a ring of columns: storage slot s holds one
// column's n pixels at cells[s * n .. s * n + n); `first` is the slot of the
// leftmost column.
struct Block {
    std::array<uint32_t, kMaxCells> cells;
    int n = 3;
    int first = 0;

    const uint32_t* column(int slot) const { return cells.data() + slot * n; }
    // The slot of column j counted from the left.
    int slot_of(int j) const {
        const int s = first + j;
        return s < n ? s : s - n;
    }
};

// Exact division of a block sum by the cell count through a 40-bit
// reciprocal rounded up: exact for every sum below 2^40 / 1089, far above the
// largest sum a block of 33 x 33 can give.
class CellDivider {
public:
    explicit CellDivider(int cells)
        : reciprocal_(((std::uint64_t{1} << kShift) + static_cast<std::uint64_t>(cells) - 1) /
                      static_cast<std::uint64_t>(cells)) {}
    int operator()(int sum) const {
        return static_cast<int>((static_cast<std::uint64_t>(sum) * reciprocal_) >> kShift);
    }

private:
    static constexpr int kShift = 40;
    std::uint64_t reciprocal_;
};

// Box average of each colour channel, from running per-column sums.
class BlurKernel {
public:
    explicit BlurKernel(int n) : divide_(n * n) {}

    void Start(const Block& block) {
        totals_ = {};
        for (int s = 0; s < block.n; ++s) {
            SumColumn(block, s);
            for (int c = 0; c < 3; ++c)
                totals_[c] += sums_[s][c];
        }
    }
    void Shift(const Block& block, int slot) {
        for (int c = 0; c < 3; ++c)
            totals_[c] -= sums_[slot][c];
        SumColumn(block, slot);
        for (int c = 0; c < 3; ++c)
            totals_[c] += sums_[slot][c];
    }
    // Colour bytes of the answer, blue first.
    std::array<int, 3> Result(const Block&) const {
        return {divide_(totals_[0]), divide_(totals_[1]), divide_(totals_[2])};
    }

private:
    void SumColumn(const Block& block, int slot) {
        std::array<int, 3> sum{};
        const uint32_t* p = block.column(slot);
        for (int r = 0; r < block.n; ++r) {
            sum[0] += Blue(p[r]);
            sum[1] += Green(p[r]);
            sum[2] += Red(p[r]);
        }
        sums_[slot] = sum;
    }

    CellDivider divide_;
    std::array<std::array<int, 3>, kMaxMatrixSize> sums_{};
    std::array<int, 3> totals_{};
};

// Four directions, each comparing two halves of the block that share their
// middle line: top rows against bottom rows, left columns against right,
// below the diagonal against above it, and the same for the anti-diagonal.
// A cell on the shared line counts in both halves and so cancels out.
//
// Each column entering the block keeps the running sums of its rows from the
// top (prefix[k] = rows 0 .. k - 1), from which the part of the column on
// either side of any row is two look-ups.
class EdgeKernel {
public:
    explicit EdgeKernel(int n) : n_(n), divide_(n * n) {}

    void Start(const Block& block) {
        for (int s = 0; s < n_; ++s)
            Prefix(block, s);
    }
    void Shift(const Block& block, int slot) { Prefix(block, slot); }

    std::array<int, 3> Result(const Block& block) const {
        const int m = n_ / 2;
        int total = 0;
        for (int c = 0; c < 3; ++c) {
            int rows = 0, columns = 0, diagonal = 0, anti = 0;
            for (int j = 0; j < n_; ++j) {
                const int* p = prefix_[block.slot_of(j)][c].data();
                const int all = p[n_];
                // Rows above the middle against rows below it.
                rows += p[m] - (all - p[m + 1]);
                // Columns left of the middle against columns right of it.
                columns += j < m ? all : (j > m ? -all : 0);
                // Cells below the diagonal (row > j) against those above it.
                diagonal += (all - p[j + 1]) - p[j];
                // The same about the anti-diagonal, row = n - 1 - j.
                const int k = n_ - 1 - j;
                anti += (all - p[k + 1]) - p[k];
            }
            total += std::abs(rows) + std::abs(columns) + std::abs(diagonal) + std::abs(anti);
        }
        const int strength = std::min(divide_(total), 255);
        return {strength, strength, strength};
    }

private:
    void Prefix(const Block& block, int slot) {
        const uint32_t* p = block.column(slot);
        auto& prefix = prefix_[slot];
        prefix[0][0] = prefix[1][0] = prefix[2][0] = 0;
        for (int r = 0; r < n_; ++r) {
            prefix[0][r + 1] = prefix[0][r] + Blue(p[r]);
            prefix[1][r + 1] = prefix[1][r] + Green(p[r]);
            prefix[2][r + 1] = prefix[2][r] + Red(p[r]);
        }
    }

    int n_;
    CellDivider divide_;
    // Per slot, per channel (blue, green, red): n + 1 running sums.
    std::array<std::array<std::array<int, kMaxMatrixSize + 1>, 3>, kMaxMatrixSize> prefix_{};
};

template <class Kernel> void Drive(const EffectFrame& frame, Kernel& kernel, int n, int level) {
    const Rect& rect = frame.rect;
    const int m = n / 2;
    const auto clamp_x = [&](int x) { return std::clamp(x, rect.left, rect.right - 1); };
    const auto clamp_y = [&](int y) { return std::clamp(y, rect.top, rect.bottom - 1); };
    Block block;
    block.n = n;
    std::array<const uint32_t*, kMaxMatrixSize> rows{};
    const auto load = [&](int slot, int x) {
        uint32_t* cell = block.cells.data() + slot * n;
        for (int r = 0; r < n; ++r)
            cell[r] = rows[r][x];
    };
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int r = 0; r < n; ++r)
            rows[r] = frame.source_row(clamp_y(y - m + r));
        block.first = 0;
        for (int j = 0; j < n; ++j)
            load(j, clamp_x(rect.left - m + j));
        kernel.Start(block);
        const uint32_t* source = frame.source_row(y);
        uint32_t* destination = frame.destination_row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            if (Alpha(source[x]) != 0) {
                const std::array<int, 3> k = kernel.Result(block);
                const uint32_t d = destination[x];
                destination[x] =
                    MakePixel(CrossFade(k[2], Red(d), level), CrossFade(k[1], Green(d), level),
                              CrossFade(k[0], Blue(d), level), Alpha(d));
            }
            if (x + 1 < rect.right) {
                const int slot = block.first;
                load(slot, clamp_x(x + 1 + m));
                block.first = block.slot_of(1);
                kernel.Shift(block, slot);
            }
        }
    }
}

} // namespace

int MatrixSizeOf(double matrix_size) {
    const int n = TruncToInt(std::clamp(matrix_size, 0.0, static_cast<double>(kMaxMatrixSize)));
    return std::clamp(n | 1, 3, kMaxMatrixSize);
}

void Convolve(const EffectFrame& frame, ConvolutionKernel kernel, int n, int level) {
    if (level <= 0 || frame.rect.empty())
        return; // level 0 gives every destination byte back as it was
    n = std::clamp(n | 1, 3, kMaxMatrixSize);
    if (kernel == ConvolutionKernel::kBlur) {
        BlurKernel blur(n);
        Drive(frame, blur, n, level);
    } else {
        EdgeKernel edge(n);
        Drive(frame, edge, n, level);
    }
}

ConvolutionFilterEffect::ConvolutionFilterEffect(const EffectContext& context,
                                                 ConvolutionKernel kernel)
    : ConvolutionEffect(context), kernel_(kernel) {}

bool ConvolutionFilterEffect::Process(const EffectFrame& frame) {
    const int n = MatrixSizeOf(value(kMatrixSize.id, frame.time));
    const int level = ByteOf(value(kEffectLevel.id, frame.time));
    Convolve(frame, kernel_, n, level);
    return true;
}

// --- Key Smoother ----------------------------------------------------------------

SmootherLimits MakeSmootherLimits(double matrix_size, double level) {
    SmootherLimits limits;
    limits.n = MatrixSizeOf(matrix_size);
    const double l = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    limits.half = limits.n * limits.n * 255 / 2;
    limits.top = static_cast<int>(limits.half + limits.half * l);
    return limits;
}

KeySmootherEffect::KeySmootherEffect(const EffectContext& context) : ConvolutionEffect(context) {}

bool KeySmootherEffect::Process(const EffectFrame& frame) {
    const SmootherLimits limits =
        MakeSmootherLimits(value(kMatrixSize.id, frame.time), value(kEffectLevel.id, frame.time));
    const Rect& rect = frame.rect;
    const int lo = limits.n / 2;      // the window runs from -lo ...
    const int hi = limits.n - 1 - lo; // ... to +hi around the pixel
    const int last_x = frame.width - 1;
    const int last_y = frame.height - 1;
    const int first_column = std::max(0, rect.left - lo);
    const int end_column = std::min(last_x, rect.right - 1 + hi) + 1;
    try {
        column_sums_.resize(static_cast<std::size_t>(end_column - first_column));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int* const column_sums = column_sums_.data();
    const auto sum_at = [&](int x) -> int& { return column_sums[x - first_column]; };
    const auto alpha_at = [&](int x, int y) { return Alpha(frame.source_row(y)[x]); };
    const auto clamp_x = [&](int x) { return std::clamp(x, 0, last_x); };
    const auto clamp_y = [&](int y) { return std::clamp(y, 0, last_y); };

    for (int x = first_column; x < end_column; ++x) {
        int s = 0;
        for (int dy = -lo; dy <= hi; ++dy)
            s += alpha_at(x, clamp_y(rect.top + dy));
        sum_at(x) = s;
    }
    const int ramp = limits.top - limits.half;
    for (int y = rect.top; y < rect.bottom; ++y) {
        if (y > rect.top) {
            const uint32_t* leaving = frame.source_row(clamp_y(y - 1 - lo));
            const uint32_t* entering = frame.source_row(clamp_y(y + hi));
            for (int x = first_column; x < end_column; ++x)
                sum_at(x) += Alpha(entering[x]) - Alpha(leaving[x]);
        }
        int window = 0;
        for (int dx = -lo; dx <= hi; ++dx)
            window += sum_at(clamp_x(rect.left + dx));
        const uint32_t* source = frame.source_row(y);
        uint32_t* destination = frame.destination_row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            if (Alpha(source[x]) != 0) {
                int alpha = 255;
                if (window <= limits.half)
                    alpha = 0;
                else if (window < limits.top)
                    alpha = ((window - limits.half) * 255) / ramp;
                destination[x] = WithAlpha(destination[x], alpha);
            }
            if (x + 1 < rect.right)
                window += sum_at(clamp_x(x + 1 + hi)) - sum_at(clamp_x(x - lo));
        }
    }
    return true;
}

} // namespace vellum::fx
