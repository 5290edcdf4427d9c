/*
 * Exercises the text-command media control: command strings such as open, play, status, window,
 * put and close go through Send, which returns a code and can fill an answer string. Helpers write
 * a generated WAV tone and a lossless Matroska film into a scratch folder, poll the status mode
 * until it turns, and read the position as a number. The tests cover refused commands, sound
 * played at its real pace with pause and resume, every film picture reaching a frame sink, the
 * choice of sound sink from the environment, and a SoundOutput that takes sound frames without
 * waiting.
 */
#include "platform/media_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "../media/media_files.h"
#include "../platform/scratch_folder.h"
#include "platform/surface.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using Clock = std::chrono::steady_clock;

// A second of sound, 44100 Hz stereo.
std::string WriteSound(const ScratchFolder& folder, int ms = 1000) {
    test::AudioPlan audio;
    audio.rate = 44100;
    audio.channels = 2;
    // samples counts frames of time, 44100 × ms / 1000, so 1500 ms gives 66150; the product is
    // taken in long long.
    audio.samples = 44100LL * ms / 1000;
    // Every call writes the same name, so a second sound in one folder replaces the first.
    const std::string path = folder / "tone.wav";
    // EXPECT rather than ASSERT: a failed write is reported but the path is still returned, and
    // the later open is what fails.
    EXPECT_TRUE(test::WriteMedia(path, "wav", nullptr, &audio));
    return path;
}

// The frame number times nine, shifted up eight bits, is ORed between fixed outer bits, so each of
// the film's frames gets its own colour, e.g. frame 2 gives 0x201260.
uint32_t FilmColour(int frame) {
    return 0x200000u | static_cast<uint32_t>(frame * 9) << 8 | 0x60u;
}

// Two seconds of pictures (25 fps, 32 x 24), lossless.
std::string WriteFilm(const ScratchFolder& folder) {
    // Fifty frames at 25 fps make the two seconds, each filled by FilmColour of its number.
    test::VideoPlan video = test::VideoPlan::Steady(50, 25, FilmColour);
    // A lossless codec and pixel format keep the colours exact, which the frame-sink test compares
    // pixel for pixel.
    video.codec = "ffv1";
    video.pixel_format = "bgr0";
    video.width = 32;
    video.height = 24;
    const std::string path = folder / "film.mkv";
    EXPECT_TRUE(test::WriteMedia(path, "matroska", &video, nullptr));
    return path;
}

