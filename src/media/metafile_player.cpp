// Playback of Windows and enhanced metafile records onto a Canvas.
//
// Coordinates go logical -> (world transform, enhanced only) -> page ->
// (mapping mode: window and viewport) -> device -> canvas. For a Windows
// metafile the window maps straight onto the target rectangle, as playing
// an anisotropic metafile picture does; for an enhanced metafile device
// units are pixels of its reference device and the picture frame, turned
// into those pixels, maps onto the target.
//
// Every size and count comes from the file, so each is checked against the
// record it sits in, and the drawing work of one playback is held to a
// budget so that a hostile file cannot keep it busy for long.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "media/bitmap_loader.h"
#include "media/metafile.h"
#include "platform/canvas.h"
#include "platform/surface.h"

namespace vellum {

namespace {

// Pixel work (rows scanned, pixels filled, line lengths) one playback may do.
constexpr int64_t kWorkBudget = int64_t{1} << 28;
// Save stops storing states past this depth, so a run of SaveDC records cannot grow the stack
// without end; later restores then find fewer levels.
constexpr size_t kMaxSavedStates = 256;
// SetObjectCount caps the header's object count here. Indices past the table are ignored by every
// object operation.
constexpr size_t kMaxObjects = 65536;
// Coordinates are held here before they become integers.
constexpr double kCoordinateLimit = 1 << 24;

// Little-endian readers; the record accessors below only call them on bytes inside the record.
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int16_t GetI16(const uint8_t* p) {
    return static_cast<int16_t>(Get16(p));
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(Get32(p));
}
// The bits are copied into a float rather than cast. A NaN or an infinity reads as 0, so the world
// matrix built from these values holds only finite numbers.
float GetF32(const uint8_t* p) {
    const uint32_t bits = Get32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? f : 0.0f;
}

struct PointD {
    double x = 0, y = 0;
};

// ---------------------------------------------------------------------------
// Rasterising

uint32_t PixelOf(ColorRef c) {
    // An opaque canvas pixel: alpha at full, red in bits 16 to 23, green in 8 to 15, blue in 0 to
    // 7.
    return 0xFF000000u | (static_cast<uint32_t>(ColorRefRed(c)) << 16) |
           (static_cast<uint32_t>(ColorRefGreen(c)) << 8) | static_cast<uint32_t>(ColorRefBlue(c));
}

// Rounds, then clamps to plus or minus 2^24, so even an enormous coordinate converts to an int
// well inside range.
int ToInt(double v) {
    return static_cast<int>(std::clamp(std::round(v), -kCoordinateLimit, kCoordinateLimit));
}

// Fills polygons (each a run of points, closed implicitly) at pixel centres,
// by the alternate (even-odd) or winding rule.
void FillPolygons(Canvas& canvas, const std::vector<PointD>& points,
                  const std::vector<size_t>& counts, ColorRef color, bool winding,
                  int64_t& budget) {
    // Each edge is stored top to bottom (y0 < y1). dir is +1 when the polygon ran downward there
    // and -1 when upward; only the winding rule uses it.
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    double ymin = 1e300, ymax = -1e300;
    size_t at = 0;
    // Points are taken count by count. The modulo closes each ring from its last point back to its
    // first. Horizontal edges are dropped, since a row's centre line never crosses them.
    for (size_t count : counts) {
        for (size_t i = 0; i < count; ++i) {
            const PointD& a = points[at + i];
            const PointD& b = points[at + (i + 1) % count];
            if (a.y == b.y)
                continue;
            edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
            ymin = std::min(ymin, std::min(a.y, b.y));
            ymax = std::max(ymax, std::max(a.y, b.y));
        }
        at += count;
    }
    if (edges.empty())
        return;
    // The rows are clipped to the canvas. ymin is bounded at -1 and ymax at 1e9 before the floor
    // and ceil, so converting them to int cannot overflow.
    const int top = std::max(0, static_cast<int>(std::floor(std::max(ymin, -1.0))));
    const int bottom = std::min(canvas.height(), static_cast<int>(std::ceil(std::min(ymax, 1e9))));
    const uint32_t pixel = PixelOf(color);
    std::vector<std::pair<double, int>> crossings;
    // Each row costs one unit per edge, plus the pixels it fills. The fill stops part-way when the
    // shared budget runs out.
    for (int y = top; y < bottom && budget > 0; ++y) {
        budget -= static_cast<int64_t>(edges.size());
        const double yc = y + 0.5;
        crossings.clear();
        // The half-open test (yc from y0 up to but not including y1) counts a vertex shared by two
        // edges exactly once per row.
        for (const Edge& e : edges)
            if (yc >= e.y0 && yc < e.y1)
                crossings.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
        std::sort(crossings.begin(), crossings.end());
        uint32_t* row = canvas.pixels() + static_cast<ptrdiff_t>(y) * canvas.pitch();
        int inside = 0;
        // Each span between neighbouring crossings is filled when the count after the left
        // crossing says inside. Example: two nested squares drawn the same way round give counts 1
        // then 2. Winding fills both spans, while even-odd leaves the inner one as a hole.
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            inside += winding ? crossings[i].second : 1;
            const bool filled = winding ? inside != 0 : (inside % 2) != 0;
            if (!filled)
                continue;
            // A pixel is filled when its centre x + 0.5 lies in [from, to). Example: from 2.3 and
            // to 5.5 give x0 = 2 and x1 = 5, so pixels 2 to 4 are filled.
            const double from = std::max(crossings[i].first, -1.0);
            const double to = std::min(crossings[i + 1].first, double(canvas.width()) + 1);
            const int x0 = std::max(0, static_cast<int>(std::ceil(from - 0.5)));
            const int x1 = std::min(canvas.width(), static_cast<int>(std::ceil(to - 0.5)));
            if (x1 > x0) {
                std::fill(row + x0, row + x1, pixel);
                budget -= x1 - x0;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing state

struct Pen {
    // With none set, StrokeDevice draws nothing.
    bool none = false;
    ColorRef color = 0;
    double width = 0; // logical units; 0 is one pixel
};

struct Brush {
    // With none set, Polygons skips the fill and only strokes.
    bool none = false;
    ColorRef color = 0xFFFFFF;
};

struct FontSpec {
    double height = 0; // logical units; 0 takes the canvas default
    int weight = 400;
    bool italic = false;
    bool underline = false;
    std::string face = "MS Sans Serif";
};

struct Object {
    // type says which of pen, brush or font holds meaning. Empty marks a free slot for AddObject.
    // Other takes up a slot, but Select ignores it.
    enum class Type { Empty, Pen, Brush, Font, Other } type = Type::Empty;
    Pen pen;
    Brush brush;
    FontSpec font;
};

// Everything SaveDC and RestoreDC copy as a whole, the current position included.
struct DcState {
    Pen pen;
    Brush brush;
    FontSpec font;
    ColorRef text_color = 0;
    ColorRef background = 0xFFFFFF;
    bool opaque_background = true;
    // Text reads bits 6 (horizontal alignment) and 8 (bottom) of this value.
    uint32_t text_align = 0;
    bool winding = false;
    // Map reads this only for enhanced metafiles; Windows metafiles are always mapped as
    // anisotropic.
    int map_mode = 1; // MM_TEXT
    PointD window_org, window_ext{1, 1}, viewport_org, viewport_ext{1, 1};
    // Map applies these as x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy.
    double world[6] = {1, 0, 0, 1, 0, 0}; // eM11 eM12 eM21 eM22 eDx eDy
    PointD position;
};

// Stops at the first zero byte or after n bytes. Each byte from 0x80 up becomes two UTF-8 bytes;
// for example, 0xE9 becomes 0xC3 0xA9.
std::string Latin1ToUtf8(const uint8_t* p, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && p[i]; ++i) {
        if (p[i] < 0x80) {
            out += static_cast<char>(p[i]);
        } else {
            out += static_cast<char>(0xC0 | (p[i] >> 6));
            out += static_cast<char>(0x80 | (p[i] & 0x3F));
        }
    }
    return out;
}

// Reads at most `chars` little-endian 16-bit units and stops at a zero unit.
std::string Utf16ToUtf8(const uint8_t* p, size_t chars) {
    std::string out;
    for (size_t i = 0; i < chars; ++i) {
        uint32_t c = Get16(p + 2 * i);
        if (c == 0)
            break;
        // A high surrogate followed by a low one makes one code point. Example: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < chars) {
            const uint32_t low = Get16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A surrogate left unpaired becomes U+FFFD, so the output is always valid UTF-8.
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// The player shared by both kinds

class Player {
public:
    // One Player serves one playback. `enhanced` turns on the world transform and the mapping mode
    // in Map; the budget is spent across the whole playback.
    Player(Canvas& canvas, bool enhanced) : canvas_(canvas), enhanced_(enhanced) {}

    // Device units to canvas pixels: x' = x * sx + tx.
    void SetDeviceToCanvas(double sx, double tx, double sy, double ty) {
        sx_ = sx, tx_ = tx, sy_ = sy, ty_ = ty;
    }
    // Pixels per millimetre of the reference device, for the fixed-unit mapping modes; for
    // example, 1920 / 508 is about 3.78. A device width in millimetres of 0 or less falls back to
    // 1.
    void SetReference(const MetafileHeader& h) {
        px_per_mm_x_ = h.device_width_mm > 0 ? double(h.device_width_px) / h.device_width_mm : 1;
        px_per_mm_y_ = h.device_height_mm > 0 ? double(h.device_height_px) / h.device_height_mm : 1;
    }
    DcState& dc() { return dc_; }
    bool out_of_work() const { return budget_ <= 0; }

    // Empties every slot; a metafile's objects never outlive its playback.
    void SetObjectCount(size_t n) { objects_.assign(std::min(n, kMaxObjects), Object{}); }
    // Windows metafiles put a new object in the lowest free slot.
    void AddObject(const Object& object) {
        // Scans from slot 0. When every slot is taken, the new object is dropped.
        for (Object& slot : objects_)
            if (slot.type == Object::Type::Empty) {
                slot = object;
                return;
            }
    }
    // Enhanced records name their slot; an index past the table is ignored.
    void PutObject(uint32_t index, const Object& object) {
        if (index < objects_.size())
            objects_[index] = object;
    }
    // Selecting an empty slot, an Other slot or an index out of range leaves the drawing state as
    // it was.
    void Select(uint32_t index) {
        if (index >= objects_.size())
            return;
        const Object& o = objects_[index];
        if (o.type == Object::Type::Pen)
            dc_.pen = o.pen;
        else if (o.type == Object::Type::Brush)
            dc_.brush = o.brush;
        else if (o.type == Object::Type::Font)
            dc_.font = o.font;
    }
    void SelectStock(uint32_t stock);
    // Frees the slot for the next AddObject. A pen, brush or font already selected stays in the
    // drawing state, because Select copied it.
    void Delete(uint32_t index) {
        if (index < objects_.size())
            objects_[index] = Object{};
    }
    void Save() {
        if (saved_.size() < kMaxSavedStates)
            saved_.push_back(dc_);
    }
    // Example with three saved states: -1 restores saved_[2] and keeps two states; 2 restores
    // saved_[1] and keeps one. Zero, or a level out of range, changes nothing.
    void Restore(int32_t which) {
        // Negative counts back from the newest; positive names a level.
        size_t keep;
        if (which < 0) {
            // Negating in 64 bits keeps the most negative int32 from overflowing.
            const size_t back = static_cast<size_t>(-static_cast<int64_t>(which));
            if (back > saved_.size())
                return;
            keep = saved_.size() - back;
        } else {
            if (which == 0 || static_cast<size_t>(which) > saved_.size())
                return;
            keep = static_cast<size_t>(which) - 1;
        }
        dc_ = saved_[keep];
        saved_.resize(keep);
    }

    PointD Map(double x, double y) const;
    // The mapped length of v logical units along x (or y). Only the size counts, never the
    // direction.
    double MapLengthX(double v) const { return std::fabs(v * Scale().x); }
    double MapLengthY(double v) const { return std::fabs(v * Scale().y); }

    void Polyline(const std::vector<PointD>& logical, bool closed);
    void Polygons(const std::vector<PointD>& logical, const std::vector<size_t>& counts);
    void Rectangle(double l, double t, double r, double b);
    void Ellipse(double l, double t, double r, double b);
    void RoundRect(double l, double t, double r, double b, double w, double h);
    void LineTo(double x, double y);
    void Text(double x, double y, const std::string& text);
    void StretchBits(Surface& bits, double x, double y, double w, double h, int sx, int sy, int sw,
                     int sh);

private:
    // Maps the origin and the two unit vectors and measures their lengths, so a rotated or sheared
    // world transform still gives a positive scale.
    PointD Scale() const {
        const PointD o = Map(0, 0), ux = Map(1, 0), uy = Map(0, 1);
        return {std::hypot(ux.x - o.x, ux.y - o.y), std::hypot(uy.x - o.x, uy.y - o.y)};
    }
    void StrokeDevice(const std::vector<PointD>& device, bool closed);
    std::vector<PointD> EllipsePoints(double l, double t, double r, double b) const;

    Canvas& canvas_;
    bool enhanced_;
    double sx_ = 1, tx_ = 0, sy_ = 1, ty_ = 0;
    double px_per_mm_x_ = 1, px_per_mm_y_ = 1;
    DcState dc_;
    std::vector<DcState> saved_;
    std::vector<Object> objects_;
    int64_t budget_ = kWorkBudget;
    std::vector<PointD> scratch_;
};

// Numbers 0 to 4 select solid brushes from white to black, 5 an empty brush, 6 a white pen, 7 a
// black pen and 8 an empty pen. Any other number resets the font to its default.
void Player::SelectStock(uint32_t stock) {
    switch (stock) {
    case 0:
        dc_.brush = {false, 0xFFFFFF};
        break;
    case 1:
        dc_.brush = {false, 0xC0C0C0};
        break;
    case 2:
        dc_.brush = {false, 0x808080};
        break;
    case 3:
        dc_.brush = {false, 0x404040};
        break;
    case 4:
        dc_.brush = {false, 0};
        break;
    case 5:
        dc_.brush = {true, 0};
        break;
    case 6:
        dc_.pen = {false, 0xFFFFFF, 0};
        break;
    case 7:
        dc_.pen = {false, 0, 0};
        break;
    case 8:
        dc_.pen = {true, 0, 0};
        break;
    default:
        dc_.font = FontSpec{};
        break;
    }
}

// The order is the world transform (enhanced only), then the mapping mode into device units, then
// device units to canvas pixels, then a clamp.
PointD Player::Map(double x, double y) const {
    if (enhanced_) {
        const double* w = dc_.world;
        const double wx = x * w[0] + y * w[2] + w[4];
        const double wy = x * w[1] + y * w[3] + w[5];
        x = wx, y = wy;
    }
    double dx = x, dy = y;
    // Windows playback always uses the anisotropic mapping, with the window and viewport set up in
    // Metafile::Play.
    const int mode = enhanced_ ? dc_.map_mode : 8;
    if (mode == 7 || mode == 8) { // isotropic and anisotropic
        // A zero window extent counts as 1 to avoid dividing by zero. Example: window origin 0,
        // extent 1000, viewport extent 200; x = 500 maps to 100.
        const double ex = dc_.window_ext.x != 0 ? dc_.window_ext.x : 1;
        const double ey = dc_.window_ext.y != 0 ? dc_.window_ext.y : 1;
        dx = (x - dc_.window_org.x) * dc_.viewport_ext.x / ex + dc_.viewport_org.x;
        dy = (y - dc_.window_org.y) * dc_.viewport_ext.y / ey + dc_.viewport_org.y;
    } else if (mode >= 2 && mode <= 6) { // fixed units, y up
        // The millimetres per unit for modes 2 to 6, in order. y is negated because these modes
        // count y upward. Example: mode 2 with x = 100 gives 10 mm, about 37.8 device pixels on
        // the reference device.
        static constexpr double kMmPerUnit[] = {0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
        const double mm = kMmPerUnit[mode - 2];
        dx = (x - dc_.window_org.x) * mm * px_per_mm_x_ + dc_.viewport_org.x;
        dy = -(y - dc_.window_org.y) * mm * px_per_mm_y_ + dc_.viewport_org.y;
    } else { // MM_TEXT
        dx = x - dc_.window_org.x + dc_.viewport_org.x;
        dy = y - dc_.window_org.y + dc_.viewport_org.y;
    }
    PointD p{dx * sx_ + tx_, dy * sy_ + ty_};
    // A non-finite result becomes 0 before the clamp, so later ToInt calls always see bounded
    // values.
    p.x = std::clamp(std::isfinite(p.x) ? p.x : 0.0, -kCoordinateLimit, kCoordinateLimit);
    p.y = std::clamp(std::isfinite(p.y) ? p.y : 0.0, -kCoordinateLimit, kCoordinateLimit);
    return p;
}

void Player::StrokeDevice(const std::vector<PointD>& device, bool closed) {
    if (dc_.pen.none || device.size() < 2)
        return;
    // The pen's logical width is mapped along x. A width of 0 still draws one pixel, and no line
    // is drawn wider than 1000.
    const int width = std::clamp(ToInt(MapLengthX(dc_.pen.width)), 1, 1000);
    // An open line of k points has k - 1 segments; closing it adds the segment from the last point
    // back to the first.
    const size_t n = closed ? device.size() : device.size() - 1;
    for (size_t i = 0; i < n && budget_ > 0; ++i) {
        const PointD& a = device[i];
        const PointD& b = device[(i + 1) % device.size()];
        // Each segment costs its length (capped at 1e7) times its width, plus 1, so even
        // zero-length segments use up the budget.
        budget_ -=
            static_cast<int64_t>(std::min(std::hypot(b.x - a.x, b.y - a.y), 1e7)) * width + 1;
        canvas_.DrawLine(ToInt(a.x), ToInt(a.y), ToInt(b.x), ToInt(b.y), dc_.pen.color, width);
    }
}

void Player::Polyline(const std::vector<PointD>& logical, bool closed) {
    // scratch_ is reused between calls, so a polyline does not allocate anew each time.
    scratch_.clear();
    for (const PointD& p : logical)
        scratch_.push_back(Map(p.x, p.y));
    StrokeDevice(scratch_, closed);
}

// The counts must not add up to more than the points given; every caller builds them that way.
// Filling comes before outlining, so the outline is drawn on top of the fill.
void Player::Polygons(const std::vector<PointD>& logical, const std::vector<size_t>& counts) {
    std::vector<PointD> device;
    device.reserve(logical.size());
    for (const PointD& p : logical)
        device.push_back(Map(p.x, p.y));
    if (!dc_.brush.none)
        FillPolygons(canvas_, device, counts, dc_.brush.color, dc_.winding, budget_);
    size_t at = 0;
    std::vector<PointD> ring;
    for (size_t count : counts) {
        ring.assign(device.begin() + static_cast<ptrdiff_t>(at),
                    device.begin() + static_cast<ptrdiff_t>(at + count));
        StrokeDevice(ring, true);
        at += count;
    }
}

void Player::Rectangle(double l, double t, double r, double b) {
    // The four corners form one ring, which is both filled and outlined.
    Polygons({{l, t}, {r, t}, {r, b}, {l, b}}, {4});
}

// The number of vertices follows the mapped radii. Example: radii mapping to 50 and 30 pixels give
// 80 points, and the count is kept between 12 and 360. The points stay logical, because Polygons
// maps them.
std::vector<PointD> Player::EllipsePoints(double l, double t, double r, double b) const {
    const PointD c{(l + r) / 2, (t + b) / 2};
    const double rx = (r - l) / 2, ry = (b - t) / 2;
    const double around = MapLengthX(rx) + MapLengthY(ry);
    const int n = std::clamp(static_cast<int>(around), 12, 360);
    std::vector<PointD> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        points.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return points;
}

void Player::Ellipse(double l, double t, double r, double b) {
    const std::vector<PointD> points = EllipsePoints(l, t, r, b);
    Polygons(points, {points.size()});
}

// The rectangle is first put in order. Each corner radius is half the given size, capped at half
// the rectangle.
void Player::RoundRect(double l, double t, double r, double b, double w, double h) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    const double rx = std::min(std::fabs(w) / 2, (r - l) / 2);
    const double ry = std::min(std::fabs(h) / 2, (b - t) / 2);
    std::vector<PointD> points;
    const PointD centres[4] = {
        {r - rx, t + ry}, {r - rx, b - ry}, {l + rx, b - ry}, {l + rx, t + ry}};
    // There are four quarter arcs of 9 points each, 36 points in all: top right, bottom right,
    // bottom left, then top left. Corner c starts at (c - 1) * 90 degrees, so in y-down
    // coordinates the outline runs clockwise.
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= 8; ++i) {
            const double a = M_PI / 2 * (corner - 1) + M_PI / 2 * i / 8;
            points.push_back(
                {centres[corner].x + rx * std::cos(a), centres[corner].y + ry * std::sin(a)});
        }
    }
    Polygons(points, {points.size()});
}

// The current position moves even when the pen is empty and nothing is drawn.
void Player::LineTo(double x, double y) {
    const PointD from = dc_.position;
    Polyline({from, {x, y}}, false);
    dc_.position = {x, y};
}

void Player::Text(double x, double y, const std::string& text) {
    if (text.empty())
        return;
    const PointD at = Map(x, y);
    Font font;
    font.face = dc_.font.face;
    // A logical height of 0 passes 0 and leaves the size to the canvas. Any other height is mapped
    // along y and kept between 1 and 2000 pixels.
    font.pixel_height =
        dc_.font.height == 0 ? 0 : std::clamp(ToInt(MapLengthY(dc_.font.height)), 1, 2000);
    font.weight = dc_.font.weight;
    font.italic = dc_.font.italic;
    font.underline = dc_.font.underline;
    TextStyle style;
    style.color = dc_.text_color;
    style.background = dc_.opaque_background ? dc_.background : kNoColor;
    // A rectangle 2^20 pixels wide, opening away from the anchor, keeps single-line text from
    // wrapping or clipping whatever its length.
    const int span = 1 << 20;
    const int px = ToInt(at.x), py = ToInt(at.y);
    Rect rect{px, py, px + span, py + span};
    uint32_t flags = kTextSingleLine | kTextNoClip;
    // A value of 6 centres the text on the anchor, 2 ends it at the anchor, and anything else
    // starts it there.
    const uint32_t horizontal = dc_.text_align & 6;
    if (horizontal == 6)
        rect.left = px - span, flags |= kTextCenter;
    else if (horizontal == 2)
        rect.left = px - span, rect.right = px, flags |= kTextRight;
    if (dc_.text_align & 8) // bottom, and the baseline near enough
        rect.top = py - span, rect.bottom = py, flags |= kTextBottom;
    // Text costs its byte length times 8 times its pixel height (13 when the canvas picks the
    // height).
    budget_ -= static_cast<int64_t>(text.size()) * (font.pixel_height ? font.pixel_height : 13) * 8;
    canvas_.DrawText(text, rect, flags, font, style);
}

void Player::StretchBits(Surface& bits, double x, double y, double w, double h, int sx, int sy,
                         int sw, int sh) {
    // The two mapped corners are put in order, so a flipped destination still becomes a positive
    // rectangle. Only the part on the canvas is charged to the budget, but Stretch receives the
    // whole rectangle.
    const PointD a = Map(x, y), b = Map(x + w, y + h);
    Rect dst{ToInt(std::min(a.x, b.x)), ToInt(std::min(a.y, b.y)), ToInt(std::max(a.x, b.x)),
             ToInt(std::max(a.y, b.y))};
    const Rect visible = Intersect(dst, Rect{0, 0, canvas_.width(), canvas_.height()});
    if (visible.empty() || sw <= 0 || sh <= 0)
        return;
    budget_ -= int64_t{visible.width()} * visible.height();
    if (budget_ <= 0)
        return;
    canvas_.Stretch(bits, Rect{sx, sy, sx + sw, sy + sh}, dst);
}

// A pen whose style has 5 in its low four bits draws nothing. The colour keeps its low 24 bits,
// and the width stays in logical units.
Object MakePen(uint32_t style, double width, ColorRef color) {
    Object o;
    o.type = Object::Type::Pen;
    o.pen = {(style & 0x0F) == 5, color & 0xFFFFFF, width};
    return o;
}

// Style 1 is the empty brush; every other style fills with the colour.
Object MakeBrush(uint32_t style, ColorRef color) {
    Object o;
    o.type = Object::Type::Brush;
    o.brush = {style == 1, color & 0xFFFFFF}; // BS_NULL; hatches and patterns fill plainly
    return o;
}

// ---------------------------------------------------------------------------
// Record tables
//
// Each kind of metafile has one table of the records the player follows:
// number, name and how to play it, in number order. A record whose number is
// not in its kind's table is passed over (mapping modes, viewports, clipping,
// palettes: not ours to follow).

// What playing a record leaves to do.
enum class Outcome {
    kNext,    // go on with the next record
    kEnd,     // the end of the file: playing is over and went well
    kDamaged, // the record contradicts itself: stop, failed
};

// A record type is followed by `apply` when its record cannot be damaged
// (fields past its end read as 0), else by `play`, which tells.
template <class Record> struct RecordType {
    // Both tables rely on number: FindRecordType's binary search needs it in increasing order.
    // name is not read here.
    uint32_t number;
    const char* name;
    void (*apply)(const Record& record) = nullptr;
    Outcome (*play)(const Record& record) = nullptr;
};

// What a record of a type in the table leaves to do.
template <class Record> Outcome Follow(const RecordType<Record>& type, const Record& record) {
    if (type.play)
        return type.play(record);
    type.apply(record);
    return Outcome::kNext;
}

// In number order, each with one way to follow it.
template <class Record, size_t N> constexpr bool WellFormed(const RecordType<Record> (&table)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (i > 0 && table[i - 1].number >= table[i].number)
            return false;
        if (!table[i].apply == !table[i].play)
            return false;
    }
    return true;
}

template <class Record, size_t N>
const RecordType<Record>* FindRecordType(const RecordType<Record> (&table)[N], uint32_t number) {
    const RecordType<Record>* end = table + N;
    // A binary search for the first entry not below number; the entry counts only when its number
    // matches exactly, otherwise the answer is null.
    const RecordType<Record>* found =
        std::lower_bound(table, end, number, [](const RecordType<Record>& type, uint32_t n) {
            return type.number < n;
        });
    return found != end && found->number == number ? found : nullptr;
}

// ---------------------------------------------------------------------------
// Windows metafile records

// A Windows metafile record: its function number and its parameters, 16-bit
// words (a parameter past the record's end reads as 0).
struct WmfRecord {
    Player& player;
    DcState& dc;
    uint16_t function;
    const uint8_t* p;
    size_t n; // bytes of parameters

    // Word k starts at byte 2k and is read only when the whole word lies inside the parameters.
    // Callers that need counts cast back to uint16; for example, 0xFFFF reads as -1 and becomes
    // 65535.
    double i16(size_t k) const { return k * 2 + 2 <= n ? double(GetI16(p + k * 2)) : 0.0; }
    // A 32-bit value spanning words k and k + 1, such as a colour.
    uint32_t u32(size_t k) const { return k * 2 + 4 <= n ? Get32(p + k * 2) : 0u; }
    // A point from words k (y) and k + 1 (x): these records keep y first.
    PointD point(size_t k) const { return {i16(k + 1), i16(k)}; }
};

// The record of the last function ends the file; its size is not looked at.
constexpr uint16_t kWmfEndOfFile = 0x0000;

void WmfCreateFont(const WmfRecord& r) {
    Object o;
    o.type = Object::Type::Font;
    // The height word is taken as its absolute value; weight at word 4 is kept between 0 and 1000.
    // Italic and underline are bytes 10 and 11, and the face is at most 32 bytes from byte 18.
    o.font.height = std::fabs(r.i16(0));
    o.font.weight = static_cast<int>(std::clamp(r.i16(4), 0.0, 1000.0));
    o.font.italic = r.n > 10 && r.p[10];
    o.font.underline = r.n > 11 && r.p[11];
    if (r.n > 18) {
        const std::string face = Latin1ToUtf8(r.p + 18, std::min<size_t>(32, r.n - 18));
        if (!face.empty())
            o.font.face = face;
    }
    r.player.AddObject(o);
}

// Palettes, patterns and regions: they take their object slot, and a pattern
// brush fills plainly.
void WmfCreatePlaceholder(const WmfRecord& r) {
    Object o;
    // The two pattern-brush functions make a solid black brush; the others take a slot that Select
    // ignores.
    o.type =
        r.function == 0x0142 || r.function == 0x01F9 ? Object::Type::Brush : Object::Type::Other;
    o.brush = {false, 0};
    r.player.AddObject(o);
}

// Polygon and Polyline: count, points.
Outcome WmfPoly(const WmfRecord& r) {
    const size_t count = static_cast<uint16_t>(r.i16(0));
    // The count word plus 4 bytes per point must fit in the parameters. A count of at most 65535
    // keeps the sum from overflowing.
    if (2 + count * 4 > r.n)
        return Outcome::kDamaged;
    std::vector<PointD> points(count);
    for (size_t k = 0; k < count; ++k)
        points[k] = {r.i16(1 + 2 * k), r.i16(2 + 2 * k)};
    if (r.function == 0x0324)
        r.player.Polygons(points, {count});
    else
        r.player.Polyline(points, false);
    return Outcome::kNext;
}

// PolyPolygon: polygons, their counts, points.
Outcome WmfPolyPolygon(const WmfRecord& r) {
    const size_t polys = static_cast<uint16_t>(r.i16(0));
    // The counts are checked first, then the points they add up to. The total is at most 65535
    // times 65535, which fits in size_t.
    if (2 + polys * 2 > r.n)
        return Outcome::kDamaged;
    std::vector<size_t> counts(polys);
    size_t total = 0;
    for (size_t k = 0; k < polys; ++k)
        total += counts[k] = static_cast<uint16_t>(r.i16(1 + k));
    if (2 + polys * 2 + total * 4 > r.n)
        return Outcome::kDamaged;
    std::vector<PointD> points(total);
    for (size_t k = 0; k < total; ++k)
        points[k] = {r.i16(1 + polys + 2 * k), r.i16(2 + polys + 2 * k)};
    r.player.Polygons(points, counts);
    return Outcome::kNext;
}

// TextOut: count, string (even length), y, x.
Outcome WmfTextOut(const WmfRecord& r) {
    const size_t count = static_cast<uint16_t>(r.i16(0));
    // The string is padded to an even length, and y and x follow it. Example: count 5 gives padded
    // 6, y at word 4 and x at word 5, so 12 bytes are needed.
    const size_t padded = (count + 1) & ~size_t{1};
    if (2 + padded + 4 > r.n)
        return Outcome::kDamaged;
    const size_t after = 1 + padded / 2;
    r.player.Text(r.i16(after + 1), r.i16(after), Latin1ToUtf8(r.p + 2, count));
    return Outcome::kNext;
}

// ExtTextOut: y, x, count, options, [rectangle], string.
Outcome WmfExtTextOut(const WmfRecord& r) {
    const size_t count = static_cast<uint16_t>(r.i16(2));
    const uint16_t options = static_cast<uint16_t>(r.i16(3));
    // The text starts after y, x, count and options (8 bytes). Either option bit in 0x0006 adds an
    // 8-byte rectangle first.
    const size_t text_at = 8 + ((options & 0x0006) ? 8 : 0);
    if (text_at + count > r.n)
        return Outcome::kDamaged;
    r.player.Text(r.i16(1), r.i16(0), Latin1ToUtf8(r.p + text_at, count));
    return Outcome::kNext;
}

// StretchDIB and DIBStretchBlt: the rop (and usage), the source and
// destination rectangles, the bitmap.
void WmfStretchBits(const WmfRecord& r) {
    const bool stretch_dib = r.function == 0x0F43;
    // StretchDIB has one more word than DIBStretchBlt ahead of the rectangles. The rop and
    // rectangle take 20 bytes, and the bitmap follows. A record no longer than that is passed
    // over.
    const size_t fixed = stretch_dib ? 22 : 20;
    if (r.n <= fixed)
        return;
    const size_t k = stretch_dib ? 3 : 2;
    // The rectangles are stored last field first: source height, width, y and x, then destination
    // height, width, y and x.
    const int sh = static_cast<int>(r.i16(k)), sw = static_cast<int>(r.i16(k + 1));
    const int sy = static_cast<int>(r.i16(k + 2)), sx = static_cast<int>(r.i16(k + 3));
    const double dh = r.i16(k + 4), dw = r.i16(k + 5), dy = r.i16(k + 6), dx = r.i16(k + 7);
    // A bitmap that does not decode draws nothing, and playing goes on.
    if (auto bits = DecodeBitmap(r.p + fixed, r.n - fixed))
        r.player.StretchBits(*bits, dx, dy, dw, dh, sx, sy, sw, sh);
}

constexpr RecordType<WmfRecord> kWmfRecords[] = {
    {0x001E, "SaveDC", [](const WmfRecord& r) { r.player.Save(); }},
    {0x00F7, "CreatePalette", WmfCreatePlaceholder},
    {0x0102, "SetBkMode", [](const WmfRecord& r) { r.dc.opaque_background = r.i16(0) == 2; }},
    {0x0106, "SetPolyFillMode", [](const WmfRecord& r) { r.dc.winding = r.i16(0) == 2; }},
    {0x0127, "RestoreDC",
     [](const WmfRecord& r) { r.player.Restore(static_cast<int32_t>(r.i16(0))); }},
    {0x012D, "SelectObject",
     [](const WmfRecord& r) { r.player.Select(static_cast<uint16_t>(r.i16(0))); }},
    {0x012E, "SetTextAlign",
     [](const WmfRecord& r) { r.dc.text_align = static_cast<uint32_t>(r.i16(0)) & 0xFFFF; }},
    {0x0142, "DibCreatePatternBrush", WmfCreatePlaceholder},
    {0x01F0, "DeleteObject",
     [](const WmfRecord& r) { r.player.Delete(static_cast<uint16_t>(r.i16(0))); }},
    {0x01F9, "CreatePatternBrush", WmfCreatePlaceholder},
    {0x0201, "SetBkColor",
     [](const WmfRecord& r) { r.dc.background = static_cast<ColorRef>(r.u32(0) & 0xFFFFFF); }},
    {0x0209, "SetTextColor",
     [](const WmfRecord& r) { r.dc.text_color = static_cast<ColorRef>(r.u32(0) & 0xFFFFFF); }},
    {0x020B, "SetWindowOrg", [](const WmfRecord& r) { r.dc.window_org = r.point(0); }},
    {0x020C, "SetWindowExt", [](const WmfRecord& r) { r.dc.window_ext = r.point(0); }},
    {0x020F, "OffsetWindowOrg",
     [](const WmfRecord& r) { r.dc.window_org.x += r.i16(1), r.dc.window_org.y += r.i16(0); }},
    {0x0213, "LineTo", [](const WmfRecord& r) { r.player.LineTo(r.i16(1), r.i16(0)); }},
    {0x0214, "MoveTo", [](const WmfRecord& r) { r.dc.position = r.point(0); }},
    // CreatePenIndirect: style, width (x, y), colour.
    {0x02FA, "CreatePenIndirect",
     [](const WmfRecord& r) {
         // Style is word 0 and width is word 1 (the x part). The colour is the 32-bit value at
         // words 3 and 4.
         r.player.AddObject(MakePen(static_cast<uint16_t>(r.i16(0)), std::fabs(r.i16(1)),
                                    static_cast<ColorRef>(r.u32(3))));
     }},
    {0x02FB, "CreateFontIndirect", WmfCreateFont},
    // CreateBrushIndirect: style, colour, hatch.
    {0x02FC, "CreateBrushIndirect",
     [](const WmfRecord& r) {
         // Style is word 0 and the colour is words 1 and 2; the hatch is not read.
         r.player.AddObject(
             MakeBrush(static_cast<uint16_t>(r.i16(0)), static_cast<ColorRef>(r.u32(1))));
     }},
    {0x0324, "Polygon", nullptr, WmfPoly},
    {0x0325, "Polyline", nullptr, WmfPoly},
    {0x0418, "Ellipse",
     [](const WmfRecord& r) { r.player.Ellipse(r.i16(3), r.i16(2), r.i16(1), r.i16(0)); }},
    {0x041B, "Rectangle",
     [](const WmfRecord& r) { r.player.Rectangle(r.i16(3), r.i16(2), r.i16(1), r.i16(0)); }},
    {0x0521, "TextOut", nullptr, WmfTextOut},
    {0x0538, "PolyPolygon", nullptr, WmfPolyPolygon},
    {0x061C, "RoundRect",
     [](const WmfRecord& r) {
         r.player.RoundRect(r.i16(5), r.i16(4), r.i16(3), r.i16(2), r.i16(1), r.i16(0));
     }},
    {0x06FF, "CreateRegion", WmfCreatePlaceholder},
    {0x0A32, "ExtTextOut", nullptr, WmfExtTextOut},
    {0x0B41, "DIBStretchBlt", WmfStretchBits},
    {0x0F43, "StretchDIB", WmfStretchBits},
};
static_assert(WellFormed(kWmfRecords));

// Each record is a 32-bit size in words, a 16-bit function and its parameters. Playing ends at the
// end-of-file function, at a damaged record, or when the budget runs out.
bool PlayWmf(Player& player, const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 18)
        return false;
    // The object count sits at byte 10, and the header length in words at byte 2; ParseMetafile
    // only accepted headers of 9 words.
    player.SetObjectCount(Get16(bytes.data() + 10));
    const size_t header = size_t{Get16(bytes.data() + 2)} * 2;
    size_t at = header;
    DcState& dc = player.dc();
    while (at + 6 <= bytes.size() && !player.out_of_work()) {
        const uint64_t words = Get32(bytes.data() + at);
        const uint16_t function = Get16(bytes.data() + at + 4);
        if (function == kWmfEndOfFile)
            return true;
        // Fewer than three words cannot hold the size and function. The size is worked out in 64
        // bits, so a huge count cannot wrap past the buffer's end.
        if (words < 3 || at + words * 2 > bytes.size())
            return false;
        const WmfRecord record{player, dc, function, bytes.data() + at + 6,
                               static_cast<size_t>(words * 2 - 6)};
        // The read position moves on before the record is followed, so no handler can change where
        // the next record starts.
        at += static_cast<size_t>(words * 2);
        if (const RecordType<WmfRecord>* type = FindRecordType(kWmfRecords, function)) {
            const Outcome outcome = Follow(*type, record);
            if (outcome != Outcome::kNext)
                return outcome == Outcome::kEnd;
        }
    }
    // Running out of bytes without an end-of-file record still counts as success, unless the
    // budget ran out.
    return !player.out_of_work();
}

// ---------------------------------------------------------------------------
// Enhanced metafile records

// An enhanced metafile record: its type and all its bytes, the type and size
// included (a field past the record's end reads as 0).
struct EmfRecord {
    Player& player;
    DcState& dc;
    uint32_t type;
    const uint8_t* r;
    uint32_t size;

