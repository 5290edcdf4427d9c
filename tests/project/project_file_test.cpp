/*
 * Checks the project reader and writer by saving Clip trees to byte vectors, changing words at
 * fixed offsets, and loading the bytes back into fresh or reused clips. Each load answers 1 for a
 * whole read and 0 for a partial or failed one. The tests check both that answer and what the tree
 * kept afterwards: clips, variables, paths and header fields. The fixture routes dialogs to a
 * ScriptedDesktop, which answers missing-media questions from a queue and records them.
 * ReadProjectFile is driven through real files in the scratch folder to check the report that
 * names the first failing record.
 */
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/scripted_desktop.h"
#include "project/clip_model.h"
#include "project/workspace_settings.h"
#include "project_builder.h"
#include "variables/variable_store.h"

namespace vellum {
namespace {

using test::I32At;
using test::LoadFromBytes;
using test::PutI32At;
using test::SaveToBytes;

// Every offset below is counted from the start of a clip record, whose header block is kHeader
// bytes long; the variable table follows it.
constexpr std::size_t kHeader = kClipHeaderBytes;

class ProjectFileTest : public ::testing::Test {
protected:
    // Installing the scripted desktop before any load means each "locate this file?" question is
    // answered from desktop_'s queue and recorded in questions().
    void SetUp() override { SetCurrentDesktop(&desktop_); }
    // The pointer is cleared because desktop_ is destroyed with the fixture and must not stay
    // registered past the test.
    void TearDown() override { SetCurrentDesktop(nullptr); }

