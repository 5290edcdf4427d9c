#include "png_sequence.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

struct PngSequenceWriter::State {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int width = 0;
    int height = 0;

    ~State() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

PngSequenceWriter::PngSequenceWriter() = default;
PngSequenceWriter::~PngSequenceWriter() = default;

std::string PngSequenceWriter::PictureName(const std::string& path, int index) {
    char number[16];
    std::snprintf(number, sizeof number, "_%05d", index);
    const std::string extension = ExtensionOf(path);
    return path.substr(0, path.size() - extension.size()) + number + ".png";
}

bool PngSequenceWriter::Open(const std::string& path, int width, int height, int compression) {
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
    state->codec->time_base = AVRational{1, 25};
    state->codec->compression_level = compression;
    state->frame = av_frame_alloc();
    state->packet = av_packet_alloc();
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
    state_ = std::move(state);
    path_ = path;
    return true;
}

bool PngSequenceWriter::Write(const std::uint32_t* pixels, int pitch) {
    if (!state_ || !pixels || pitch < state_->width)
        return false;
    if (written_ >= kMaxPictures) {
        error_ = "too many pictures for one sequence";
        return false;
    }
    State& s = *state_;
    if (av_frame_make_writable(s.frame) < 0)
        return false;
    const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(pixels)};
    const int strides[1] = {pitch * 4};
    sws_scale(s.scaler, planes, strides, 0, s.height, s.frame->data, s.frame->linesize);
    s.frame->pts = written_;
    if (avcodec_send_frame(s.codec, s.frame) < 0 || avcodec_receive_packet(s.codec, s.packet) < 0) {
        error_ = "PNG encoding failed";
        return false;
    }
    const std::string name = PictureName(path_, written_);
    const std::string temporary = CreateTemporaryBeside(name);
    bool ok = false;
    if (!temporary.empty()) {
        if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
            ok = std::fwrite(s.packet->data, 1, static_cast<std::size_t>(s.packet->size), file) ==
                 static_cast<std::size_t>(s.packet->size);
            ok = std::fclose(file) == 0 && ok;
        }
        ok = ok && ReplaceWith(temporary, name);
        if (!ok)
            std::remove(temporary.c_str());
    }
    av_packet_unref(s.packet);
    if (!ok) {
        error_ = "cannot write " + name + ": " + std::strerror(errno);
        return false;
    }
    ++written_;
    return true;
}

void PngSequenceWriter::Close() {
    state_.reset();
}

} // namespace vellum::mediaout