    // Offsets count from the start of the record, with type and size at 0 and 4. The bounds fields
    // at 8 to 23 are never read.
    double i32(size_t offset) const {
        return offset + 4 <= size ? double(GetI32(r + offset)) : 0.0;
    }
    uint32_t u32(size_t offset) const { return offset + 4 <= size ? Get32(r + offset) : 0u; }
    PointD point(size_t offset) const { return {i32(offset), i32(offset + 4)}; }
};

// SetWorldTransform and ModifyWorldTransform: the matrix, and how to apply it.
void EmfWorldTransform(const EmfRecord& e) {
    // The six floats lie at bytes 8 to 31. SetWorldTransform (type 35) always replaces the world;
    // ModifyWorldTransform reads its mode at byte 32.
    if (e.size < 32)
        return;
    double m[6];
    for (int k = 0; k < 6; ++k)
        m[k] = GetF32(e.r + 8 + 4 * k);
    const uint32_t mode = e.type == 35 ? 4 : e.u32(32);
    double* w = e.dc.world;
    // Modes: 1 resets to identity, 2 and 3 compose, 4 replaces; any other mode changes nothing.
    if (mode == 1) {
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy(identity, identity + 6, w);
    } else if (mode == 2 || mode == 3) {
        // 2: m x world (m applies first); 3: world x m.
        const double* a = mode == 2 ? m : w;
        const double* b = mode == 2 ? w : m;
        // Row-vector composition of affine matrices. Example: the world shifts x by 10 and m
        // scales by 2 with mode 2. x = 1 becomes 2 under m, then 12 under the world.
        const double out[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                               a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                               a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
        std::copy(out, out + 6, w);
    } else if (mode == 4) {
        std::copy(m, m + 6, w);
    }
}

void EmfSelectObject(const EmfRecord& e) {
    const uint32_t index = e.u32(8);
    // The high bit marks a stock object; the remaining bits give its number for SelectStock.
    if (index & 0x80000000u)
        e.player.SelectStock(index & 0x7FFFFFFFu);
    else
        e.player.Select(index);
}

// ExtCreateFontIndirectW: index, then the logical font.
void EmfCreateFont(const EmfRecord& e) {
    // The slot index is at 8 and the logical font starts at 12: height at 12, weight at 28, italic
    // and underline bytes at 32 and 33. A face of 32 UTF-16 units at 40 is read only when the
    // record holds all 64 bytes.
    if (e.size < 12 + 28)
        return;
    Object o;
    o.type = Object::Type::Font;
    o.font.height = std::fabs(e.i32(12));
    o.font.weight = static_cast<int>(std::clamp(e.i32(28), 0.0, 1000.0));
    o.font.italic = e.r[32] != 0;
    o.font.underline = e.r[33] != 0;
    if (e.size >= 12 + 28 + 64) {
        const std::string face = Utf16ToUtf8(e.r + 40, 32);
        if (!face.empty())
            o.font.face = face;
    }
    e.player.PutObject(e.u32(8), o);
}

// Poly{bezier,gon,line}[To][16]: bounds, count, points. Bézier control points
// are joined by straight lines.
Outcome EmfPoly(const EmfRecord& e) {
    const uint32_t type = e.type;
    // Types from 85 up are the 16-bit variants, with 4-byte points instead of 8.
    const bool small = type >= 85;
    const size_t count = e.u32(24);
    const size_t point = small ? 4 : 8;
    // The count is at 24 and the points start at 28. min keeps the subtraction from wrapping on a
    // short record. Example: size 44 with 8-byte points allows at most 2 points.
    if (count > (e.size - std::min<size_t>(e.size, 28)) / point)
        return Outcome::kDamaged;
    std::vector<PointD> points;
    // The "To" variants start at the current position and leave it at their last point.
    const bool from_current = type == 5 || type == 6 || type == 88 || type == 89;
    if (from_current)
        points.push_back(e.dc.position);
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* q = e.r + 28 + k * point;
        points.push_back(small ? PointD{double(GetI16(q)), double(GetI16(q + 2))}
                               : PointD{double(GetI32(q)), double(GetI32(q + 4))});
    }
    // Only Polygon and Polygon16 are filled. Bézier control points are joined as a plain polyline.
    if (type == 3 || type == 86)
        e.player.Polygons(points, {points.size()});
    else
        e.player.Polyline(points, false);
    if (from_current && !points.empty())
        e.dc.position = points.back();
    return Outcome::kNext;
}

// PolyPolyline and PolyPolygon [16]: bounds, polygons, points, the counts,
// the points.
Outcome EmfPolyPoly(const EmfRecord& e) {
    const bool small = e.type >= 90;
    // The polygon count is at 24, the point total at 28, the counts from 32, and the points after
    // the counts.
    const size_t polys = e.u32(24), total = e.u32(28);
    const size_t point = small ? 4 : 8;
    // The counts are bounded before they are read, and the points before they are read. Their sum
    // must equal the stated total, or the record is damaged.
    if (polys > (e.size - std::min<size_t>(e.size, 32)) / 4)
        return Outcome::kDamaged;
    const size_t points_at = 32 + polys * 4;
    if (total > (e.size - std::min(size_t{e.size}, points_at)) / point)
        return Outcome::kDamaged;
    std::vector<size_t> counts(polys);
    size_t sum = 0;
    for (size_t k = 0; k < polys; ++k)
        sum += counts[k] = Get32(e.r + 32 + 4 * k);
    if (sum != total)
        return Outcome::kDamaged;
    std::vector<PointD> points(total);
    for (size_t k = 0; k < total; ++k) {
        const uint8_t* q = e.r + points_at + k * point;
        points[k] = small ? PointD{double(GetI16(q)), double(GetI16(q + 2))}
                          : PointD{double(GetI32(q)), double(GetI32(q + 4))};
    }
    // PolyPolygon and PolyPolygon16 are filled as one shape; the polyline types draw each run as
    // its own open line.
    if (e.type == 8 || e.type == 91) {
        e.player.Polygons(points, counts);
    } else {
        size_t from = 0;
        for (size_t c : counts) {
            e.player.Polyline({points.begin() + static_cast<ptrdiff_t>(from),
                               points.begin() + static_cast<ptrdiff_t>(from + c)},
                              false);
            from += c;
        }
    }
    return Outcome::kNext;
}

// ExtTextOutW: bounds, mode, scales, then the text record.
Outcome EmfExtTextOut(const EmfRecord& e) {
    // The text record begins at 36 with the reference point. The character count is at 44, and the
    // string's offset from the record start is at 48.
    const double x = e.i32(36), y = e.i32(40);
    const size_t chars = e.u32(44), offset = e.u32(48);
    // The offset is checked first, so the subtraction after it cannot wrap.
    if (offset > e.size || chars > (e.size - offset) / 2)
        return Outcome::kDamaged;
    e.player.Text(x, y, Utf16ToUtf8(e.r + offset, chars));
    return Outcome::kNext;
}

Outcome EmfStretchDibits(const EmfRecord& e) {
    // A record too short for its fixed fields is passed over, not taken as damaged.
    if (e.size < 80)
        return Outcome::kNext;
    // Bitmap header and pixel bits are each an offset and size within the record, checked without
    // wrap below. The destination is at 24 and 28 with its size at 72 and 76; the source rectangle
    // is at 32 to 44.
    const uint32_t bmi_at = e.u32(48), bmi_size = e.u32(52), bits_at = e.u32(56),
                   bits_size = e.u32(60);
    if (bmi_at > e.size || bmi_size > e.size - bmi_at || bits_at > e.size ||
        bits_size > e.size - bits_at)
        return Outcome::kDamaged;
    if (auto bits = DecodeDib(e.r + bmi_at, bmi_size, e.r + bits_at, bits_size))
        e.player.StretchBits(*bits, e.i32(24), e.i32(28), e.i32(72), e.i32(76),
                             static_cast<int>(e.i32(32)), static_cast<int>(e.i32(36)),
                             static_cast<int>(e.i32(40)), static_cast<int>(e.i32(44)));
    return Outcome::kNext;
}

constexpr RecordType<EmfRecord> kEmfRecords[] = {
    {2, "PolyBezier", nullptr, EmfPoly},
    {3, "Polygon", nullptr, EmfPoly},
    {4, "Polyline", nullptr, EmfPoly},
    {5, "PolyBezierTo", nullptr, EmfPoly},
    {6, "PolylineTo", nullptr, EmfPoly},
    {7, "PolyPolyline", nullptr, EmfPolyPoly},
    {8, "PolyPolygon", nullptr, EmfPolyPoly},
    {9, "SetWindowExtEx", [](const EmfRecord& e) { e.dc.window_ext = e.point(8); }},
    {10, "SetWindowOrgEx", [](const EmfRecord& e) { e.dc.window_org = e.point(8); }},
    {11, "SetViewportExtEx", [](const EmfRecord& e) { e.dc.viewport_ext = e.point(8); }},
    {12, "SetViewportOrgEx", [](const EmfRecord& e) { e.dc.viewport_org = e.point(8); }},
    {14, "EOF", nullptr, [](const EmfRecord&) { return Outcome::kEnd; }},
    {17, "SetMapMode", [](const EmfRecord& e) { e.dc.map_mode = static_cast<int>(e.u32(8)); }},
    {18, "SetBkMode", [](const EmfRecord& e) { e.dc.opaque_background = e.u32(8) == 2; }},
    {19, "SetPolyFillMode", [](const EmfRecord& e) { e.dc.winding = e.u32(8) == 2; }},
    {22, "SetTextAlign", [](const EmfRecord& e) { e.dc.text_align = e.u32(8); }},
    {24, "SetTextColor",
     [](const EmfRecord& e) { e.dc.text_color = static_cast<ColorRef>(e.u32(8) & 0xFFFFFF); }},
    {25, "SetBkColor",
     [](const EmfRecord& e) { e.dc.background = static_cast<ColorRef>(e.u32(8) & 0xFFFFFF); }},
    {27, "MoveToEx", [](const EmfRecord& e) { e.dc.position = e.point(8); }},
    {33, "SaveDC", [](const EmfRecord& e) { e.player.Save(); }},
    {34, "RestoreDC", [](const EmfRecord& e) { e.player.Restore(static_cast<int32_t>(e.i32(8))); }},
    {35, "SetWorldTransform", EmfWorldTransform},
    {36, "ModifyWorldTransform", EmfWorldTransform},
    {37, "SelectObject", EmfSelectObject},
    // CreatePen: index, style, width (x, y), colour.
    {38, "CreatePen",
     [](const EmfRecord& e) {
         // The slot is at 8, style at 12, width (x) at 16 and colour at 24.
         e.player.PutObject(
             e.u32(8), MakePen(e.u32(12), std::fabs(e.i32(16)), static_cast<ColorRef>(e.u32(24))));
     }},
    {39, "CreateBrushIndirect",
     [](const EmfRecord& e) {
         // The slot is at 8, style at 12 and colour at 16.
         e.player.PutObject(e.u32(8), MakeBrush(e.u32(12), static_cast<ColorRef>(e.u32(16))));
     }},
    {40, "DeleteObject", [](const EmfRecord& e) { e.player.Delete(e.u32(8)); }},
    {42, "Ellipse",
     [](const EmfRecord& e) { e.player.Ellipse(e.i32(8), e.i32(12), e.i32(16), e.i32(20)); }},
    {43, "Rectangle",
     [](const EmfRecord& e) { e.player.Rectangle(e.i32(8), e.i32(12), e.i32(16), e.i32(20)); }},
    {44, "RoundRect",
     [](const EmfRecord& e) {
         e.player.RoundRect(e.i32(8), e.i32(12), e.i32(16), e.i32(20), e.i32(24), e.i32(28));
     }},
    {54, "LineTo", [](const EmfRecord& e) { e.player.LineTo(e.i32(8), e.i32(12)); }},
    {81, "StretchDIBits", nullptr, EmfStretchDibits},
    {82, "ExtCreateFontIndirectW", EmfCreateFont},
    {84, "ExtTextOutW", nullptr, EmfExtTextOut},
    {85, "PolyBezier16", nullptr, EmfPoly},
    {86, "Polygon16", nullptr, EmfPoly},
    {87, "Polyline16", nullptr, EmfPoly},
    {88, "PolyBezierTo16", nullptr, EmfPoly},
    {89, "PolylineTo16", nullptr, EmfPoly},
    {90, "PolyPolyline16", nullptr, EmfPolyPoly},
    {91, "PolyPolygon16", nullptr, EmfPolyPoly},
    // ExtCreatePen: index, bitmap offsets and sizes, style, width, brush
    // style, colour.
    {95, "ExtCreatePen",
     [](const EmfRecord& e) {
         // The slot is at 8, style at 28, width at 32 and colour at 40; the brush style at 36 is
         // not read.
         e.player.PutObject(
             e.u32(8), MakePen(e.u32(28), std::fabs(e.i32(32)), static_cast<ColorRef>(e.u32(40))));
     }},
};
static_assert(WellFormed(kEmfRecords));

// The header is itself the first record. Its type 1 is not in the table, so it is simply stepped
// over. The object-slot count comes from byte 56.
bool PlayEmf(Player& player, const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 88)
        return false;
    player.SetObjectCount(Get16(bytes.data() + 56));
    DcState& dc = player.dc();
    size_t at = 0;
    while (at + 8 <= bytes.size() && !player.out_of_work()) {
        const uint32_t type = Get32(bytes.data() + at);
        const uint32_t size = Get32(bytes.data() + at + 4);
        // Sizes must be at least 8, a multiple of 4 and inside the buffer. Comparing against
        // bytes.size() - at cannot wrap, because the loop ensures at + 8 fits.
        if (size < 8 || size % 4 || size > bytes.size() - at)
            return false;
        const EmfRecord record{player, dc, type, bytes.data() + at, size};
        at += size;
        if (const RecordType<EmfRecord>* found = FindRecordType(kEmfRecords, type)) {
            const Outcome outcome = Follow(*found, record);
            if (outcome != Outcome::kNext)
                return outcome == Outcome::kEnd;
        }
    }
    return !player.out_of_work();
}

} // namespace