    test::ScopedFakes fakes_;
    test::ScratchFolder folder_{"projectfile"};
    ScriptedDesktop desktop_;
};

// The first word of a record is its header block's length: 5800 here, and the later tests write
// 1436, 5000 and 6000 into the same word.
TEST_F(ProjectFileTest, EmptyProjectIsOneHeaderAndAnEmptyVariableTable) {
    Clip root(nullptr, nullptr, nullptr);
    const std::vector<std::uint8_t> bytes = SaveToBytes(root);
    ASSERT_EQ(bytes.size(), kHeader + kTableHeaderBytes);
    EXPECT_EQ(I32At(bytes, 0), 5800);
    EXPECT_EQ(I32At(bytes, 564), 0);            // children
    EXPECT_EQ(I32At(bytes, 568), 1);            // the root is an arrangement
    EXPECT_EQ(I32At(bytes, 1152), -1);          // no audio master
    EXPECT_EQ(I32At(bytes, 1176), kRootClipId); // its type
    EXPECT_EQ(bytes[1172], 1);                  // auto adjust make strip
    // The variable table right after the header holds only a size word of 8 and a zero, which
    // makes up the whole kTableHeaderBytes of an empty table.
    EXPECT_EQ(I32At(bytes, kHeader), 8);
    EXPECT_EQ(I32At(bytes, kHeader + 4), 0);
}

TEST_F(ProjectFileTest, LoadingReplacesWhatTheClipWasBefore) {
    // A file whose workspace record says it is a sub arrangement gives the
    // workspace the variables of one; the next project must not keep them.
    Clip root(nullptr, nullptr, nullptr);
    std::vector<std::uint8_t> odd = SaveToBytes(root);
    // Rewriting the type word at 1176 makes the root load as a sub arrangement, which registers
    // that type's variables on it.
    PutI32At(odd, 1176, kClipTypeSubArrangement);
    ASSERT_EQ(LoadFromBytes(root, odd), 1);
    ASSERT_GT(root.variables().count(), 0);

    Clip empty(nullptr, nullptr, nullptr);
    // Loading into the same root proves the load resets the variable store instead of merging, so
    // the count falls back to 0 and a resave is as small as an empty project.
    ASSERT_EQ(LoadFromBytes(root, SaveToBytes(empty)), 1);
    EXPECT_EQ(root.variables().count(), 0);
    EXPECT_EQ(SaveToBytes(root).size(), kHeader + kTableHeaderBytes);
}

TEST_F(ProjectFileTest, FullProjectSurvivesSaveLoadSaveByteForByte) {
    Clip original(nullptr, nullptr, nullptr);
    test::BuildFullProject(original, folder_);
    const std::vector<std::uint8_t> first = SaveToBytes(original);
    ASSERT_FALSE(first.empty());

    Clip loaded(nullptr, nullptr, nullptr);
    ASSERT_EQ(LoadFromBytes(loaded, first), 1);
    EXPECT_TRUE(desktop_.questions().empty());
    // A second save of the loaded tree must match the first byte for byte; the mismatch message
    // gives the first differing offset to make a layout slip easy to find.
    const std::vector<std::uint8_t> second = SaveToBytes(loaded);
    ASSERT_EQ(first.size(), second.size());
    const auto diff = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_EQ(diff.first, first.end())
        << "first difference at byte " << (diff.first - first.begin());

    // What came back, beyond the bytes.
    ASSERT_EQ(loaded.clip_count(), 4);
    // 1152 holds the index of the audio master among the root's children, -1 when there is none;
    // index 1 must resolve to the same child pointer after the load.
    EXPECT_EQ(I32At(first, 1152), 1); // the second child is the audio master
    EXPECT_EQ(loaded.audio_master(), loaded.clip(1));
    EXPECT_FALSE(loaded.auto_adjust_make_strip());
    EXPECT_EQ(loaded.header().make_start, original.header().make_start);
    EXPECT_EQ(loaded.tempo_grid().values(), original.tempo_grid().values());
    EXPECT_EQ(loaded.header().video_format, 81);
    EXPECT_EQ(loaded.frame_rect().width(), 240);
    // A freshly loaded project must not count as changed, or the user would be asked to save right
    // after opening.
    EXPECT_FALSE(loaded.dirty());

    const Clip& film = *loaded.clip(0);
    EXPECT_EQ(film.GetStart(), original.clip(0)->GetStart());
    EXPECT_EQ(film.offset(), 250);
    ASSERT_EQ(film.video_effect_count(), 1);
    // The block's content behind its size word.
    const auto& loaded_block = static_cast<test::FakeEffect*>(film.video_effect(0))->private_block;
    const auto& saved_block =
        static_cast<test::FakeEffect*>(original.clip(0)->video_effect(0))->private_block;
    // Comparing from byte 4 skips the size word, so only the effect's own data must survive the
    // round trip.
    EXPECT_TRUE(std::equal(loaded_block.begin() + 4, loaded_block.end(), saved_block.begin() + 4,
                           saved_block.end()));
    EXPECT_EQ(film.audio_effect(0)->GetID(), 142);
    EXPECT_EQ(film.variables().find_by_id(kStartOpacity.id)->key_count(), 2);

    const Clip& sub = *loaded.clip(2);
    EXPECT_EQ(sub.GetID(), kClipTypeSubArrangement);
    EXPECT_TRUE(sub.is_arrangement());
    ASSERT_EQ(sub.clip_count(), 2);
    EXPECT_NE(sub.clip(1)->generator(), nullptr);
    EXPECT_EQ(loaded.clip(3)->header().video_mute, 1);
    EXPECT_EQ(loaded.view().envelope_view, kEnvelopeOpacities);

    // The same with a make strip that follows the arrangement.
    loaded.header().auto_adjust_make_strip = 1;
    // Apply with the flag set pulls the make strip to cover the whole arrangement: start 0, end
    // equal to GetLength().
    loaded.Apply();
    EXPECT_EQ(loaded.header().make_start, 0);
    EXPECT_EQ(loaded.header().make_end, loaded.GetLength());
    const std::vector<std::uint8_t> third = SaveToBytes(loaded);
    Clip again(nullptr, nullptr, nullptr);
    ASSERT_EQ(LoadFromBytes(again, third), 1);
    EXPECT_TRUE(again.auto_adjust_make_strip());
    // The flag byte and the re-fitted strip must both survive another save and load unchanged.
    EXPECT_TRUE(SaveToBytes(again) == third);
}

// Every record the reader takes comes back as the bytes the writer gave,
// including a header that a writer with a shorter header block stored.
TEST_F(ProjectFileTest, ShorterHeaderBlockReadsItsTailAsZero) {
    Clip original(nullptr, nullptr, nullptr);
    SetHeaderText(original.header().title, "kept");
    SetHeaderText(original.header().copyright, "dropped");
    std::vector<std::uint8_t> bytes = SaveToBytes(original);

    // A header that ends right before Author: the type and Title are read,
    // Author and Copyright read as empty.
    std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + 1436);
    // The root's table and the rest of the file are spliced straight after the cut header, so only
    // the header block is shorter.
    shorter.insert(shorter.end(), bytes.begin() + kHeader, bytes.end());
    // The length word must match the bytes kept, or the reader would look for the table at the
    // wrong place.
    PutI32At(shorter, 0, 1436);
    Clip loaded(nullptr, nullptr, nullptr);
    EXPECT_EQ(LoadFromBytes(loaded, shorter), 1);
    EXPECT_EQ(HeaderText(loaded.header().title), "kept");
    EXPECT_EQ(HeaderText(loaded.header().copyright), "");
    EXPECT_EQ(loaded.GetID(), kRootClipId);

