/*
 * Opens a clip's media by trying a list of opener functions in turn and keeping the first media
 * one returns. The list is the program's own single opener unless a replacement span has been set.
 * That replacement lives in a function-local static optional, which SetMediaOpeners fills and
 * RestoreMediaOpeners clears. The program's opener wraps the shared file from OpenSharedMediaFile
 * in SharedReaderMedia, which answers the ClipMedia questions from the file's probed facts and
 * passes frame drawing, decoding ahead and sound caches to its MediaUser. The base class's size
 * and sound-cache defaults come from the frame surface and the media source.
 */
#include "project/clip_media.h"

#include <optional>

#include "media/media_source.h"
#include "media/shared_media.h"
#include "media/sound_cache.h"
#include "platform/surface.h"

namespace vellum {

namespace {

// Maps the reader's kind to the clip's; Picture, and any value the switch does not list, falls
// through to the final return as Picture.
ClipMedia::Kind KindOf(MediaKind kind) {
    switch (kind) {
    case MediaKind::Avi:
        return ClipMedia::Kind::Avi;
    case MediaKind::Wave:
        return ClipMedia::Kind::Wave;
    case MediaKind::Stream:
        return ClipMedia::Kind::Stream;
    case MediaKind::Picture:
        break;
    }
    return ClipMedia::Kind::Picture;
}

// A clip's use of a media file that every clip of the file shares: the facts
// come from the one probe of the file, the readers from its pool.
class SharedReaderMedia : public ClipMedia {
public:
    explicit SharedReaderMedia(std::shared_ptr<SharedMediaFile> file) : user_(std::move(file)) {}

    Kind kind() const override { return KindOf(user_.facts().kind); }
    bool has_audio() const override { return user_.facts().has_audio; }
    bool has_video() const override { return user_.facts().has_video; }
    int width() const override { return user_.facts().width; }
    int height() const override { return user_.facts().height; }
    Surface* frame_surface() override { return user_.picture(); }
    int duration_ms() const override { return user_.facts().duration_ms; }
    bool FrameAt(int ms) override { return user_.FrameAt(ms); }
    void DecodeAhead(int ms) override { user_.DecodeAhead(ms); }
    // Answers from the probe's recorded flag instead of calling FrameAt(0) as the base class does,
    // so no frame is drawn just to check.
    bool ReadsFirstFrame() override { return user_.facts().first_frame_read; }
    std::unique_ptr<ClipSoundCache> MakeSoundCache() override { return user_.MakeSoundCache(); }

protected:
    // When the user's picture may have been drawn over, this is false, and holds_frame answers
    // false whatever time set_held_frame recorded.
    bool keeps_frame() const override { return user_.keeps_picture(); }

private:
    MediaUser user_;
};

constexpr MediaOpener kProgramOpeners[] = {OpenWithMediaReaders};

std::span<const MediaOpener> ProgramOpeners() {
    return kProgramOpeners;
}

// An empty optional means no override; MediaOpeners then falls back to the program's list.
std::optional<std::span<const MediaOpener>>& Override() {
    static std::optional<std::span<const MediaOpener>> openers;
    return openers;
}

} // namespace

int ClipMedia::width() const {
    // frame_surface is non-const, hence the cast; sound-only media has no surface and reports 0.
    const Surface* frame = const_cast<ClipMedia*>(this)->frame_surface();
    return frame ? frame->width() : 0;
}

int ClipMedia::height() const {
    const Surface* frame = const_cast<ClipMedia*>(this)->frame_surface();
    return frame ? frame->height() : 0;
}

// Media without readers (source() is null) gets no sound cache.
std::unique_ptr<ClipSoundCache> ClipMedia::MakeSoundCache() {
    MediaSource* readers = source();
    return readers ? readers->MakeSoundCache() : nullptr;
}

std::span<const MediaOpener> MediaOpeners() {
    // Any override counts, even an empty span, and an empty span makes OpenClipMedia return none.
    return Override() ? *Override() : ProgramOpeners();
}

// Only the span is kept, not its elements, so the caller's array must stay alive until it is
// restored.
void SetMediaOpeners(std::span<const MediaOpener> openers) {
    Override() = openers;
}

void RestoreMediaOpeners() {
    Override().reset();
}

std::unique_ptr<ClipMedia> OpenWithMediaReaders(const std::string& path) {
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(path);
    if (!file)
        return nullptr;
    return std::make_unique<SharedReaderMedia>(std::move(file));
}

std::unique_ptr<ClipMedia> OpenClipMedia(const std::string& path) {
    // Null entries are skipped, and the first non-null media wins; later openers are not tried.
    for (MediaOpener open : MediaOpeners())
        if (open)
            if (std::unique_ptr<ClipMedia> media = open(path))
                return media;
    return nullptr;
}

} // namespace vellum
