#include "app/headless_frame.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../headless_command.h"
#include "../project/project_builder.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/open_media.h"
#include "render/effect.h"
#include "render/effect_factory.h"

namespace vellum {
namespace {

using testing_support::FailingCommand;
using testing_support::ProgramRun;
using testing_support::RunProgram;

// 320 x 240, 4 s long:
//   layer 1  a gradient over the whole frame with "Frame Style 1" (grey rings)
//   layer 0  the text "Hello" in white, on the right half from 1 s on, with
//            pre-effect opacity 0
//   Master   "Up Side Down"
void SaveProject(const std::string& path) {
    Clip root(nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetVideoFormat(root, 82));
    root.SetRange(0, 4000);

    Clip* gradient = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*gradient, kClipTypeGradient));
    gradient->SetRange(0, 4000);
    gradient->header().track = 1;
    ASSERT_TRUE(
        gradient->AppendVideoEffect(CreateVideoEffect(effect_type::kFrameStyle1, *gradient)));

    Clip* text = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*text, kClipTypeText));
    ASSERT_TRUE(SetHeaderText(text->header().name, "Hello"));
    text->SetRange(1000, 3000);
    ASSERT_TRUE(SetDestinationRect(*text, 0, {0.5, 0, 1, 1}));
    // The text's own alpha (only the letters opaque) rather than an opaque box.
    ASSERT_TRUE(text->variables().set_value(554, 0, 0.0));

    ASSERT_TRUE(root.AppendVideoEffect(CreateVideoEffect(effect_type::kUpSideDown, root)));
    ASSERT_TRUE(test::SaveToFile(root, path));
}

using FrameCommand = testing_support::HeadlessCommandTest<SaveProject>;

TEST_F(FrameCommand, RendersTheProjectAtTheGivenTime) {
    const std::string out = folder_ / "frame.bmp";
    const ProgramRun run = RunProgram("--frame " + project_ + " --at 2.5 -o " + out);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "");
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(out), "BMP"));
    ASSERT_EQ(image.width(), 320);
    ASSERT_EQ(image.height(), 240);
    // Frame Style 1 rings in grey 127 along the edges (upside down, still edges).
    EXPECT_EQ(image.pixel(0, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(image.pixel(319, 239), 0xFF7F7F7Fu);
    // Inside the rings the gradient, turned upside down by the Master effect:
    // the top row of the picture is the gradient's row 239, near red at the left.
    const QRgb near_left_bottom = image.pixel(60, 60);
    EXPECT_GT(qRed(near_left_bottom), qGreen(near_left_bottom));
    // White text on the right half, none on the left half.
    int left = 0;
    int right = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (image.pixel(x, y) == 0xFFFFFFFFu)
                ++(x < 160 ? left : right);
    EXPECT_GT(right, 50);
    EXPECT_EQ(left, 0);
}

TEST_F(FrameCommand, BeforeTheTextClipOnlyTheGradientShows) {
    const std::string out = folder_ / "early.bmp";
    ASSERT_EQ(RunProgram("--frame " + project_ + " -o " + out + " --at 0.5").exit_code, 0);
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(out), "BMP"));
    int white = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 160; x < 320; ++x)
            white += image.pixel(x, y) == 0xFFFFFFFFu;
    EXPECT_EQ(white, 0);
}

// Each failure: one line on stderr, a non-zero exit, nothing written over.
TEST_F(FrameCommand, FailuresAreOneClearLine) {
    const std::string kept = folder_ / "kept.bmp";
    testing_support::WriteText(kept, "old picture");
    testing_support::WriteText(folder_ / "garbage.vpr", "not a project at all");
    const FailingCommand cases[] = {
        {"--frame " + (folder_ / "missing.vpr") + " --at 1 -o " + kept, 1, "cannot open project"},
        {"--frame " + (folder_ / "garbage.vpr") + " --at 1 -o " + kept, 1, "cannot read project"},
        {"--frame " + project_ + " --at 4.001 -o " + kept, 1, "outside"},
        {"--frame " + project_ + " --at -1 -o " + kept, 1, "outside"},
        {"--frame " + project_ + " --at soon -o " + kept, 1, "not a number"},
        {"--frame " + project_ + " --at 1 -o " + (folder_ / "no/such/folder.bmp"), 1,
         "cannot write"},
        {"--frame " + project_ + " --at 1", 2, "-o FILE.bmp is missing"},
        {"--frame --at 1 -o " + kept, 2, "needs a project"},
    };
    for (const FailingCommand& c : cases)
        testing_support::ExpectOneLineFailure(c);
    EXPECT_EQ(testing_support::ReadText(kept), "old picture");
}