    std::vector<std::uint8_t> five_thousand(bytes.begin(), bytes.begin() + 5000);
    five_thousand.insert(five_thousand.end(), bytes.begin() + kHeader, bytes.end());
    PutI32At(five_thousand, 0, 5000);
    EXPECT_EQ(LoadFromBytes(loaded, five_thousand), 1);
    EXPECT_EQ(HeaderText(loaded.header().copyright), "dropped");
}

TEST_F(ProjectFileTest, LongerHeaderBlockFailsAndLeavesAnEmptyUnsavedProject) {
    Clip root(nullptr, nullptr, nullptr);
    test::BuildFullProject(root, folder_);
    SetHeaderText(root.header().media_path, "/somewhere/old.vpr");
    std::vector<std::uint8_t> bytes = SaveToBytes(root);
    std::vector<std::uint8_t> longer = bytes;
    // 6000 is the 5800-byte header plus the 200 zero bytes inserted below, so the length word
    // matches the data and only its size being larger than this reader knows makes the load fail.
    PutI32At(longer, 0, 6000);
    longer.insert(longer.begin() + kHeader, 200, 0);

    EXPECT_EQ(LoadFromBytes(root, longer), 0);
    EXPECT_EQ(root.clip_count(), 0);
    // Nothing of the file was taken, not even its path: a later Save Project
    // cannot write this empty state over the project it came from.
    EXPECT_EQ(HeaderText(root.header().media_path), "");
    // After the refusal the root is reset to a default arrangement with a non-empty frame, not
    // left half-built.
    EXPECT_TRUE(root.is_arrangement());
    EXPECT_FALSE(root.frame_rect().empty());
}

TEST_F(ProjectFileTest, StoredVariablesMatchByNameAndKeepTheProgramsRange) {
    Clip original(nullptr, nullptr, nullptr);
    Clip* first = test::AddMedia(original, folder_, "one.png", 0, 1000);
    test::AddMedia(original, folder_, "two.png", 1000, 1000);
    // A variable this program no longer gives clips, with key frames of its
    // own, stored before the rest.
    first->variables().register_variable({"IDS_RETIRED_SETTING", 999, 0, 5, 1});
    test::Key(*first, 999, 0, 3.0);
    test::Key(*first, 999, 10, 4.0);
    test::Key(*first, kStartOpacity.id, 0, 0.75);
    original.Apply();
    std::vector<std::uint8_t> bytes = SaveToBytes(original);

    // The stored range of the opacity says 0..100: the program's -1..1 stays.
    const char name[] = "IDS_START_OPACITY";
    // sizeof name - 1 leaves out the terminating NUL, so the name is matched as it lies in the
    // file.
    const auto at = std::search(bytes.begin(), bytes.end(), name, name + sizeof name - 1);
    ASSERT_NE(at, bytes.end());
    // The name sits 32 bytes into its variable descriptor; the stored minimum and maximum are
    // doubles at descriptor + 8 and + 16.
    const std::size_t descriptor = static_cast<std::size_t>(at - bytes.begin()) - 32;
    const double wide_min = 0, wide_max = 100;
    std::memcpy(&bytes[descriptor + 8], &wide_min, 8);
    std::memcpy(&bytes[descriptor + 16], &wide_max, 8);

    Clip loaded(nullptr, nullptr, nullptr);
    ASSERT_EQ(LoadFromBytes(loaded, bytes), 1);
    ASSERT_EQ(loaded.clip_count(), 2);
    const Clip& one = *loaded.clip(0);
    EXPECT_EQ(one.variables().find_by_id(999), nullptr);
    const Variable* opacity = one.variables().find_by_id(kStartOpacity.id);
    ASSERT_NE(opacity, nullptr);
    // The stored 0..100 range is ignored and the program's -1..1 kept, while the key value 0.75 is
    // taken unchanged.
    EXPECT_EQ(opacity->minimum(), -1);
    EXPECT_EQ(opacity->maximum(), 1);
    ASSERT_EQ(opacity->key_count(), 1);
    EXPECT_EQ(opacity->keys()[0].value, 0.75);
    // The record after the dropped one was read in step.
    EXPECT_EQ(HeaderText(loaded.clip(1)->header().name), "two.png");
}

TEST_F(ProjectFileTest, UnknownEffectTypeEndsThatClipsLoad) {
    Clip original(nullptr, nullptr, nullptr);
    test::AddMedia(original, folder_, "first.png", 0, 1000);
    Clip* second = test::AddMedia(original, folder_, "second.png", 1000, 1000);
    // Type 28 comes first, so it loads before the loader reaches 103, which the factory below
    // refuses.
    test::AddVideoEffect(*second, 28);
    test::AddVideoEffect(*second, 103);
    test::AddMedia(original, folder_, "third.png", 2000, 1000);
    original.Apply();
    const std::vector<std::uint8_t> bytes = SaveToBytes(original);

    // A program whose effects do not include type 103.
    SetEffectFactories({[](int type, VarItem& owner, AppFrame* f, MediaEngine* e) {
                            // Returning nullptr for 103 and delegating every other type keeps the
                            // rest of the file readable, so the test isolates the unknown effect.
                            return type == 103 ? nullptr
                                               : test::MakeFakeVideoEffect(type, owner, f, e);
                        },
                        test::MakeFakeAudioEffect, test::MakeFakeGenerator});
    Clip loaded(nullptr, nullptr, nullptr);
    // A refused effect makes the whole load answer 0 and stops reading at that point, so third.png
    // never appears.
    EXPECT_EQ(LoadFromBytes(loaded, bytes), 0);
    // What was read before stays: the first clip whole, the second up to
    // the effect nobody knows, nothing after it.
    ASSERT_EQ(loaded.clip_count(), 2);
    EXPECT_EQ(loaded.clip(1)->video_effect_count(), 1);
    EXPECT_EQ(loaded.clip(1)->video_effect(0)->GetID(), 28);
}

TEST_F(ProjectFileTest, APartlyReadProjectForgetsWhereItCameFrom) {
    Clip original(nullptr, nullptr, nullptr);
    test::AddMedia(original, folder_, "a.png", 0, 1000);
    test::AddMedia(original, folder_, "b.png", 1000, 1000);
    original.Apply();
    SetHeaderText(original.header().media_path, "/projects/whole.vpr");
    SetHeaderText(original.header().name, "whole.vpr");
    const std::vector<std::uint8_t> bytes = SaveToBytes(original);

    Clip loaded(nullptr, nullptr, nullptr);
    // Cutting the last 100 bytes still leaves both clip records readable but breaks the end of the
    // file, so the load answers 0 with two clips.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 100);
    EXPECT_EQ(LoadFromBytes(loaded, cut), 0);
    EXPECT_EQ(loaded.clip_count(), 2);
    // A partly read project drops its stored media path and committed name, so a later save cannot
    // overwrite the whole file with the partial tree.
    EXPECT_EQ(HeaderText(loaded.header().media_path), "");
    EXPECT_EQ(HeaderText(loaded.committed().name), "");

    // Read whole, the path is the one stored.
    EXPECT_EQ(LoadFromBytes(loaded, bytes), 1);
    EXPECT_EQ(HeaderText(loaded.header().media_path), "/projects/whole.vpr");
}

TEST_F(ProjectFileTest, CountsBeyondTheLimitsAreNotRead) {
    Clip original(nullptr, nullptr, nullptr);
    test::AddMedia(original, folder_, "a.png", 0, 1000);
    original.Apply();
    const std::vector<std::uint8_t> bytes = SaveToBytes(original);
    struct Case {
        std::size_t offset;
        std::int32_t value;
    };
    // 513 and -1 are child counts at 564 out of the accepted range; the words at 572 and 576 get
    // 65 and -3. Every case must refuse the load before any clip is added.
    const Case cases[] = {{564, 513}, {564, -1}, {572, 65}, {576, -3}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = bytes;
        PutI32At(bad, c.offset, c.value);
        Clip loaded(nullptr, nullptr, nullptr);
        EXPECT_EQ(LoadFromBytes(loaded, bad), 0) << c.offset << " " << c.value;
        EXPECT_EQ(loaded.clip_count(), 0);
    }
}

TEST_F(ProjectFileTest, MissingMediaKeepsItsClipAndKeyFramesForTheNextSave) {
    Clip original(nullptr, nullptr, nullptr);
    const std::string gone = folder_.Touch("gone.avi");
    // The media is opened while the file exists, so the saved record carries a real path and
    // range; the file is removed only after saving.
    Clip* clip = original.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(OpenMedia(*clip, gone));
    clip->SetRange(500, 2000);
    test::Key(*clip, 45, 100, 0.25);
    original.Apply();
    const std::vector<std::uint8_t> first = SaveToBytes(original);
    std::filesystem::remove(gone);

    // The reader asks once per missing file; answering No makes it keep the clip without media and
    // report the load as partial.
    desktop_.QueueMessageAnswer(MessageAnswer::No); // do not look for it
    Clip loaded(nullptr, nullptr, nullptr);
    EXPECT_EQ(LoadFromBytes(loaded, first), 0);
    ASSERT_EQ(desktop_.questions().size(), 1u);
    // The question quotes the full path, followed by a blank line and the prompt.
    EXPECT_EQ(desktop_.questions()[0].text, "\"" + gone + "\"\n\nDo you want to locate this file?");
    ASSERT_EQ(loaded.clip_count(), 1);
    const Clip& kept = *loaded.clip(0);
    EXPECT_EQ(HeaderText(kept.header().media_path), gone);
    EXPECT_EQ(kept.GetStart(), original.clip(0)->GetStart());
    // The clip keeps the range from the file: length 2000 from SetRange(500, 2000), plus the key
    // on variable 45, so a later save writes them back.
    EXPECT_EQ(kept.GetLength(), 2000);
    ASSERT_NE(kept.variables().find_by_id(45), nullptr);
    EXPECT_EQ(kept.variables().find_by_id(45)->key_count(), 1);
}

TEST_F(ProjectFileTest, RelocatedMediaKeepsItsNewPath) {
    Clip original(nullptr, nullptr, nullptr);
    const std::string old_path = folder_.Touch("old/song.wav");
    Clip* clip = original.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(OpenMedia(*clip, old_path));
    original.Apply();
    const std::vector<std::uint8_t> bytes = SaveToBytes(original);
    std::filesystem::remove(old_path);
    const std::string new_path = folder_.Touch("new/song.wav");
    // Pointing the media folder at "new" lets the Yes answer find song.wav there; the setting is
    // global, so it is cleared again right after the load.
    CurrentWorkspaceSettings().media_folder = folder_.path() + "/new";

    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    Clip loaded(nullptr, nullptr, nullptr);
    // A relocated file counts as a whole read, and its new path replaces the old one in the clip
    // header.
    EXPECT_EQ(LoadFromBytes(loaded, bytes), 1);
    CurrentWorkspaceSettings().media_folder.clear();
    ASSERT_EQ(loaded.clip_count(), 1);
    EXPECT_EQ(HeaderText(loaded.clip(0)->header().media_path), new_path);
    EXPECT_NE(loaded.clip(0)->media(), nullptr);
}

TEST_F(ProjectFileTest, NestingDeeperThanTheLimitIsRefused) {
    // Sub arrangements one inside the other, each holding the next.
    auto nested = [](int depth) {
        std::vector<std::uint8_t> bytes;
        for (int level = 0; level <= depth; ++level) {
            std::vector<std::uint8_t> header(kHeader, 0);
            PutI32At(header, 0, 5800);
            PutI32At(header, 524, 1000);
            PutI32At(header, 564, level < depth ? 1 : 0);
            PutI32At(header, 1160, 80);
            PutI32At(header, 1176, level == 0 ? kRootClipId : kClipTypeSubArrangement);
            bytes.insert(bytes.end(), header.begin(), header.end());
            // An empty variable table: size word 8 and a zero.
            const std::uint8_t table[8] = {8, 0, 0, 0, 0, 0, 0, 0};
            bytes.insert(bytes.end(), table, table + 8);
        }
        return bytes;
    };
    Clip root(nullptr, nullptr, nullptr);
    EXPECT_EQ(LoadFromBytes(root, nested(kMaxNestingDepth - 1)), 1);
    // One level more is refused, but the levels read before the refusal stay attached to root.
    EXPECT_EQ(LoadFromBytes(root, nested(kMaxNestingDepth)), 0);
    // As far as it was read.
    int depth = 0;
    // Counts the clips that have a child along the first-child chain, i.e. the nesting levels
    // actually loaded.
    for (const Clip* c = &root; c->clip_count() > 0; c = c->clip(0))
        ++depth;
    EXPECT_EQ(depth, kMaxNestingDepth - 1);
}

// The large sizes are stored as their ids like every other size. A file
// from a program with sizes this one lacks opens at 320 x 240 and keeps the
// id it came with, so saving it again does not lose the author's choice.
TEST_F(ProjectFileTest, OutputSizesRoundTripAndUnknownOnesFallBack) {
    const struct {
        int id, width, height;
    } cases[] = {{880, 1280, 720}, {881, 1920, 1080}, {882, 3840, 2160}, {883, 320, 240},
                 {1023, 320, 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Clip original(nullptr, nullptr, nullptr);
        // SetVideoFormat accepts ids the program has no size for, so unknown ids can be saved and
        // tested.
        ASSERT_TRUE(SetVideoFormat(original, c.id));
        test::AddMedia(original, folder_, "pic.png", 0, 500);
        original.Apply();
        const std::vector<std::uint8_t> first = SaveToBytes(original);
        // The saved header keeps ClipHeader's layout, so offsetof gives the file offset of the
        // stored id.
        EXPECT_EQ(I32At(first, static_cast<std::size_t>(
                                   offsetof(ClipHeader, video_format))),
                  c.id);

        Clip loaded(nullptr, nullptr, nullptr);
        ASSERT_EQ(LoadFromBytes(loaded, first), 1);
        EXPECT_EQ(loaded.header().video_format, c.id);
        EXPECT_EQ(loaded.frame_rect(), (Rect{0, 0, c.width, c.height}));
        // Re-saving must write the same id, including the unknown ones, so the fallback never
        // replaces the stored choice.
        EXPECT_EQ(SaveToBytes(loaded), first);
    }
}

// A real project cut at every byte and garbled at random: every load answers
// 0 or 1, and under the sanitizers nothing is read or written out of bounds.
TEST_F(ProjectFileTest, DamagedFilesNeverBreakTheReader) {
    Clip original(nullptr, nullptr, nullptr);
    SetVideoFormat(original, 80);
    test::AddVideoEffect(original, 28);
    Clip* music = test::AddMedia(original, folder_, "music.wav", 0, 3000);
    test::Key(*music, 49, 0, 0.5);
    original.SetAudioMaster(music);
    Clip* sub = test::AddSubArrangement(original, 1000, 2000);
    test::AddMedia(*sub, folder_, "pic.png", 0, 500);
    original.Apply();
    const std::vector<std::uint8_t> bytes = SaveToBytes(original);
    // The project has four records (root, music, sub arrangement, picture), so the file spans more
    // than three headers.
    ASSERT_GT(bytes.size(), 3 * kHeader);

    Clip loaded(nullptr, nullptr, nullptr);
    // Every proper prefix, including an empty one, must fail; the same loaded clip is reused, so
    // each load must also clear what the previous one left.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + cut);
        ASSERT_EQ(LoadFromBytes(loaded, part), 0) << "cut at " << cut;
    }
    // The whole file still loads after all those failures into the same clip.
    ASSERT_EQ(LoadFromBytes(loaded, bytes), 1);

    // A fixed seed makes every round reproducible, so a failing round number can be replayed.
    std::mt19937 random(20261212);
    for (int round = 0; round < 1500; ++round) {
        std::vector<std::uint8_t> garbled = bytes;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i)
            garbled[random() % garbled.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        const int result = LoadFromBytes(loaded, garbled);
        ASSERT_TRUE(result == 0 || result == 1) << "round " << round;
    }
}

// What went wrong first is named for the user: the record, in file order
// from the root, and the media path or the damage.
TEST_F(ProjectFileTest, TheReadReportNamesTheRecordAndWhatFailed) {
    const std::string path = folder_.path() + "/report.vpr";
    {
        Clip saved(nullptr, nullptr, nullptr);
        test::BuildFullProject(saved, folder_);
        ASSERT_TRUE(test::SaveToFile(saved, path));
    }
    // Removing the media after saving makes the saved project refer to a file that is gone, so the
    // report must name that record.
    std::filesystem::remove(folder_.path() + "/music.wav");
    {
        Clip root(nullptr, nullptr, nullptr);
        ProjectReadReport report;
        EXPECT_EQ(ReadProjectFile(path, root, &report), ProjectRead::kPartly);
        // Records are counted from 1 in file order starting at the root; music.wav's clip is
        // record 3 here.
        EXPECT_EQ(report.problem, "clip record 3 (\"music.wav\"): the media file \"" +
                                      folder_.path() + "/music.wav\" cannot be opened");
    }

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* problem;
    } damaged[] = {
        {"garbage", std::vector<std::uint8_t>(100, 0x41),
         "clip record 1: the file is not a project, or is cut short"},
        {"cut in the root's settings",
         [] {
             Clip root(nullptr, nullptr, nullptr);
             std::vector<std::uint8_t> bytes = SaveToBytes(root);
             // Keeping only 4 bytes past the header cuts the root's variable table, which the
             // reader reports as damaged settings.
             bytes.resize(kHeader + 4);
             return bytes;
         }(),
         "clip record 1: its settings are damaged or cut short"},
    };
    for (const auto& c : damaged) {
        const std::string file = folder_.path() + "/damaged.vpr";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
        std::fclose(out);
        Clip root(nullptr, nullptr, nullptr);
        ProjectReadReport report;
        // Any answer but kWhole is accepted; the text of the report is what is checked.
        EXPECT_NE(ReadProjectFile(file, root, &report), ProjectRead::kWhole) << c.name;
        EXPECT_EQ(report.problem, c.problem) << c.name;
    }
}

} // namespace
} // namespace vellum
