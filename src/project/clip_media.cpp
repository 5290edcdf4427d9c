#include "project/clip_media.h"

#include <optional>

#include "media/media_source.h"

namespace vellum {

namespace {

class ReaderMedia : public ClipMedia {
public:
    explicit ReaderMedia(std::unique_ptr<MediaSource> source) : source_(std::move(source)) {}

    Kind kind() const override {
        switch (source_->kind()) {
        case MediaKind::Avi:
            return Kind::Avi;
        case MediaKind::Wave:
            return Kind::Wave;
        case MediaKind::Stream:
            return Kind::Stream;
        case MediaKind::Picture:
            break;
        }
        return Kind::Picture;
    }
    bool has_audio() const override { return source_->has_audio(); }
    Surface* frame_surface() override { return source_->frame_surface(); }
    int duration_ms() const override { return source_->duration_ms(); }
    bool FrameAt(int ms) override { return source_->FrameAt(ms); }
    MediaSource* source() override { return source_.get(); }

private:
    std::unique_ptr<MediaSource> source_;
};

constexpr MediaOpener kProgramOpeners[] = {OpenWithMediaReaders};

std::span<const MediaOpener> ProgramOpeners() {
    return kProgramOpeners;
}

std::optional<std::span<const MediaOpener>>& Override() {
    static std::optional<std::span<const MediaOpener>> openers;
    return openers;
}

} // namespace

std::span<const MediaOpener> MediaOpeners() {
    return Override() ? *Override() : ProgramOpeners();
}

void SetMediaOpeners(std::span<const MediaOpener> openers) {
    Override() = openers;
}

void RestoreMediaOpeners() {
    Override().reset();
}

std::unique_ptr<ClipMedia> OpenWithMediaReaders(const std::string& path) {
    std::unique_ptr<MediaSource> source = OpenMediaFile(path);
    if (!source)
        return nullptr;
    return std::make_unique<ReaderMedia>(std::move(source));
}

std::unique_ptr<ClipMedia> OpenClipMedia(const std::string& path) {
    for (MediaOpener open : MediaOpeners())
        if (open)
            if (std::unique_ptr<ClipMedia> media = open(path))
                return media;
    return nullptr;
}

} // namespace vellum