// An output that is the project itself, by its name or through a link, is
// refused and the project stays as it was.
TEST_F(FrameCommand, AnOutputThatIsTheProjectIsRefused) {
    const std::string before = testing_support::ReadText(project_);
    std::filesystem::create_symlink(project_, folder_ / "link.bmp");
    std::filesystem::create_hard_link(project_, folder_ / "hard.bmp");
    for (const std::string& out : {project_, folder_ / "link.bmp", folder_ / "hard.bmp"}) {
        testing_support::ExpectOneLineFailure(
            {"--frame " + project_ + " --at 1 -o " + out, 1, "is the project file itself"});
        EXPECT_EQ(testing_support::ReadText(project_), before) << out;
    }
}

// The picture's format follows the output's extension: PNG holds exactly the
// bitmap's pixels, JPEG is a JPEG of the same size, and a name of any other
// kind is refused rather than given bitmap bytes.
TEST_F(FrameCommand, TheOutputsExtensionChoosesThePictureFormat) {
    const std::string bitmap = folder_ / "frame.bmp";
    ASSERT_EQ(RunProgram("--frame " + project_ + " --at 2.5 -o " + bitmap).exit_code, 0);
    QImage reference;
    ASSERT_TRUE(reference.load(QString::fromStdString(bitmap), "BMP"));
    const struct {
        const char* name;
        const char* magic; // the file's first bytes
        const char* format;
        bool exact;
    } cases[] = {
        {"frame.png", "\x89PNG", "PNG", true},
        {"FRAME.PNG", "\x89PNG", "PNG", true},
        {"frame.jpg", "\xFF\xD8\xFF", "JPEG", false},
        {"frame.jpeg", "\xFF\xD8\xFF", "JPEG", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder_ / c.name;
        const ProgramRun run = RunProgram("--frame " + project_ + " --at 2.5 -o " + out);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(testing_support::ReadText(out).rfind(c.magic, 0), 0u);
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(out), c.format));
        ASSERT_EQ(image.size(), reference.size());
        if (c.exact) {
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
                      reference.convertToFormat(QImage::Format_RGB32));
        }
    }
    for (const char* refused : {"frame.gif", "frame", "frame.bmp.txt"}) {
        const std::string out = folder_ / refused;
        testing_support::ExpectOneLineFailure(
            {"--frame " + project_ + " --at 1 -o " + out, 1, ".bmp, .png or .jpg"});
        EXPECT_FALSE(std::filesystem::exists(out)) << refused;
    }
}

// A picture damaged after the project was saved: the libraries that try to
// read it keep their own words to themselves, so the failure is still one
// line; VELLUM_VERBOSE=1 shows their words, each as a line of ours.
TEST_F(FrameCommand, TheLibrariesWordsAboutDamagedMediaStayQuiet) {
    const std::string picture = folder_ / "picture.jpg";
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(0xFF336699u);
    ASSERT_TRUE(image.save(QString::fromStdString(picture), "JPG"));
    const std::string project = folder_ / "picture.vpr";
    {
        Clip root(nullptr, nullptr, nullptr);
        ASSERT_TRUE(SetVideoFormat(root, 82));
        root.SetRange(0, 1000);
        Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
        ASSERT_TRUE(OpenMedia(*clip, picture));
        clip->SetRange(0, 1000);
        ASSERT_TRUE(test::SaveToFile(root, project));
    }
    std::string damaged = testing_support::ReadText(picture).substr(0, 40);
    damaged += std::string(64, '\x17');
    testing_support::WriteText(picture, damaged);
    const std::string out = folder_ / "frame.bmp";
    testing_support::ExpectOneLineFailure(
        {"--frame " + project + " --at 0.5 -o " + out, 1, "cannot read project"});
    const ProgramRun verbose =
        RunProgram("--frame " + project + " --at 0.5 -o " + out, "env VELLUM_VERBOSE=1");
    EXPECT_EQ(verbose.exit_code, 1);
    EXPECT_NE(verbose.output.find("vellum: libjpeg: "), std::string::npos) << verbose.output;
}

TEST(FrameArguments, OrderAndMistakes) {
    FrameRequest request;
    std::string error;
    ASSERT_TRUE(ParseFrameArguments({"p.vpr", "-o", "x.bmp", "--at", "3"}, &request, &error));
    EXPECT_EQ(request.project, "p.vpr");
    EXPECT_EQ(request.seconds, "3");
    EXPECT_EQ(request.output, "x.bmp");
    const std::vector<std::string> bad[] = {
        {},
        {"p.vpr", "--at", "1", "--at", "2", "-o", "x"},
        {"p.vpr", "--at", "1", "-o"},
        {"p.vpr", "--at", "1", "-o", "x", "--extra"},
    };
    for (const auto& arguments : bad) {
        EXPECT_FALSE(ParseFrameArguments(arguments, &request, &error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace vellum
