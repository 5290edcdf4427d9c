#pragma once
// `vellum --join PART... [--audio SOUND.wav] -o OUT`: the parts of a make
// split over machines (`--make ... --segment K/N`) put together into one
// file by copying their coded pictures, with the sound made once
// (`--make ... --audio-only`) added as a single make writes it. The parts
// may be given in any order; they must be all the parts of one make and
// whole, or nothing is written.

#include <string>
#include <vector>

namespace vellum {

struct JoinArguments {
    std::vector<std::string> parts;
    std::string sound; // empty: pictures only
    std::string output;
};

// False, with a one-line reason, when there is no part, no -o, an option is
// repeated or has no value.
bool ParseJoinArguments(const std::vector<std::string>& arguments, JoinArguments* request,
                        std::string* error);

// Checks the parts and the sound and writes the joined file. False, with a
// one-line reason; the output is then neither written nor touched.
bool JoinMake(const JoinArguments& request, std::string* error);

// The whole command: parse, join, report. The process exit code.
int RunJoinCommand(const std::vector<std::string>& arguments);

} // namespace vellum
