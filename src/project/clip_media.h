#pragma once
// What a media clip holds once its file has opened: one reader (AVI, WAVE or
// media stream) or one still picture. The media readers implement this; the
// clip model only asks what the media offers.
//
// Opening tries the openers of MediaOpeners() in order (AVI, WAVE, media
// stream, still picture) and keeps the first that opens. The list is the one
// place where the readers are wired in.

#include <memory>
#include <span>
#include <string>

namespace vellum {

class ClipSoundCache;
class MediaSource;
class Surface;

class ClipMedia {
public:
    enum class Kind { Avi, Wave, Stream, Picture };

    virtual ~ClipMedia() = default;

    virtual Kind kind() const = 0;
    virtual bool has_audio() const = 0;
    // The picture the clip shows (the still picture or the reader's frame);
    // none for sound-only media.
    virtual Surface* frame_surface() = 0;
    // Whether the media has pictures, and their size, known without reading
    // one (media shared with other clips may hold no picture of its own yet).
    virtual bool has_video() const { return const_cast<ClipMedia*>(this)->frame_surface(); }
    virtual int width() const;
    virtual int height() const;
    // The media's duration in milliseconds; 10000 for a still picture.
    virtual int duration_ms() const = 0;
    // Draws the picture of media time ms into the frame surface; true when
    // it did (a still picture always shows itself).
    virtual bool FrameAt(int ms) = 0;
    // Starts drawing the picture of media time ms on another thread, so that
    // the FrameAt(ms) that follows finds it drawn; the frame surface may
    // change from now on. Media that cannot does nothing.
    virtual void DecodeAhead(int /*ms*/) {}
    // The readers behind the media (the sound mix reads them); none for
    // media that no reader opened.
    virtual MediaSource* source() { return nullptr; }
    // A sound cache reading the media's sound (the mixer keeps one per
    // clip); none without sound. The media must outlive it.
    virtual std::unique_ptr<ClipSoundCache> MakeSoundCache();
    // Whether the picture of time 0 reads: media that cannot show its first
    // picture is refused when it is opened.
    virtual bool ReadsFirstFrame() { return FrameAt(0); }

    // Whether the frame surface holds the picture of media time ms, so that
    // a render asking for the same time again reads nothing. New media holds
    // none. The rendering thread's alone.
    bool holds_frame(int ms) const { return holds_frame_ && held_ms_ == ms && keeps_frame(); }
    void set_held_frame(int ms) {
        held_ms_ = ms;
        holds_frame_ = true;
    }

protected:
    // False once the frame surface may have been drawn over by another clip
    // sharing it.
    virtual bool keeps_frame() const { return true; }

private:
    bool holds_frame_ = false;
    int held_ms_ = 0;
};

// None when the opener cannot read the file.
using MediaOpener = std::unique_ptr<ClipMedia> (*)(const std::string& path);

// The openers in the order they are tried.
std::span<const MediaOpener> MediaOpeners();

// Replaces the list (tests); RestoreMediaOpeners goes back to the program's
// own. The list must outlive its use.
void SetMediaOpeners(std::span<const MediaOpener> openers);
void RestoreMediaOpeners();

// The program's own opener: the media readers, tried in their order.
std::unique_ptr<ClipMedia> OpenWithMediaReaders(const std::string& path);

// The first opener that reads the file, or none.
std::unique_ptr<ClipMedia> OpenClipMedia(const std::string& path);

} // namespace vellum