// False for a canvas that cannot be drawn on or an empty target. Otherwise the work is passed to
// PlayWmf or PlayEmf, and their answer is returned.
bool Metafile::Play(Canvas& canvas, const Rect& target) const {
    if (!canvas || target.empty())
        return false;
    Player player(canvas, kind_ == Kind::Enhanced);
    player.SetReference(header_);
    if (kind_ == Kind::Windows) {
        DcState& dc = player.dc();
        // The window covers the placeable box, or the whole reference device in pixels. The
        // viewport is the target's size, and the device-to-canvas step only shifts by the target's
        // corner, so the picture fills the target.
        if (has_box_) {
            dc.window_org = {double(box_.left), double(box_.top)};
            dc.window_ext = {double(box_.right - box_.left), double(box_.bottom - box_.top)};
        } else {
            dc.window_ext = {double(kReferenceWidthPx), double(kReferenceHeightPx)};
        }
        dc.viewport_ext = {double(target.width()), double(target.height())};
        player.SetDeviceToCanvas(1, target.left, 1, target.top);
        return PlayWmf(player, bytes_);
    }
    // The frame in device pixels maps onto the target.
    const MetafileHeader& h = header_;
    // Device pixels per hundredth of a millimetre. Example: frame 0 to 50800 on 1920 px over 508
    // mm is 1920 device pixels, and a 960-pixel target gives sx = 0.5.
    const double px_x =
        h.device_width_mm > 0 ? double(h.device_width_px) / (h.device_width_mm * 100.0) : 0;
    const double px_y =
        h.device_height_mm > 0 ? double(h.device_height_px) / (h.device_height_mm * 100.0) : 0;
    const double left = h.frame_left * px_x, top = h.frame_top * px_y;
    const double width = (double(h.frame_right) - h.frame_left) * px_x;
    const double height = (double(h.frame_bottom) - h.frame_top) * px_y;
    // An empty or inverted frame, or a device width in millimetres of 0, gives no size, so nothing
    // is drawn and the answer is false.
    if (!(width > 0) || !(height > 0))
        return false;
    const double sx = target.width() / width, sy = target.height() / height;
    // The frame's left and top device pixels land on the target's corner.
    player.SetDeviceToCanvas(sx, target.left - left * sx, sy, target.top - top * sy);
    return PlayEmf(player, bytes_);
}

} // namespace vellum
