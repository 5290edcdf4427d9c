// A project whose output size id names no size (a damaged or foreign file)
// makes and composites at 320 x 240, and the program says so in one line.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../headless_command.h"
#include "../project/project_builder.h"
#include "media_probe.h"
#include "project/clip.h"
#include "project/clip_model.h"
#include "project/open_media.h"

namespace vellum {
namespace {

using testing_support::ProgramRun;
using testing_support::RunProgram;

constexpr int kUnknownSizeId = 999;

std::vector<std::uint8_t> ProjectBytes(int size_id) {
    Clip root(nullptr, nullptr, nullptr);
    EXPECT_TRUE(SetVideoFormat(root, size_id));
    root.SetRange(0, 1000);
    Clip* gradient = root.AppendClip(std::make_unique<Clip>(nullptr));
    EXPECT_TRUE(CreateGenerator(*gradient, kClipTypeGradient));
    gradient->SetRange(0, 1000);
    return test::SaveToBytes(root);
}

// A 720 x 576 project whose stored size id is then overwritten in the file
// with one no table knows, as a damaged file would hold it. Where the id
// lies is found by saving the project with two different sizes.
void SaveProjectWithUnknownSize(const std::string& path) {
    std::vector<std::uint8_t> bytes = ProjectBytes(320);
    const std::vector<std::uint8_t> other = ProjectBytes(321);
    ASSERT_EQ(bytes.size(), other.size());
    const auto differs = std::mismatch(bytes.begin(), bytes.end(), other.begin());
    ASSERT_NE(differs.first, bytes.end());
    const std::size_t at = static_cast<std::size_t>(differs.first - bytes.begin());
    ASSERT_TRUE(std::equal(bytes.begin() + at + 1, bytes.end(), other.begin() + at + 1));
    ASSERT_EQ(bytes[at], 320 & 0xFF);
    ASSERT_EQ(bytes[at + 1], 320 >> 8);
    bytes[at] = kUnknownSizeId & 0xFF;
    bytes[at + 1] = kUnknownSizeId >> 8;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

using UnknownOutputSize = testing_support::HeadlessCommandTest<SaveProjectWithUnknownSize>;

std::string NoteLine(const std::string& project, const std::string& doing) {
    return "vellum: " + project + ": output size id 999 is unknown; " + doing +
           " at 320 x 240\n";
}

TEST_F(UnknownOutputSize, TheFrameIs320By240AndTheProgramSaysSo) {
    const std::string out = folder_ / "frame.bmp";
    const ProgramRun run = RunProgram("--frame " + project_ + " --at 0.5 -o " + out);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, NoteLine(project_, "compositing"));
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(out), "BMP"));
    EXPECT_EQ(image.width(), 320);
    EXPECT_EQ(image.height(), 240);
}

TEST_F(UnknownOutputSize, TheMakeIs320By240AndTheProgramSaysSoOnce) {
    const std::string out = folder_ / "made.avi";
    const ProgramRun run = RunProgram("--make " + project_ + " -o " + out);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string note = NoteLine(project_, "making");
    EXPECT_EQ(run.output.rfind(note, 0), 0u) << run.output;
    const std::size_t said = run.output.find("is unknown");
    EXPECT_EQ(run.output.find("is unknown", said + 1), std::string::npos) << run.output;
    const test::ProbedFile probed = test::ProbeMedia(out);
    ASSERT_TRUE(probed.ok);
    const test::ProbedStream* video = probed.Find(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
}

// What a failing command says stays its one line.
TEST_F(UnknownOutputSize, AFailureIsStillOneLine) {
    testing_support::ExpectOneLineFailure(
        {"--frame " + project_ + " --at 9 -o " + (folder_ / "late.bmp"), 1, "outside"});
}

} // namespace
} // namespace vellum
