#include "compose/compositor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "compose/composite_cache.h"
#include "media/shared_media.h"
#include "project/clip.h"
#include "platform/canvas.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/project_file.h"
#include "render/compose_ops.h"
#include "render/effect_factory.h"
#include "render/generators.h"
#include "render/pixel_ops.h"
#include "project/generator_item.h"
#include "variables/registrations.h"

namespace vellum {

namespace {

constexpr char kProcessing[] = "Processing";
constexpr char kReadingFrame[] = "Reading Video Frame";
constexpr char kDrawingFrame[] = "Drawing Video Frame";
constexpr char kEffectDisabled[] = "Effect Disabled";
constexpr char kEffectToggleOff[] = "Effect Toggle Off";

constexpr ColorRef kOverlayRed = 0x0000FF;
constexpr ColorRef kOverlayGreen = 0x00FF00;
constexpr ColorRef kOutlineColour = 0x00FFFF; // yellow

constexpr uint32_t kTextFormat = kTextCenter | kTextVCenter | kTextSingleLine;

// A nearest-neighbour copy or blend of fewer than two pixels in any direction
// draws nothing, as the scaled blend it stands for.
constexpr int kMinimumScaledSize = 2;

// --- Status texts --------------------------------------------------------------

void ShowStatus(const CompositeOptions& options, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void ShowStatus(const CompositeOptions& options, const char* format, ...) {
    if (!options.status)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    options.status(options.status_context,
                   std::string_view(text, std::min<std::size_t>(n, sizeof text - 1)));
}

// The clip's name (the text of a text clip) without copying it.
std::string_view NameOf(const Clip& clip) {
    const char* name = clip.header().name;
    return std::string_view(name, strnlen(name, sizeof clip.header().name));
}

int NameLength(const Clip& clip) {
    return static_cast<int>(NameOf(clip).size());
}

// --- Numbers -------------------------------------------------------------------

// trunc(v), kept inside int (a NaN gives 0).
int Trunc(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

bool ValidPixels(const Rect& r) {
    return r.left < r.right && r.top < r.bottom && r.left >= 0 && r.top >= 0;
}

bool AtLeastTwo(const Rect& r) {
    return int64_t{r.right} - r.left >= kMinimumScaledSize &&
           int64_t{r.bottom} - r.top >= kMinimumScaledSize;
}

NormalizedRect ReadRect(const VarItem& item, int first_id, int t) {
    const VariableTable& v = item.variables();
    return {v.value(first_id, t), v.value(first_id + 1, t), v.value(first_id + 2, t),
            v.value(first_id + 3, t)};
}


// --- One arrangement's surfaces for one frame ------------------------------------

struct ArrangementPass {
    const Clip* arrangement = nullptr;
    CompositeCache* cache = nullptr;
    Surface* output = nullptr;
    Surface* composition = nullptr;
    Surface* scratch_a = nullptr;
    Surface* scratch_b = nullptr;
    Surface* selection = nullptr;
    Rect output_rect;
    // The composition is cleared before anything is drawn on it, unless the
    // first placement covers all of it with opaque pixels.
    bool cleared = false;
    int depth = 0;
};

bool Prepare(const Clip& arrangement, CompositeCache& cache, ArrangementPass& pass) {
    pass.arrangement = &arrangement;
    pass.cache = &cache;
    if (!cache.EnsurePictures(arrangement))
        return false;
    pass.output = cache.picture(arrangement, kPictureOutput);
    pass.composition = cache.picture(arrangement, kPictureComposition);
    pass.scratch_a = cache.picture(arrangement, kPictureScratchA);
    pass.scratch_b = cache.picture(arrangement, kPictureScratchB);
    pass.selection = cache.picture(arrangement, kPictureSelection);
    if (!pass.output || !pass.composition)
        return false;
    const Rect bounds{0, 0, pass.composition->width(), pass.composition->height()};
    pass.output_rect = Intersect(arrangement.frame_rect(), bounds);
    if (pass.output_rect.empty())
        pass.output_rect = bounds;
    return true;
}

void EnsureCleared(ArrangementPass& pass) {
    if (!pass.cleared)
        ClearSurface(*pass.composition);
    pass.cleared = true;
}

bool Contains(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// `place` onto the pass's composition; the destination pixel rectangle, when
// something was placed, goes to *placed.
bool PlaceInto(ArrangementPass& pass, NormalizedRect a, NormalizedRect b, Surface& source,
               const Rect& source_clip_rect, bool blend, int alpha_shift, Rect* placed = nullptr) {
    if (!ClipToUnit(a, b) || !ClipToUnit(b, a))
        return false;
    const Rect& cr = source_clip_rect;
    const Rect s{cr.left + Trunc(a.left * cr.width()), cr.top + Trunc(a.top * cr.height()),
                 cr.left + Trunc(a.right * cr.width()), cr.top + Trunc(a.bottom * cr.height())};
    const Rect& out = pass.output_rect;
    const Rect d{out.left + Trunc(b.left * out.width()), out.top + Trunc(b.top * out.height()),
                 out.left + Trunc(b.right * out.width()), out.top + Trunc(b.bottom * out.height())};
    if (!ValidPixels(s) || !ValidPixels(d) || !AtLeastTwo(s) || !AtLeastTwo(d))
        return false;
    if (!pass.cleared) {
        // Opaque pixels from the source's own area over the whole composition
        // leave nothing of what was there, so clearing first would be wasted.
        const Rect whole{0, 0, pass.composition->width(), pass.composition->height()};
        const bool overwrites = !blend || alpha_shift >= 255;
        const bool covers =
            Contains(d, whole) && Contains(Rect{0, 0, source.width(), source.height()}, s);
        if (!(overwrites && covers))
            ClearSurface(*pass.composition);
        pass.cleared = true;
    }
    if (!PlacePixels(source, s, *pass.composition, d, blend, alpha_shift))
        return false;
    if (placed)
        *placed = d;
    return true;
}

bool CompositeArrangementAt(const Clip& arrangement, int t, CompositeCache& cache,
                            const CompositeOptions& options, int depth);

// --- Frames ----------------------------------------------------------------------

Surface* FetchMediaFrame(const Clip& clip, int t, const CompositeOptions& options) {
    ClipMedia* media = clip.media();
    if (!media || !media->has_video())
        return nullptr;
    const int media_time = MediaTimeAt(clip, t);
    if (!media->holds_frame(media_time)) {
        ShowStatus(options, "%s: %s %.*s", kProcessing, kReadingFrame, NameLength(clip),
                   NameOf(clip).data());
        media->FrameAt(media_time);
        media->set_held_frame(media_time);
    }
    return media->frame_surface();
}

Surface* FetchGeneratedFrame(const Clip& clip, int t, const ArrangementPass& parent) {
    auto* generator = dynamic_cast<Generator*>(clip.generator());
    if (!generator)
        return nullptr;
    // The generated picture has the arrangement's output size, so that it
    // maps one to one onto the output.
    if (!generator->EnsureFrame(parent.output_rect.width(), parent.output_rect.height()))
        return nullptr;
    const GeneratorInput input{&clip.variables(), t, NameOf(clip), TextFaceName(clip)};
    return generator->Draw(input) ? generator->frame_surface() : nullptr;
}

Surface* FetchFrame(const Clip& clip, int t, const ArrangementPass& parent,
                    const CompositeOptions& options) {
    if (clip.is_arrangement()) {
        if (parent.depth + 1 >= kMaxNestingDepth)
            return nullptr;
        if (!CompositeArrangementAt(clip, t, *parent.cache, options, parent.depth + 1))
            return nullptr;
        return parent.cache->picture(clip, kPictureOutput);
    }
    if (clip.generator())
        return FetchGeneratedFrame(clip, t, parent);
    return FetchMediaFrame(clip, t, options);
}

// --- The selection overlay (preview only) ------------------------------------------

void OutlineOnComposition(ArrangementPass& pass, const Rect& rect) {
    Canvas canvas(*pass.composition);
    canvas.FrameRect(rect, kOutlineColour);
}

void EffectOverlay(ArrangementPass& pass, Surface& picture, const Rect& clip_rect,
                   const Effect& effect, int t, const Rect& effect_pixels) {
    if (!pass.selection || !CopyRegion(picture, *pass.selection, clip_rect))
        return;
    Canvas canvas(*pass.selection);
    if (effect_pixels.empty())
        return;
    canvas.FrameRect(effect_pixels, kOutlineColour);
    const int middle = effect_pixels.top + effect_pixels.height() / 2;
    const Font font;
    if (effect.value(kEffectEnable.id, t) < 0.5)
        canvas.DrawText(kEffectDisabled,
                        Rect{effect_pixels.left, effect_pixels.top, effect_pixels.right, middle},
                        kTextFormat, font, TextStyle{kOverlayRed, kNoColor});
    if (effect.value(kEffectToggle.id, t) < 0.5)
        canvas.DrawText(kEffectToggleOff,
                        Rect{effect_pixels.left, middle, effect_pixels.right, effect_pixels.bottom},
                        kTextFormat, font, TextStyle{kOverlayGreen, kNoColor});
}

// --- One clip ------------------------------------------------------------------------

// The part of s inside r, in units of r: where the cropped picture of r
// holds the source rectangle s.
NormalizedRect RelativeTo(const NormalizedRect& s, const NormalizedRect& r) {
    const double w = r.right - r.left;
    const double h = r.bottom - r.top;
    return {(s.left - r.left) / w, (s.top - r.top) / h, (s.right - r.left) / w,
            (s.bottom - r.top) / h};
}

bool DrawWithEffects(const Clip& clip, int t, ArrangementPass& pass,
                     const CompositeOptions& options, bool selected, Surface& frame,
                     const NormalizedRect& s,
                     const NormalizedRect& d, int alpha_shift) {
    // q holds the clip's picture so far; p is where the next effect draws
    // (the two trade places after each).
    Surface* p = pass.scratch_a;
    Surface* q = pass.scratch_b;
    if (!p || !q)
        return false;
    // The source area of the frame, fitted into the output and copied into Q
    // with the pre-effect opacity.
    const NormalizedRect r = IntersectUnit(s);
    if (!IsValid(r))
        return false;
    const int fw = frame.width();
    const int fh = frame.height();
    const Rect source_pixels{Trunc(fw * r.left), Trunc(fh * r.top), Trunc(fw * r.right),
                             Trunc(fh * r.bottom)};
    if (!ValidPixels(source_pixels))
        return false;
    const Rect fitted =
        FitRect(source_pixels.width(), source_pixels.height(), pass.output_rect, 1.0);
    if (fitted.empty())
        return false;
    const Rect clip_rect{0, 0, fitted.width(), fitted.height()};
    pass.cache->set_clip_rect(clip, clip_rect);
    if (!AtLeastTwo(source_pixels) || !AtLeastTwo(clip_rect) ||
        !PlacePixels(frame, source_pixels, *q, clip_rect, false, alpha_shift))
        return false;

    // The whole frame in Q's pixels, as the effects see it.
    const int w = clip_rect.width();
    const int h = clip_rect.height();
    const int x0 = Trunc(-w * r.left);
    const int y0 = Trunc(-h * r.top);
    const Rect full{x0, y0, x0 + Trunc(w / (r.right - r.left)), y0 + Trunc(h / (r.bottom - r.top))};

    const Effect* overlay = nullptr;
    if (selected) {
        overlay = dynamic_cast<const Effect*>(clip.current_video_effect());
        if (!overlay && clip.video_effect_count() > 0)
            overlay = dynamic_cast<const Effect*>(clip.video_effect(clip.video_effect_count() - 1));
    }
    bool placed = false;
    for (int i = 0; i < clip.video_effect_count(); ++i) {
        auto* effect = dynamic_cast<Effect*>(clip.video_effect(i));
        if (!effect)
            continue;
        const NormalizedRect e = IntersectUnit(effect->effect_rect(t));
        Rect effect_pixels;
        if (IsValid(e)) {
            const Rect px{Trunc(w * e.left), Trunc(h * e.top), Trunc(w * e.right),
                          Trunc(h * e.bottom)};
            if (ValidPixels(px))
                effect_pixels = px;
        }
        const Rect rect = Intersect(effect_pixels, full);
        if (effect->is_active(t) && !rect.empty()) {
            ShowStatus(options, "%s: %s %.*s", kProcessing, StringById(effect->GetID()).c_str(),
                       NameLength(clip), NameOf(clip).data());
            if (effect->GetID() == effect_type::kExtraOutput) {
                // A second copy of the clip, processed through the effect and
                // placed at the effect's own destination; Q stays as it was.
                CopyRegion(*q, *p, clip_rect);
                effect->apply(*q, *p, rect.left, rect.top, rect.right, rect.bottom, t);
                PlaceInto(pass, effect->effect_rect(t), ReadRect(*effect, kDestinationLeft.id, t),
                          *p, clip_rect, true, 0);
                placed = true;
            } else if (effect->works_in_place()) {
                // Q is changed where it is; P, which the effect does not
                // read, only stands in as its source.
                effect->apply(*p, *q, rect.left, rect.top, rect.right, rect.bottom, t);
            } else {
                std::swap(p, q);
                CopyRegion(*p, *q, clip_rect);
                effect->apply(*p, *q, rect.left, rect.top, rect.right, rect.bottom, t);
            }
        }
        if (effect == overlay)
            EffectOverlay(pass, *q, clip_rect, *effect, t, effect_pixels);
    }
    ShowStatus(options, "%s: %s %.*s", kProcessing, kDrawingFrame, NameLength(clip),
               NameOf(clip).data());
    if (!placed) {
        // Q holds the source area r of the frame; s lies inside r.
        PlaceInto(pass, RelativeTo(s, r), d, *q, clip_rect, true, 0);
    }
    return true;
}

// `t` is the clip's own time.
bool CompositeClipInto(const Clip& clip, int t, ArrangementPass& pass,
                       const CompositeOptions& options, int flags) {
    pass.cache->set_clip_rect(clip, Rect{});
    if (!ShowsVideo(clip) || !IsActive(clip, t))
        return false;
    if (clip.is_workspace())
        return CompositeArrangementAt(clip, t, *pass.cache, options, 0);
    const NormalizedRect s = ReadRect(clip, kSourceLeft.id, t);
    const NormalizedRect d = ReadRect(clip, kDestinationLeft.id, t);
    Surface* frame =
        FetchFrame(clip, t, pass, CompositeOptions{flags, options.status, options.status_context});
    if (!frame)
        return false;
    // A sub arrangement's picture keeps its own alpha; media and generated
    // pictures take the pre-effect opacity, read as an alpha shift while
    // they are copied, so the frame surface itself is never changed (a still
    // picture or an unchanged frame would otherwise gather the shift anew at
    // every frame).
    const int alpha_shift =
        clip.is_arrangement() ? 0 : AlphaShiftOf(clip.variables().value(kStartOpacity.id, t));
    const bool selected = (flags & kCompositePreview) != 0;
    if (clip.video_effect_count() > 0)
        return DrawWithEffects(clip, t, pass, options, selected, *frame, s, d, alpha_shift);

    ShowStatus(options, "%s: %s %.*s", kProcessing, kDrawingFrame, NameLength(clip),
               NameOf(clip).data());
    pass.cache->set_clip_rect(clip, pass.output_rect);
    // The rectangles map through the frame's own size, so pictures of any
    // size fill their destination.
    Rect placed;
    if (PlaceInto(pass, s, d, *frame, Rect{0, 0, frame->width(), frame->height()}, true,
                  alpha_shift, &placed) &&
        selected)
        OutlineOnComposition(pass, placed);
    return true;
}

// --- The arrangement ----------------------------------------------------------------

void ApplyMasterEffects(const Clip& root, int t, ArrangementPass& pass,
                        const CompositeOptions& options, Surface*& current) {
    const Rect& out = pass.output_rect;
    bool opaque = false;
    Surface* other = pass.scratch_b;
    for (int i = 0; i < root.video_effect_count() && other; ++i) {
        auto* effect = dynamic_cast<Effect*>(root.video_effect(i));
        if (!effect || effect->GetID() == effect_type::kExtraOutput || !effect->is_active(t))
            continue;
        const NormalizedRect e = IntersectUnit(effect->effect_rect(t));
        if (!IsValid(e))
            continue;
        const Rect rect = Intersect(
            Rect{out.left + Trunc(out.width() * e.left), out.top + Trunc(out.height() * e.top),
                 out.left + Trunc(out.width() * e.right), out.top + Trunc(out.height() * e.bottom)},
            out);
        if (rect.empty())
            continue;
        if (!opaque) {
            SetAlpha(*current, 255);
            opaque = true;
        }
        ShowStatus(options, "%s: -> Master -> %s", kProcessing,
                   StringById(effect->GetID()).c_str());
        if (!effect->works_in_place()) {
            std::swap(current, other);
            CopyRegion(*other, *current, out);
        }
        effect->apply(*other, *current, rect.left, rect.top, rect.right, rect.bottom, t);
    }
}

// `t` is the arrangement's own time; each child is drawn at its own.
bool CompositeArrangementAt(const Clip& arrangement, int t, CompositeCache& cache,
                            const CompositeOptions& options, int depth) {
    ArrangementPass pass;
    if (!Prepare(arrangement, cache, pass))
        return false;
    pass.depth = depth;
    const bool root = arrangement.is_workspace() || arrangement.parent() == nullptr;
    // A make's own picture for the frame is drawn on directly, standing in for
    // the composition, when it has the size of the root's whole output.
    Surface* given = root ? options.root_target : nullptr;
    const Surface& out = *pass.output;
    const bool direct = given && given != pass.output && given != pass.composition &&
                        given != pass.scratch_a && given != pass.scratch_b &&
                        given->width() == out.width() && given->height() == out.height() &&
                        pass.composition->width() == out.width() &&
                        pass.composition->height() == out.height() &&
                        pass.output_rect == Rect{0, 0, out.width(), out.height()};
    if (direct)
        pass.composition = given;

    // Clips not drawn this frame show no selection handles.
    const int children = std::min(arrangement.clip_count(), kMaxChildClips);
    for (int i = 0; i < children; ++i)
        if (const Clip* child = arrangement.clip(i))
            cache.set_clip_rect(*child, Rect{});
    std::array<int, kMaxChildClips> order;
    const int count = LayerOrder(arrangement, order);
    const Clip* selected = arrangement.current_clip();
    for (int k = 0; k < count; ++k) {
        const Clip& child = *arrangement.clip(order[k]);
        const int child_time = child.LocalTimeAt(t);
        if (!IsActive(child, child_time))
            continue;
        ShowStatus(options, "%s: %.*s", kProcessing, NameLength(child), NameOf(child).data());
        const int flags =
            (options.flags & kCompositePreview) && &child == selected ? kCompositePreview : 0;
        CompositeClipInto(child, child_time, pass, options, flags);
    }
    EnsureCleared(pass);

    if (!root)
        return CopyRegion(*pass.composition, *pass.output, pass.output_rect);
    Surface* current = pass.composition;
    ApplyMasterEffects(arrangement, t, pass, options, current);
    if (direct) {
        // The picture is where it belongs and only has to become opaque, as
        // the copy into the output picture would have made it.
        if (current == given)
            return SetAlpha(*given, 255);
        return CopyRegion(*current, *given, pass.output_rect);
    }
    const bool done = current == pass.composition
                          ? CopyOpaque(*current, *pass.output, pass.output_rect)
                          : CopyRegion(*current, *pass.output, pass.output_rect);
    // A target of another size, or a root drawn into part of its output, gets
    // the output picture whole, as a copy of it would.
    if (given)
        return done && CopySurface(*pass.output, *given);
    return done;
}

} // namespace

int LayerOrder(const Clip& arrangement, std::array<int, kMaxChildClips>& order) {
    int count = 0;
    const int children = std::min(arrangement.clip_count(), kMaxChildClips);
    for (int i = 0; i < children; ++i) {
        const Clip* child = arrangement.clip(i);
        if (!child || child->header().track < 0)
            continue;
        const int layer = child->header().track;
        int at = count;
        while (at > 0 && arrangement.clip(order[at - 1])->header().track < layer) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
        ++count;
    }
    return count;
}

// --- Geometry -------------------------------------------------------------------------

bool IsValid(const NormalizedRect& r) {
    return r.left < r.right && r.top < r.bottom;
}

NormalizedRect IntersectUnit(const NormalizedRect& r) {
    return {std::max(r.left, 0.0), std::max(r.top, 0.0), std::min(r.right, 1.0),
            std::min(r.bottom, 1.0)};
}

namespace {

bool OverlapsUnit(const NormalizedRect& r) {
    return IsValid(r) && r.left < 1 && r.top < 1 && r.right > 0 && r.bottom > 0;
}

} // namespace

bool ClipToUnit(NormalizedRect& x, NormalizedRect& y) {
    if (!OverlapsUnit(x) || !OverlapsUnit(y))
        return false;
    if (x.left < 0) {
        y.left += (y.right - y.left) * (-x.left / (x.right - x.left));
        x.left = 0;
    }
    if (x.top < 0) {
        y.top += (y.bottom - y.top) * (-x.top / (x.bottom - x.top));
        x.top = 0;
    }
    if (!OverlapsUnit(x) || !OverlapsUnit(y))
        return false;
    if (x.right > 1) {
        y.right = y.left + (y.right - y.left) * (1 - x.left) / (x.right - x.left);
        x.right = 1;
    }
    if (x.bottom > 1) {
        y.bottom = y.top + (y.bottom - y.top) * (1 - x.top) / (x.bottom - x.top);
        x.bottom = 1;
    }
    return OverlapsUnit(x) && OverlapsUnit(y);
}

Rect FitRect(int pw, int ph, const Rect& box, double factor) {
    const int bw = Trunc(box.width() * factor);
    const int bh = Trunc(box.height() * factor);
    if (pw <= 0 || ph <= 0 || bw <= 0 || bh <= 0)
        return {};
    const double rw = static_cast<double>(pw) / bw;
    const double rh = static_cast<double>(ph) / bh;
    int w = pw;
    int h = ph;
    if (rw > 1 || rh > 1) {
        const double k = rw > rh ? rw : rh;
        w = Trunc(pw / k);
        h = Trunc(ph / k);
    }
    if (w <= 0 || h <= 0)
        return {};
    const int left = box.left + (box.width() - w) / 2;
    const int top = box.top + (box.height() - h) / 2;
    return {left, top, left + w, top + h};
}

namespace {

bool ShowsVideoBelow(const Clip& clip, int depth) {
    if (clip.header().video_mute != 0)
        return false;
    if (clip.is_arrangement()) {
        // Arrangements nested deeper than the compositor goes show nothing.
        if (depth >= kMaxNestingDepth)
            return false;
        for (int i = 0; i < clip.clip_count(); ++i)
            if (clip.clip(i) && ShowsVideoBelow(*clip.clip(i), depth + 1))
                return true;
        return false;
    }
    return clip.generator() != nullptr || clip.has_video();
}

} // namespace

bool ShowsVideo(const Clip& clip) {
    return ShowsVideoBelow(clip, 0);
}

bool IsActive(const Clip& clip, int time) {
    const int64_t t = time;
    const int64_t in_point = clip.offset();
    return in_point <= t && t <= in_point + clip.GetLength();
}

bool CompositeArrangement(const Clip& arrangement, int time, CompositeCache& cache,
                           const CompositeOptions& options) {
    // Readers of shared media used before this frame may pass to other clips.
    BeginSharedMediaFrame();
    return CompositeArrangementAt(arrangement, time, cache, options, 0);
}

bool CompositeRoot(const Clip& root, int time, CompositeCache& cache,
                    const CompositeOptions& options) {
    return CompositeArrangement(root, root.LocalTimeAt(time), cache, options);
}

bool Place(const NormalizedRect& source, const NormalizedRect& destination, Surface& source_surface,
           const Rect& source_clip_rect, const Clip& parent, CompositeCache& cache, bool blend) {
    ArrangementPass pass;
    if (!Prepare(parent, cache, pass))
        return false;
    pass.cleared = true;
    return PlaceInto(pass, source, destination, source_surface, source_clip_rect, blend, 0);
}

} // namespace vellum
