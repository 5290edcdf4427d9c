#pragma once
// The media side of joining the parts of a make split over machines: reading
// a part file (its tag, its pictures' stream, whether it is whole) and
// writing the joined file by copying the parts' coded pictures and a sound
// file's coded sound, never decoding either.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vellum {

// What a part file holds, read with every packet checked.
struct PartFileInfo {
    std::string comment;    // the container's comment tag (the part's tag)
    std::string container;  // the demuxer's name
    std::string codec;      // the pictures' codec
    std::vector<std::uint8_t> codec_setup; // the codec's extra data (H.264 headers)
    int width = 0;
    int height = 0;
    long packets = 0;       // pictures, each read in full
    bool first_is_key = false;
    // A part without frames may have no picture stream at all (an MP4
    // keeps no empty track).
    bool has_pictures = false;
    bool has_sound = false;
    // The container's other tags (title, author, ...), as the join keeps them.
    std::vector<std::pair<std::string, std::string>> metadata;
};

// False, with a reason ("cannot be read", "is cut short", ...), when the file
// cannot be opened or a packet cannot be read whole.
bool ReadPartFile(const std::string& path, PartFileInfo* info, std::string* error);

// PCM sound as the make writes it (16-bit stereo at `rate`), read in slices.
class PcmSoundReader {
public:
    PcmSoundReader();
    ~PcmSoundReader();
    PcmSoundReader(const PcmSoundReader&) = delete;
    PcmSoundReader& operator=(const PcmSoundReader&) = delete;

    // False with a reason when the file is not 16-bit stereo PCM at `rate`.
    bool Open(const std::string& path, int rate, std::string* error);
    // Up to `frames` stereo frames into `samples`; 0 at the end, -1 on a
    // read error.
    int Read(std::int16_t* samples, int frames);

private:
    struct State;
    State* state_ = nullptr;
};

// One part as the join copies it: its file and, frame by frame, the number
// its file gives the frame and the number the single make gives it.
struct JoinPart {
    std::string path;
    std::vector<std::int64_t> file_numbers;
    std::vector<std::int64_t> make_numbers;
};

struct JoinRequest {
    std::vector<JoinPart> parts; // in frame order, at least one with frames
    int rate = 0;                // frames a second; numbers count frame periods
    std::string sound;           // a file whose first sound stream is copied; empty: none
    std::string output;          // the container by its extension
    std::vector<std::pair<std::string, std::string>> metadata;
};

// Writes the joined file under a temporary name beside the output and moves
// it into place once complete; on failure nothing is left at the output
// (an existing file stays as it was). False with a reason.
bool JoinMediaParts(const JoinRequest& request, std::string* error);

} // namespace vellum
