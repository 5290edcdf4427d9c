/*
 * Writes a make as numbered PNG files, encoding each BGRA picture through the PNG encoder into a
 * hidden folder that sits beside the output name. Open sets up the encoder, the pixel converter
 * and that folder. Write converts, encodes and saves one picture per call under its final file
 * name. Finish moves every saved picture to its final place. Close, also run by the destructor and
 * at the start of Open, frees the encoder state and deletes the folder with whatever remains in
 * it, so a sequence that was never finished leaves nothing behind.
 */
#include "png_sequence.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "media_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace vellum::mediaout {

namespace {

constexpr int kMaxSide = 16384;
constexpr int kMaxPictures = 99999; // the five digits of the names

} // namespace

// Holds the library objects of an open sequence. It reaches state_ only when Open fully succeeds,
// so a non-null state_ means everything in it is ready.
struct PngSequenceWriter::State {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int width = 0;
    int height = 0;

    // Each free call accepts null, so a State left half built by a failed Open is released without
    // extra checks.
    ~State() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

PngSequenceWriter::PngSequenceWriter() = default;

PngSequenceWriter::~PngSequenceWriter() {
    Close();
}

namespace {

// A new folder, hidden, in the folder of `path`; empty on failure.
std::string MakeFolderBeside(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // mkdtemp replaces the trailing XXXXXX in place, so "/a/out.png" gives a folder like
    // "/a/.out.png.<six characters>". Without a parent path, "." is used.
    std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    if (!::mkdtemp(name.data()))
        return {};
    return name;
}

// Where picture `index` waits in the private folder.
std::string WaitingName(const std::string& folder, const std::string& path, int index) {
    // Keeps the picture's final file name, so "/a/out.png" with index 3 waits as
    // "<folder>/out_00003.png".
    return folder + "/" +
           std::filesystem::path(PngSequenceWriter::PictureName(path, index)).filename().string();
}

} // namespace

std::string PngSequenceWriter::PictureName(const std::string& path, int index) {
    char number[16];
    // Pads the index to five digits: 42 becomes "_00042". The "out.png" example in the header then
    // gives "out_00042.png".
    std::snprintf(number, sizeof number, "_%05d", index);
    const std::string extension = ExtensionOf(path);
    return path.substr(0, path.size() - extension.size()) + number + ".png";
}

bool PngSequenceWriter::Open(const std::string& path, int width, int height, int compression) {
    // Closing first drops any earlier sequence and its private folder before a new one starts.
    Close();
    error_.clear();
    written_ = 0;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        error_ = "picture size out of range";
        return false;
    }
    auto state = std::make_unique<State>();
    const AVCodec* png = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!png || !(state->codec = avcodec_alloc_context3(png))) {
        error_ = "no PNG encoder";
        return false;
    }
    state->codec->width = width;
    state->codec->height = height;
    state->codec->pix_fmt = AV_PIX_FMT_RGB24;
    // The encoder needs a time base to open; the timestamps given are just picture counts.
    state->codec->time_base = AVRational{1, 25};
    state->codec->compression_level = compression;
    state->frame = av_frame_alloc();
    state->packet = av_packet_alloc();
    // Source and destination sizes are equal, so only the pixel layout changes and the cheapest
    // point filter is enough.
    state->scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_RGB24,
                                   SWS_POINT, nullptr, nullptr, nullptr);
    if (avcodec_open2(state->codec, png, nullptr) < 0 || !state->frame || !state->packet ||
        !state->scaler) {
        error_ = "cannot open the PNG encoder";
        return false;
    }
    state->frame->format = AV_PIX_FMT_RGB24;
    state->frame->width = width;
    state->frame->height = height;
    if (av_frame_get_buffer(state->frame, 0) < 0) {
        error_ = "out of memory";
        return false;
    }
    state->width = width;
    state->height = height;
    // The folder is created last, so every earlier failure leaves nothing on disk. A failure here
    // still frees the local state when it goes out of scope.
    folder_ = MakeFolderBeside(path);
    if (folder_.empty()) {
        error_ = "cannot create a folder beside " + path + ": " + std::strerror(errno);
        return false;
    }
    state_ = std::move(state);
    path_ = path;
    return true;
}

bool PngSequenceWriter::Write(const std::uint32_t* pixels, int pitch) {
    // pitch is counted in pixels, so it must be at least the width.
    if (!state_ || !pixels || pitch < state_->width)
        return false;
    if (written_ >= kMaxPictures) {
        error_ = "too many pictures for one sequence";
        return false;
    }
    State& s = *state_;
    // The encoder may still reference the frame's buffer from the previous picture, so the frame
    // is made writable before it is overwritten.
    if (av_frame_make_writable(s.frame) < 0)
        return false;
    const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(pixels)};
    // Four bytes per BGRA pixel: a pitch of 2048 pixels gives 8192 bytes per row.
    const int strides[1] = {pitch * 4};
    sws_scale(s.scaler, planes, strides, 0, s.height, s.frame->data, s.frame->linesize);
    s.frame->pts = written_;
    // Exactly one packet is taken back for each frame sent; if none is available, the picture
    // counts as failed.
    if (avcodec_send_frame(s.codec, s.frame) < 0 || avcodec_receive_packet(s.codec, s.packet) < 0) {
        error_ = "PNG encoding failed";
        return false;
    }
    const std::string name = WaitingName(folder_, path_, written_);
    bool ok = false;
    if (std::FILE* file = std::fopen(name.c_str(), "wb")) {
        ok = std::fwrite(s.packet->data, 1, static_cast<std::size_t>(s.packet->size), file) ==
             static_cast<std::size_t>(s.packet->size);
        ok = std::fclose(file) == 0 && ok;
    }
    // Saves errno from fopen, fwrite or fclose, because removing the partial file can overwrite it
    // before the message reads it.
    const int failure = errno;
    if (!ok)
        std::remove(name.c_str());
    errno = failure;
    // Releases the packet's data so the next receive starts from an empty packet.
    av_packet_unref(s.packet);
    if (!ok) {
        error_ = "cannot write " + name + ": " + std::strerror(errno);
        return false;
    }
    // The count rises only on success, so waiting names stay consecutive from 0, as Finish
    // expects.
    ++written_;
    return true;
}

bool PngSequenceWriter::Finish() {
    if (!state_)
        return false;
    // Moves pictures in index order. If one move fails, the earlier pictures stay in place, and
    // Close deletes the remaining ones with the folder.
    for (int i = 0; i < written_; ++i) {
        const std::string name = PictureName(path_, i);
        if (!ReplaceWith(WaitingName(folder_, path_, i), name)) {
            error_ = "cannot move " + name + " into place: " + std::strerror(errno);
            Close();
            return false;
        }
    }
    Close();
    return true;
}

// Keeps written_, path_ and error_, so the count and the last error can still be read after
// closing. A failure to remove the folder is ignored.
void PngSequenceWriter::Close() {
    state_.reset();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

} // namespace vellum::mediaout
