#pragma once
// A make written as one PNG file per picture: "<name>_00000.png",
// "<name>_00001.png", ... beside the output name. The pictures are written
// into a private folder beside it and moved into place only by Finish, so a
// make abandoned on the way (closed or destroyed unfinished) leaves nothing.

#include <cstdint>
#include <memory>
#include <string>

namespace vellum::mediaout {

class PngSequenceWriter {
public:
    PngSequenceWriter();
    ~PngSequenceWriter();
    PngSequenceWriter(const PngSequenceWriter&) = delete;
    PngSequenceWriter& operator=(const PngSequenceWriter&) = delete;

    // `path` names the sequence ("out.png" gives "out_00000.png", ...);
    // compression 0 (fast) to 9 (small).
    bool Open(const std::string& path, int width, int height, int compression);
    // One BGRA picture, top row first, rows `pitch` pixels apart.
    bool Write(const std::uint32_t* pixels, int pitch);
    // Moves every picture written into place and removes the private folder.
    bool Finish();
    // Ends the sequence; pictures not yet finished are removed.
    void Close();

    // The name of picture `index` of a sequence named `path`.
    static std::string PictureName(const std::string& path, int index);
    int written() const { return written_; }
    const std::string& error() const { return error_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string path_;
    std::string folder_; // the private folder; empty when none
    int written_ = 0;
    std::string error_;
};

} // namespace vellum::mediaout
