/*
 * Draws straight into a locked Surface's 32-bit ARGB pixels. Each public Canvas operation first
 * checks ok(), refuses coordinates beyond ±2^24, and cuts its work to the surface. It then hands
 * the pixel pointer and pitch to plain loops (fill, line walk, stretch, tile). Text and wide lines
 * instead go through a QPainter on a QImage that wraps the same pixel memory. Other surfaces are
 * read through SourcePixels, which takes a lock, borrows the caller's lock, or snapshots the
 * pixels when the source is the canvas's own surface.
 */
#include "platform/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/qt_text.h"
#include "platform/surface.h"

namespace vellum {

namespace {

// Alpha byte ORed into every colour the canvas draws itself, so drawn pixels come out opaque.
constexpr uint32_t kOpaque = 0xFF000000u;
// InvertLine XORs only these bits, so a pixel's alpha byte is never changed by inverting.
constexpr uint32_t kColorBits = 0x00FFFFFFu;

// Coordinates beyond this can only come from garbage; refusing them keeps
// every product of the stretch mapping well inside 64 bits.
constexpr int64_t kMaxCoordinate = int64_t{1} << 24;
// Lines whose ends lie within this range are walked as they are (at most a
// few hundred thousand steps); longer ones are cut to the surface first.
constexpr int64_t kDirectLineRange = int64_t{1} << 16;

// Size ToQFont uses when Font::pixel_height is 0.
constexpr int kDefaultPixelHeight = 13;
// Upper limit on the pixel size handed to Qt, so a huge pixel_height cannot ask for a giant font.
constexpr int kMaxPixelHeight = 1024;

// Rearranges the components from ColorRefRed/Green/Blue into an ARGB word with red in bits 16–23;
// red 0x12, green 0x34, blue 0x56 gives 0xFF123456.
uint32_t PixelOf(ColorRef c) {
    return kOpaque | (static_cast<uint32_t>(ColorRefRed(c)) << 16) |
           (static_cast<uint32_t>(ColorRefGreen(c)) << 8) | static_cast<uint32_t>(ColorRefBlue(c));
}

// Used only on the QPainter paths; a QColor built from three components is fully opaque.
QColor QColorOf(ColorRef c) {
    return QColor(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c));
}

// With every coordinate within ±2^24, products such as (x - dst.left) * src.width in the stretch
// stay below about 2^50.
bool Sane(int64_t v) {
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}
bool Sane(const Rect& r) {
    return Sane(r.left) && Sane(r.top) && Sane(r.right) && Sane(r.bottom);
}

// Remainder in [0, m) for any sign of a, given m > 0: FloorMod(-3, 8) computes -3 % 8 = -3 and
// returns 5.
int64_t FloorMod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// False both with no application object and with a plain QCoreApplication, which has no font
// database.
bool HaveGui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// pixel_height -20 becomes 20, 0 becomes 13 and 5000 becomes 1024; weight 0 or below becomes 400,
// and above 1000 is held at 1000.
QFont ToQFont(const Font& font) {
    QFont f;
    f.setFamilies({ProgramText(font.face)});
    int64_t px = std::llabs(static_cast<int64_t>(font.pixel_height));
    if (px == 0)
        px = kDefaultPixelHeight;
    f.setPixelSize(static_cast<int>(std::min<int64_t>(px, kMaxPixelHeight)));
    const int weight = font.weight <= 0 ? 400 : std::min(font.weight, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    if (!font.antialias)
        f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Right alignment wins over centring when both bits are set. For 0x8025 the result is AlignHCenter
// | TextSingleLine | AlignVCenter; the ellipsis bit is handled by Elide, not here.
int QtTextFlags(uint32_t flags) {
    int q = 0;
    if (flags & kTextRight)
        q |= Qt::AlignRight;
    else if (flags & kTextCenter)
        q |= Qt::AlignHCenter;
    else
        q |= Qt::AlignLeft;
    if (flags & kTextNoClip)
        q |= Qt::TextDontClip;
    if (flags & kTextSingleLine) {
        q |= Qt::TextSingleLine;
        if (flags & kTextBottom)
            q |= Qt::AlignBottom;
        else if (flags & kTextVCenter)
            q |= Qt::AlignVCenter;
        else
            q |= Qt::AlignTop;
    } else {
        // Vertical placement applies to single lines only; a block starts at the top.
        q |= Qt::AlignTop;
        if (flags & kTextWordBreak)
            q |= Qt::TextWordWrap;
    }
    return q;
}

// A single line cannot hold breaks, so each CR and LF becomes a space: "a\r\nb" lays out as "a  b"
// with two spaces.
QString LayoutText(const std::string& text, uint32_t flags) {
    QString s = ProgramText(text);
    if (flags & kTextSingleLine) {
        s.replace(u'\r', u' ');
        s.replace(u'\n', u' ');
    }
    return s;
}

// Cuts the end of each line that does not fit; word-broken blocks wrap instead.
QString Elide(const QString& s, uint32_t flags, const QFontMetrics& fm, int width) {
    // Word-broken text wraps rather than being cut, so the ellipsis applies only when it is asked
    // for and word breaking is off.
    if (!(flags & kTextEndEllipsis) || (flags & kTextWordBreak))
        return s;
    if (flags & kTextSingleLine)
        return fm.elidedText(s, Qt::ElideRight, width);
    // In a multi-line block, each line is cut to the rectangle's width on its own.
    QStringList lines = s.split(u'\n');
    for (QString& line : lines)
        line = fm.elidedText(line, Qt::ElideRight, width);
    return lines.join(u'\n');
}

// QRect's right and bottom are inclusive, hence the -1. Rect{0, 0, 10, 5} becomes columns 0..9 and
// rows 0..4, and FromQRect adds the 1 back.
QRect ToQRect(const Rect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

Rect FromQRect(const QRect& r) {
    return Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// ---------------------------------------------------------------------------
// Kernels: nothing but the loops.

void FillKernel(uint32_t* pixels, int pitch, const Rect& r, uint32_t value) {
    // Expects r already inside the surface and not empty; pitch counts pixels, not bytes.
    for (int y = r.top; y < r.bottom; ++y)
        std::fill_n(pixels + static_cast<std::ptrdiff_t>(y) * pitch + r.left, r.width(), value);
}

// Integer line walk from (x0, y0) towards (x1, y1); the end point is
// visited only when `include_end` is set.
template <typename Plot>
void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool include_end, Plot plot) {
    // Error-term line walk with dy kept negative, so one err serves both axes and each step moves
    // x, y or both. From (0,0) to (3,1), err starts at 2 and the visited points are (0,0), (1,0),
    // (2,1); (3,1) is reached but plotted only when include_end is set.
    const int64_t dx = std::llabs(x1 - x0);
    const int64_t dy = -std::llabs(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1;
    const int64_t sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (;;) {
        // The end test comes before plotting; this is what leaves out the end point and lets lines
        // joined end to start share no pixel.
        if (x0 == x1 && y0 == y1) {
            if (include_end)
                plot(x0, y0);
            return;
        }
        plot(x0, y0);
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Line ends after clipping; include_end is set when clipping moved the far end, since that point
// then lies inside the original line and must be drawn.
struct Segment {
    int64_t x0, y0, x1, y1;
    bool include_end;
};

// Cuts a far-reaching line to the box [lo, hi_x] x [lo, hi_y] (Liang-Barsky).
// Lines within the direct range are left alone so they rasterise exactly.
bool ClipSegment(int x0, int y0, int x1, int y1, int64_t lo, int64_t hi_x, int64_t hi_y,
                 Segment* out) {
    // Short lines pass through untouched and unclipped; the callers' per-pixel bounds test
    // discards points off the surface.
    const auto within = [](int64_t v) { return v >= -kDirectLineRange && v <= kDirectLineRange; };
    if (within(x0) && within(y0) && within(x1) && within(y1)) {
        *out = Segment{x0, y0, x1, y1, false};
        return true;
    }
    // A point on the line is start + t * (dx, dy) with t in [0, 1], and each of the four box edges
    // narrows [t0, t1]. A zero p means the line runs parallel to that edge, and a negative q then
    // means it lies wholly outside. The cut ends are rounded to whole pixels, and include_end is
    // set exactly when t1 < 1.
    const double fx0 = x0, fy0 = y0;
    const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {fx0 - lo, static_cast<double>(hi_x) - fx0, fy0 - lo,
                         static_cast<double>(hi_y) - fy0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    *out = Segment{std::llround(fx0 + t0 * dx), std::llround(fy0 + t0 * dy),
                   std::llround(fx0 + t1 * dx), std::llround(fy0 + t1 * dy), t1 < 1.0};
    return true;
}

// Rounded blend of each colour byte by source alpha. Source blue 255 at a = 128 over blue 0 gives
// (32640 + 127) / 255 = 128. An opaque destination keeps alpha 128 + (255 * 127 + 127) / 255 =
// 255, and out_a can never exceed 255.
uint32_t BlendPixel(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 255)
        return s;
    if (a == 0)
        return d;
    const uint32_t ia = 255 - a;
    const uint32_t b = ((s & 0xFF) * a + (d & 0xFF) * ia + 127) / 255;
    const uint32_t g = (((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * ia + 127) / 255;
    const uint32_t r = (((s >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * ia + 127) / 255;
    const uint32_t out_a = a + ((d >> 24) * ia + 127) / 255;
    return (out_a << 24) | (r << 16) | (g << 8) | b;
}

// Source and destination rows of a stretch, already cut to the destination.
struct StretchPlan {
    // Source and destination spans kept in 64 bits so their products in the column mapping cannot
    // overflow.
    int64_t sx0, sy0, sw, sh;           // source rectangle
    int64_t dx0, dy0, dw, dh;           // destination rectangle
    int x_begin, x_end, y_begin, y_end; // destination pixels to visit
};

// Column mapping without per-pixel division: q and r are the quotient and remainder of (x - dx0) *
// sw / dw, and each step adds sw / dw and sw % dw, carrying when r reaches dw. With sw = 3 and dw
// = 2 the columns are 0, 1, 3, matching 0/2, 3/2 and 6/2. x_begin is never left of dx0, so first
// is not negative. dw must be positive.
template <bool kBlend>
void StretchKernel(const uint32_t* src, int src_pitch, int src_w, int src_h, uint32_t* dst,
                   int dst_pitch, const StretchPlan& p) {
    // Column mapping sx = sx0 + ((x - dx0) * sw) / dw, stepped without a
    // division per pixel.
    const int64_t first = (p.x_begin - p.dx0) * p.sw;
    const int64_t q0 = first / p.dw, r0 = first % p.dw;
    const int64_t step_q = p.sw / p.dw, step_r = p.sw % p.dw;
    for (int y = p.y_begin; y < p.y_end; ++y) {
        // One division a row; rows are mapped against the whole destination rectangle, so clipping
        // the visible part does not shift the picture.
        const int64_t sy = p.sy0 + ((y - p.dy0) * p.sh) / p.dh;
        // Destination pixels whose source row or column falls outside the source surface are left
        // as they were.
        if (sy < 0 || sy >= src_h)
            continue;
        const uint32_t* srow = src + static_cast<std::ptrdiff_t>(sy) * src_pitch;
        uint32_t* drow = dst + static_cast<std::ptrdiff_t>(y) * dst_pitch;
        int64_t q = q0, r = r0;
        for (int x = p.x_begin; x < p.x_end; ++x) {
            const int64_t sx = p.sx0 + q;
            if (sx >= 0 && sx < src_w) {
                if constexpr (kBlend)
                    drow[x] = BlendPixel(drow[x], srow[sx]);
                else
                    drow[x] = srow[sx];
            }
            q += step_q;
            r += step_r;
            if (r >= p.dw) {
                r -= p.dw;
                ++q;
            }
        }
    }
}

// Copies each row in runs: the first run starts partway into the source row, later runs start at
// column 0. With src_w 4, area.left 10 and origin_x 3, FloorMod(7, 4) is 3, so there is a 1-pixel
// run and then 4-pixel runs. src_w and src_h must be positive.
void TileKernel(const uint32_t* src, int src_pitch, int src_w, int src_h, uint32_t* dst,
                int dst_pitch, const Rect& area, int64_t origin_x, int64_t origin_y) {
    const int64_t sx_begin = FloorMod(area.left - origin_x, src_w);
    for (int y = area.top; y < area.bottom; ++y) {
        const int64_t sy = FloorMod(y - origin_y, src_h);
        const uint32_t* srow = src + static_cast<std::ptrdiff_t>(sy) * src_pitch;
        uint32_t* drow = dst + static_cast<std::ptrdiff_t>(y) * dst_pitch;
        int x = area.left;
        int64_t sx = sx_begin;
        while (x < area.right) {
            const int n = static_cast<int>(std::min<int64_t>(src_w - sx, area.right - x));
            std::memcpy(drow + x, srow + sx, static_cast<std::size_t>(n) * sizeof(uint32_t));
            x += n;
            sx = 0;
        }
    }
}

// ---------------------------------------------------------------------------

// Read access to a source surface for the length of one operation. Drawing a
// surface onto itself reads from a snapshot, so no pixel is read after it
// was written.
class SourcePixels {
public:
    // Width, height and pitch are read before any locking. When source and target are the same
    // surface, the canvas already holds its pixels, so they are copied (pitch times height
    // pixels). A failed allocation leaves pixels_ null, and the operation reports failure.
    SourcePixels(Surface& source, const Surface* target)
        : source_(source), width_(source.width()), height_(source.height()),
          pitch_(source.pitch()) {
        if (&source == target) {
            if (const uint32_t* live = source.pixels()) {
                try {
                    snapshot_.assign(live, live + static_cast<std::size_t>(pitch_) * height_);
                    pixels_ = snapshot_.data();
                } catch (const std::bad_alloc&) {
                    pixels_ = nullptr;
                }
            }
        } else if (source.locked()) {
            // This lock belongs to the caller and is not released by the destructor.
            pixels_ = source.pixels(); // the caller's lock, kept as it is
        } else {
            // Only a lock taken here is released in the destructor.
            pixels_ = source.lock();
            owns_lock_ = pixels_ != nullptr;
        }
    }
    ~SourcePixels() {
        if (owns_lock_)
            source_.unlock();
    }
    SourcePixels(const SourcePixels&) = delete;
    SourcePixels& operator=(const SourcePixels&) = delete;

    explicit operator bool() const { return pixels_ != nullptr; }
    const uint32_t* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return pitch_; }

private:
    Surface& source_;
    int width_, height_, pitch_;
    const uint32_t* pixels_ = nullptr;
    std::vector<uint32_t> snapshot_;
    bool owns_lock_ = false;
};

} // namespace

// ---------------------------------------------------------------------------
// Text measuring

TextExtent MeasureText(const Font& font, const std::string& text) {
    // Without a GUI application this answers width and height 0.
    if (!HaveGui())
        return {};
    const QFontMetrics fm(ToQFont(font));
    return TextExtent{fm.horizontalAdvance(ProgramText(text)), fm.height()};
}

// Without a GUI application, or for a rectangle beyond ±2^24, this answers an empty Rect.
Rect MeasureTextBlock(const Font& font, const std::string& text, const Rect& rect, uint32_t flags) {
    if (!HaveGui() || !Sane(rect))
        return {};
    const QFontMetrics fm(ToQFont(font));
    return FromQRect(fm.boundingRect(ToQRect(rect), QtTextFlags(flags), LayoutText(text, flags)));
}

// ---------------------------------------------------------------------------
// Canvas

Canvas::Canvas(Surface& target) : surface_(&target) {
    // A surface the caller already locked is drawn through and left locked. If no pixels are
    // obtained, width, height and pitch stay 0, and every operation answers false through ok().
    if (target.locked()) {
        pixels_ = target.pixels();
    } else {
        pixels_ = target.lock();
        owns_lock_ = pixels_ != nullptr;
    }
    if (pixels_) {
        width_ = target.width();
        height_ = target.height();
        pitch_ = target.pitch();
    }
}

// Releases the lock only when the constructor took it.
Canvas::~Canvas() {
    if (owns_lock_)
        surface_->unlock();
}

// Needs no range check, since Intersect with the surface bounds the area before any pixel is
// touched.
bool Canvas::FillRect(const Rect& rect, ColorRef color) {
    if (!ok())
        return false;
    if (color == kNoColor)
        return true;
    const Rect r = Intersect(rect, Rect{0, 0, width_, height_});
    if (!r.empty())
        FillKernel(pixels_, pitch_, r, PixelOf(color));
    return true;
}

bool Canvas::FrameRect(const Rect& rect, ColorRef color, int thickness) {
    if (!ok() || !Sane(rect))
        return false;
    if (color == kNoColor || rect.empty())
        return true;
    // The bands are arranged never to overlap. For a 10×4 rectangle with thickness 3: the top band
    // takes 3 rows, inner_bottom is pushed down to inner_top, the bottom band takes the last row,
    // and the side bars have no height.
    const int t = std::clamp(thickness, 1, std::max(rect.width(), rect.height()));
    const int inner_top = std::min(rect.top + t, rect.bottom);
    const int inner_bottom = std::max(rect.bottom - t, inner_top);
    FillRect(Rect{rect.left, rect.top, rect.right, inner_top}, color);
    FillRect(Rect{rect.left, inner_bottom, rect.right, rect.bottom}, color);
    FillRect(Rect{rect.left, inner_top, std::min(rect.left + t, rect.right), inner_bottom}, color);
    FillRect(Rect{std::max(rect.right - t, rect.left), inner_top, rect.right, inner_bottom}, color);
    return true;
}

bool Canvas::DrawLine(int x0, int y0, int x1, int y1, ColorRef color, int width) {
    if (!ok())
        return false;
    if (color == kNoColor)
        return true;
    if (width <= 1) {
        Segment s;
        // The box reaches one pixel past each surface edge, so rounded clip points land just
        // outside and no edge pixel of the line is lost.
        if (!ClipSegment(x0, y0, x1, y1, -1, width_, height_, &s))
            return true;
        const uint32_t value = PixelOf(color);
        WalkLine(s.x0, s.y0, s.x1, s.y1, s.include_end, [&](int64_t x, int64_t y) {
            if (x >= 0 && x < width_ && y >= 0 && y < height_)
                pixels_[y * pitch_ + x] = value;
        });
        return true;
    }
    // Wider than the surface is as wide as it can get.
    const int w = std::min(width, 2 * (width_ + height_));
    Segment s;
    // The clip box is widened by the pen width, so the round caps of a cut line still reach the
    // surface.
    if (!ClipSegment(x0, y0, x1, y1, -w, width_ + w, height_ + w, &s))
        return true;
    // The QImage wraps the canvas pixels without copying; ARGB32 matches the 0xAARRGGBB words, and
    // its bytes per line are pitch * 4.
    QImage image(reinterpret_cast<uchar*>(pixels_), width_, height_,
                 static_cast<qsizetype>(pitch_) * 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Without antialiasing, wide lines come out in the exact colour with alpha 255.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColorOf(color), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPoint(static_cast<int>(s.x0), static_cast<int>(s.y0)),
                     QPoint(static_cast<int>(s.x1), static_cast<int>(s.y1)));
    return true;
}

// Clips and walks exactly as a one-pixel DrawLine does, so drawing the same line twice flips the
// same pixels back.
bool Canvas::InvertLine(int x0, int y0, int x1, int y1) {
    if (!ok())
        return false;
    Segment s;
    if (!ClipSegment(x0, y0, x1, y1, -1, width_, height_, &s))
        return true;
    WalkLine(s.x0, s.y0, s.x1, s.y1, s.include_end, [&](int64_t x, int64_t y) {
        if (x >= 0 && x < width_ && y >= 0 && y < height_)
            pixels_[y * pitch_ + x] ^= kColorBits;
    });
    return true;
}

// kNoColor as the text colour is replaced by colour value 0. The ellipsis width is held at 0 or
// more, and the answer is the height of the rectangle Qt reports as drawn.
int Canvas::DrawText(const std::string& text, const Rect& rect, uint32_t flags, const Font& font,
                     const TextStyle& style) {
    if (!ok() || !HaveGui() || !Sane(rect))
        return 0;
    const QFont qfont = ToQFont(font);
    const QFontMetrics fm(qfont);
    const QString s = Elide(LayoutText(text, flags), flags, fm, std::max(rect.width(), 0));

    QImage image(reinterpret_cast<uchar*>(pixels_), width_, height_,
                 static_cast<qsizetype>(pitch_) * 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, font.antialias);
    painter.setFont(qfont);
    painter.setPen(QColorOf(style.color == kNoColor ? 0 : style.color));
    if (style.background != kNoColor) {
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(QColorOf(style.background));
    }
    const QRect box = ToQRect(rect);
    if (!(flags & kTextNoClip))
        painter.setClipRect(box);
    QRect drawn;
    painter.drawText(box, QtTextFlags(flags), s, &drawn);
    return drawn.height();
}

// Source and destination are cut in turn. Source left -5 with x 10 moves the destination to 15,
// and a destination left of 0 moves the source start right by the same amount. A negative w or h
// copies nothing but still succeeds.
bool Canvas::Copy(Surface& source, const Rect& src, int x, int y) {
    if (!ok() || !Sane(src) || !Sane(x) || !Sane(y))
        return false;
    SourcePixels in(source, surface_);
    if (!in)
        return false;
    // Cut the source rectangle to the source, then the destination to the
    // canvas, moving the other side along each time.
    int64_t sl = src.left, st = src.top, sr = src.right, sb = src.bottom;
    int64_t dx = x, dy = y;
    if (sl < 0) {
        dx -= sl;
        sl = 0;
    }
    if (st < 0) {
        dy -= st;
        st = 0;
    }
    sr = std::min<int64_t>(sr, in.width());
    sb = std::min<int64_t>(sb, in.height());
    if (dx < 0) {
        sl -= dx;
        dx = 0;
    }
    if (dy < 0) {
        st -= dy;
        dy = 0;
    }
    const int64_t w = std::min<int64_t>(sr - sl, width_ - dx);
    const int64_t h = std::min<int64_t>(sb - st, height_ - dy);
    // Rows are copied top to bottom; when source and target are the same surface, they are read
    // from the snapshot, so overlap cannot smear.
    for (int64_t row = 0; row < h && w > 0; ++row)
        std::memcpy(pixels_ + (dy + row) * pitch_ + dx, in.pixels() + (st + row) * in.pitch() + sl,
                    static_cast<std::size_t>(w) * sizeof(uint32_t));
    return true;
}

// Empty rectangles succeed without touching the source; a Blend mode picks the BlendPixel kernel,
// Copy the plain one.
bool Canvas::StretchImpl(Surface& source, const Rect& src, const Rect& dst, Blit mode) {
    if (!ok() || !Sane(src) || !Sane(dst))
        return false;
    if (src.empty() || dst.empty())
        return true;
    SourcePixels in(source, surface_);
    if (!in)
        return false;
    StretchPlan p;
    p.sx0 = src.left;
    p.sy0 = src.top;
    p.sw = static_cast<int64_t>(src.right) - src.left;
    p.sh = static_cast<int64_t>(src.bottom) - src.top;
    p.dx0 = dst.left;
    p.dy0 = dst.top;
    p.dw = static_cast<int64_t>(dst.right) - dst.left;
    p.dh = static_cast<int64_t>(dst.bottom) - dst.top;
    const Rect visible = Intersect(dst, Rect{0, 0, width_, height_});
    if (visible.empty())
        return true;
    p.x_begin = visible.left;
    p.x_end = visible.right;
    p.y_begin = visible.top;
    p.y_end = visible.bottom;
    if (mode == Blit::Blend)
        StretchKernel<true>(in.pixels(), in.pitch(), in.width(), in.height(), pixels_, pitch_, p);
    else
        StretchKernel<false>(in.pixels(), in.pitch(), in.width(), in.height(), pixels_, pitch_, p);
    return true;
}

// Copies four bytes per pixel, alpha included.
bool Canvas::Stretch(Surface& source, const Rect& src, const Rect& dst) {
    return StretchImpl(source, src, dst, Blit::Copy);
}

// Blends by source alpha through BlendPixel.
bool Canvas::DrawPicture(Surface& source, const Rect& src, const Rect& dst) {
    return StretchImpl(source, src, dst, Blit::Blend);
}

// The area is cut to the surface before the source is locked, so an off-surface area returns
// without reading the source.
bool Canvas::Tile(Surface& source, const Rect& area, int origin_x, int origin_y) {
    if (!ok())
        return false;
    const Rect visible = Intersect(area, Rect{0, 0, width_, height_});
    if (visible.empty())
        return true;
    SourcePixels in(source, surface_);
    if (!in)
        return false;
    TileKernel(in.pixels(), in.pitch(), in.width(), in.height(), pixels_, pitch_, visible, origin_x,
               origin_y);
    return true;
}

} // namespace vellum