// Polls `mode` until it answers `want` or the time runs out.
bool WaitForMode(MediaControl& control, const std::string& want, int ms) {
    // A failed Send counts as not yet, so the loop keeps polling every 10 ms until the deadline
    // instead of giving up early.
    const auto give_up = Clock::now() + std::chrono::milliseconds(ms);
    std::string mode;
    while (Clock::now() < give_up) {
        if (control.Send("status clip mode", &mode) == kMediaOk && mode == want)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int Position(MediaControl& control) {
    std::string answer;
    EXPECT_EQ(control.Send("status clip position", &answer), kMediaOk);
    // atoi gives 0 for an empty or non-numeric answer, so a failed status shows as position 0
    // beside the failed expectation.
    return std::atoi(answer.c_str());
}

// Command texts that are refused before any file plays, and why.
TEST(MediaControl, RefusesMalformedCommandsAndUnknownDevices) {
    ScratchFolder folder;
    const std::string sound = WriteSound(folder);
    struct Case {
        const char* command;
        int answer;
    };
    // Sent to one control that stays closed throughout: an empty text and unknown verbs are
    // unknown commands, a command naming an alias that is not open is an unknown alias, a file
    // that cannot be opened (an empty name included) cannot open, and an unquoted name or a
    // missing alias name is a bad argument.
    const Case closed[] = {
        {"", kMediaUnknownCommand},
        {"play", kMediaUnknownCommand},
        {"rewind clip", kMediaUnknownCommand},
        {"status clip mode", kMediaUnknownAlias},
        {"close clip", kMediaUnknownAlias},
        {"open \"/no/such/file.wav\" alias clip", kMediaCannotOpen},
        {"open \"\" alias clip", kMediaCannotOpen},
        {"open file.wav clip", kMediaBadArgument},
        {"open \"file.wav\" alias", kMediaBadArgument},
    };
    MediaControl control;
    for (const Case& c : closed) {
        // Preset so the next check proves a refused command clears the answer rather than leaving
        // it untouched.
        std::string answer = "left over";
        EXPECT_EQ(control.Send(c.command, &answer), c.answer) << c.command;
        EXPECT_EQ(answer, "") << c.command;
    }
    // None of the refusals, the failed opens included, left a file open.
    EXPECT_FALSE(control.is_open());

    // Upper-case keywords are accepted, so the verb and the alias keyword are read without regard
    // to case.
    ASSERT_EQ(control.Send("OPEN \"" + sound + "\" ALIAS clip"), kMediaOk);
    EXPECT_TRUE(control.is_open());
    const std::string second = "open \"" + sound + "\" alias other";
    // With a file open: the same file under a second alias, an unknown alias and an unknown status
    // item are refused; frames as time format are refused while milliseconds and MS are taken; a
    // window handle must be a number and needs a frame sink; put needs four numbers, no negative
    // one and no trailing letters; play takes only a non-negative number after from.
    const Case open[] = {
        {second.c_str(), kMediaAlreadyOpen},
        {"status other mode", kMediaUnknownAlias},
        {"status clip colour", kMediaUnknownCommand},
        {"status clip", kMediaBadArgument},
        {"set clip time format frames", kMediaBadArgument},
        {"set clip time format milliseconds", kMediaOk},
        {"Set Clip Time Format MS", kMediaOk},
        {"window clip handle 12", kMediaNoWindow}, // no frame sink: nowhere to show
        {"window clip handle x", kMediaBadArgument},
        {"put clip destination at 1 2 3", kMediaBadArgument},
        {"put clip destination at 1 2 -3 4", kMediaBadArgument},
        {"put clip destination at 1 2 3 4x", kMediaBadArgument},
        {"put clip destination at 10 20 300 200", kMediaOk},
        {"play clip from -5", kMediaBadArgument},
        {"play clip from soon", kMediaBadArgument},
        {"play clip at 5", kMediaBadArgument},
    };
    for (const Case& c : open)
        EXPECT_EQ(control.Send(c.command), c.answer) << c.command;
    // The put command reads x, y, width and height, and the control keeps them as edges: 10 + 300
    // = 310 and 20 + 200 = 220.
    EXPECT_EQ(control.destination(), (Rect{10, 20, 310, 220}));

    std::string answer;
    EXPECT_EQ(control.Send("status clip mode", &answer), kMediaOk);
    EXPECT_EQ(answer, "stopped");
    EXPECT_EQ(control.Send("status clip length", &answer), kMediaOk);
    // One second of sound, with 5 ms of slack for rounding in the length.
    EXPECT_NEAR(std::atoi(answer.c_str()), 1000, 5);
    EXPECT_EQ(control.Send("close clip"), kMediaOk);
    EXPECT_FALSE(control.is_open());
    // After closing, the alias is gone, so a second close is an unknown alias.
    EXPECT_EQ(control.Send("close clip"), kMediaUnknownAlias);
}

// A sound file at its natural pace through the silent sink: the mode goes
// to "playing", the position follows the clock, and at the end the mode
// answers "stopped".
TEST(MediaControl, PlaysASoundToItsEndAtItsNaturalPace) {
    ScratchFolder folder;
    const std::string sound = WriteSound(folder, 1500);
    // The silent sink lets the test run without an audio device while the position is still paced
    // by the clock, as the timing checks below require.
    MediaControl control(SoundSink::kSilent);
    ASSERT_EQ(control.Send("open \"" + sound + "\" alias clip"), kMediaOk);
    ASSERT_EQ(control.Send("set clip time format milliseconds"), kMediaOk);
    // Taken before play, so the measured time includes starting the playback.
    const auto began = Clock::now();
    ASSERT_EQ(control.Send("play clip from 500"), kMediaOk);
    ASSERT_TRUE(WaitForMode(control, "playing", 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int p = Position(control);
    EXPECT_GE(p, 700);  // from 500, 300 ms on
    EXPECT_LT(p, 1500); // not played through at once
    ASSERT_TRUE(WaitForMode(control, "stopped", 5000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
    // From 500 to the end at 1500 is 1000 ms; 900 leaves room for timer granularity while still
    // catching a play that finishes at once.
    EXPECT_GE(took.count(), 900); // the last second, in real time
    // At the end the position rests at the length, within 5 ms.
    EXPECT_NEAR(Position(control), 1500, 5);

    // Paused and resumed, then played again from the start.
    ASSERT_EQ(control.Send("play clip from 0"), kMediaOk);
    ASSERT_TRUE(WaitForMode(control, "playing", 5000));
    // The mode is read once right after pause, with no polling, so pause must have taken effect
    // when Send returns.
    ASSERT_EQ(control.Send("pause clip"), kMediaOk);
    std::string mode;
    control.Send("status clip mode", &mode);
    EXPECT_EQ(mode, "paused");
    const int held = Position(control);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // While paused the position holds within 30 ms across 200 ms of waiting.
    EXPECT_NEAR(Position(control), held, 30);
    ASSERT_EQ(control.Send("resume clip"), kMediaOk);
    ASSERT_TRUE(WaitForMode(control, "playing", 5000));
    // Stop too takes effect before Send returns, as the next status reads stopped without waiting.
    ASSERT_EQ(control.Send("stop clip"), kMediaOk);
    control.Send("status clip mode", &mode);
    EXPECT_EQ(mode, "stopped");
    EXPECT_EQ(control.Send("close clip"), kMediaOk);
}

// Pictures reach the frame sink with their colours and positions; the
// window and destination commands are then accepted.
TEST(MediaControl, HandsEveryPictureToTheFrameSink) {
    ScratchFolder folder;
    const std::string film = WriteFilm(folder);
    std::mutex lock;
    int frames = 0;
    int last_position = -1;
    bool in_order = true;
    bool colours_match = true;
    MediaControl control;
    // The counters are changed under the mutex, which the test also takes before reading them at
    // the end; the sink is set before the window command, which is refused without one.
    control.SetFrameSink([&](Surface& frame, int position) {
        std::lock_guard<std::mutex> guard(lock);
        ++frames;
        // Positions must rise strictly; one repeated or earlier position clears in_order for good.
        in_order = in_order && position > last_position;
        last_position = position;
        SurfaceLock pixels(frame);
        // An ASSERT inside the lambda only returns from the lambda, so a failed lock skips that
        // frame's remaining checks.
        ASSERT_TRUE(pixels);
        EXPECT_EQ(frame.width(), 32);
        EXPECT_EQ(frame.height(), 24);
        // Rounds the millisecond position to the nearest 40 ms frame: 1000 and 1019 give 25, 1020
        // gives 26.
        const int index = (position + 20) / 40; // 25 fps
        const bool match = pixels.row(12)[16] == test::Opaque(FilmColour(index));
        // Only the first mismatch is reported, so a steady colour offset does not log one failure
        // per frame.
        if (!match && colours_match)
            ADD_FAILURE() << std::hex << "at " << std::dec << position << " ms: " << std::hex
                          << pixels.row(12)[16] << " for " << test::Opaque(FilmColour(index));
        colours_match = colours_match && match;
    });
    ASSERT_EQ(control.Send("open \"" + film + "\" alias clip"), kMediaOk);
    EXPECT_EQ(control.Send("window clip handle 77"), kMediaOk);
    EXPECT_EQ(control.window_handle(), 77);
    EXPECT_EQ(control.Send("put clip destination at 0 0 320 240"), kMediaOk);
    // Starting at 1000 ms plays the second half, frames 25 to 49.
    ASSERT_EQ(control.Send("play clip from 1000"), kMediaOk);
    ASSERT_TRUE(WaitForMode(control, "stopped", 8000));
    EXPECT_EQ(control.Send("close clip"), kMediaOk);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_GE(frames, 20); // the last second's 25, a few may be dropped when late
    EXPECT_LE(frames, 26);
    EXPECT_TRUE(in_order);
    EXPECT_TRUE(colours_match);
    // The last frame, number 49, starts at 49 × 40 = 1960 ms.
    EXPECT_GE(last_position, 1900);
}

TEST(MediaControl, TheEnvironmentChoosesTheSilentSink) {
    // The variable is saved first and restored, or unset again, at the end, so later tests see the
    // environment as it was.
    const char* kept = std::getenv("VELLUM_AUDIO_SINK");
    const std::string saved = kept ? kept : "";
    struct Case {
        const char* value;
        SoundSink sink;
    };
    // null in either case and fake choose the silent sink; pulse and the empty value choose the
    // device.
    for (const Case& c : {Case{"null", SoundSink::kSilent}, Case{"NULL", SoundSink::kSilent},
                          Case{"fake", SoundSink::kSilent}, Case{"pulse", SoundSink::kDevice},
                          Case{"", SoundSink::kDevice}}) {
        setenv("VELLUM_AUDIO_SINK", c.value, 1);
        EXPECT_EQ(SoundSinkFromEnvironment(), c.sink) << c.value;
    }
    if (kept)
        setenv("VELLUM_AUDIO_SINK", saved.c_str(), 1);
    else
        unsetenv("VELLUM_AUDIO_SINK");
}

TEST(SoundOutput, TakesSoundWithoutWaitingOnTheSilentSink) {
    std::unique_ptr<SoundOutput> output = SoundOutput::Open(SoundSink::kSilent);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->silent());
    // 1764 frames of two channels each, every sample 1000.
    std::vector<std::int16_t> period(1764 * 2, 1000);
    const auto began = Clock::now();
    // 250 periods of 1764 frames are 441000 frames, the ten seconds, and must be taken in under
    // two seconds.
    for (int i = 0; i < 250; ++i) // ten seconds of sound
        ASSERT_TRUE(output->Write(period.data(), 1764));
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(2));
    // frames_written counts frames, not samples: 250 × 1764 = 441000.
    EXPECT_EQ(output->frames_written(), 441000u);
    // A write of zero frames still succeeds.
    EXPECT_TRUE(output->Write(period.data(), 0));
}

// Asked for the device on a machine that may have none, the output still
// opens (falling back to the silent sink) and takes sound without waiting.
TEST(SoundOutput, TheDeviceFallsBackToTheSilentSinkWhenNoneOpens) {
    // On a machine without a device the open must still return an output rather than null.
    std::unique_ptr<SoundOutput> output = SoundOutput::Open(SoundSink::kDevice);
    ASSERT_TRUE(output);
    std::vector<std::int16_t> period(1764 * 2, 0);
    const auto began = Clock::now();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(output->Write(period.data(), 1764));
    // Ten periods in under a second show the writes do not wait on a device that is absent.
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(1));
    // 10 × 1764 = 17640 frames are counted whichever sink opened.
    EXPECT_EQ(output->frames_written(), 17640u);
}

} // namespace
} // namespace vellum
