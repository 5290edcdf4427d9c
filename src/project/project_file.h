#pragma once
// The project file: the root clip's record and nothing else. No magic, no
// file header, no checksum; integers are 32-bit little-endian.
//
// Clip record:
//   ClipHeader          sized block of 5800 (counts and type ids filled in)
//   variable table      sized block of 8, then one record per variable
//   video effects       one effect record each, in list order
//   audio effects       likewise
//   child clips         one clip record each, in arrangement order
//
// The reader is strict about structure and lenient about content. What it
// cannot interpret (a block longer than its capacity, more children or
// effects than a clip can hold, an effect type no factory knows, a truncated
// stream) ends the load of that clip with failure, keeping what was read.
// What it can interpret but not honour (a media file that is gone, a missing
// generator) fails the load as well, but reading goes on with the next record.

#include <cstdio>
#include <string>

namespace vellum {

class Clip;

// Sub arrangements nest at most this deep in a file; deeper nesting is
// refused rather than read at the cost of the stack.
inline constexpr int kMaxNestingDepth = 64;

// True when every part was written; false at the first failed write.
bool WriteClipRecord(std::FILE* stream, const Clip& clip);

// Replaces the clip's content with the record; true when everything was
// read and every media file opened. Never shows a message itself (media
// relocation asks its own questions). A workspace that could be read only in
// part forgets the project path it read, so that Save Project cannot write
// the part over the whole.
// What went wrong first while reading, for the user: which clip record and
// why ("clip record 3 (\"intro\"): the media file \"/films/a.avi\" cannot
// be opened"); empty when nothing did.
struct ProjectReadReport {
    std::string problem;
};

bool ReadClipRecord(std::FILE* stream, Clip& clip, ProjectReadReport* report = nullptr);

enum class ProjectRead { kCannotOpen, kPartly, kWhole };

// Opens the project file and reads it into the root. Media paths stored
// relative to the project (as the bundled examples keep theirs) are looked
// for in the file's folder. kCannotOpen leaves errno as fopen set it.
ProjectRead ReadProjectFile(const std::string& path, Clip& root,
                            ProjectReadReport* report = nullptr);

} // namespace vellum
