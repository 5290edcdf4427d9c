// The plug-in loader against the small test plug-ins of test_plugins/ and
// the real plug-ins of the build.

#include <gtest/gtest.h>

#include <ostream>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/scratch_folder.h"
#include "../project/project_builder.h"
#include "project/clip.h"
#include "make/export_job.h"
#include "plugin/plugin_effect.h"
#include "plugin/plugin_loader.h"
#include "platform/scripted_desktop.h"
#include "platform/surface.h"
#include "project/clip_header.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/open_media.h"
#include "render/effect_factory.h"
#include "variables/var_item.h"
#include "variables/variable_table.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// The name is appended directly, so VELLUM_TEST_PLUGINS must end with a path separator.
std::string TestPlugin(const std::string& name) {
    return std::string(VELLUM_TEST_PLUGINS) + name + ".so";
}

// A program folder with a "plugins" folder to fill, removed at the end.
class ProgramFolder {
public:
    ProgramFolder() {
        // mkdtemp replaces the XXXXXX in the buffer with a unique name and creates the folder;
        // path_ keeps a trailing slash so names can be appended.
        std::string pattern = (fs::temp_directory_path() / "vellum-plugins-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            path_ = std::string(made) + "/";
        fs::create_directories(path_ + kPluginFolder);
    }
    ~ProgramFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    // Copies a built test plug-in into the plugins folder under another name.
    std::string Install(const std::string& test_plugin, const std::string& as) const {
        const std::string target = path_ + kPluginFolder + as;
        // Each copy gives the same built library a different file path, which the loader tests use
        // as separate plug-ins.
        fs::copy_file(TestPlugin(test_plugin), target, fs::copy_options::overwrite_existing);
        return target;
    }

private:
    std::string path_;
};

// A handle of the test's own on a library the loader also uses, to read the
// counters it exports while (and after) the loader holds it.
class Probe {
public:
    // dlopen of a library that is already loaded returns the same instance, so these counters are
    // the ones the loader's objects change. Holding this handle also keeps the library and its
    // counters alive after the loader unloads it.
    explicit Probe(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {}
    ~Probe() {
        if (handle_)
            dlclose(handle_);
    }
    int Call(const char* name) const {
        // A missing handle or symbol gives -1, which no test expects, so a library that failed to
        // open shows up as a mismatch.
        auto f = reinterpret_cast<int (*)()>(handle_ ? dlsym(handle_, name) : nullptr);
        return f ? f() : -1;
    }
    int live() const { return Call("TestPluginLiveObjects"); }
    int calls() const { return Call("TestPluginCalls"); }

private:
    void* handle_;
};

// The expected result of loading one test library: whether LoadPlugin succeeds, how many records
// each list gains, and the effect record's display name.
struct LoadCase {
    const char* library;
    bool loaded;
    std::size_t exports, videos, audios;
    const char* display_name; // of the effect record, when one is made
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.library; }

class LoadPluginTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadPluginTest, SortsEachLibraryIntoItsList) {
    const LoadCase& c = GetParam();
    PluginLists lists;
    EXPECT_EQ(lists.LoadPlugin(TestPlugin(c.library)), c.loaded);
    EXPECT_EQ(lists.exports().size(), c.exports);
    EXPECT_EQ(lists.videos().size(), c.videos);
    EXPECT_EQ(lists.audios().size(), c.audios);
    // Only effect records are checked here; they keep no instance, and file_name holds the bare
    // file name, not its folder.
    for (auto list : {lists.videos(), lists.audios()})
        for (const PluginRecord& record : list) {
            EXPECT_EQ(record.display_name, c.display_name);
            EXPECT_EQ(record.instance, nullptr);
            EXPECT_EQ(record.file_name, std::string(c.library) + ".so");
        }
}

// Libraries with a null export, no entry point or a wrong interface are refused and add no record,
// as is a file that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Libraries, LoadPluginTest,
    ::testing::Values(LoadCase{"test_export", true, 1, 0, 0, ""},
                      // Both entries: taken as an export plug-in only.
                      LoadCase{"test_both_entries", true, 1, 0, 0, ""},
                      LoadCase{"test_video", true, 0, 1, 0, "Test Video"},
                      LoadCase{"test_audio", true, 0, 0, 1, "Test Audio"},
                      LoadCase{"test_null_export", false, 0, 0, 0, ""},
                      LoadCase{"test_no_entry", false, 0, 0, 0, ""},
                      // Its entries abort: the test ends if the loader calls them.
                      LoadCase{"test_wrong_interface", false, 0, 0, 0, ""},
                      LoadCase{"no_such_library", false, 0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.library); });

// The file starts like a library but is not one, so loading must fail and leave the lists empty.
TEST(PluginLoader, RefusesAFileThatIsNoLibrary) {
    ProgramFolder folder;
    const std::string path = folder.path() + kPluginFolder + "garbage.so";
    std::ofstream(path) << "\x7f"
                           "ELF but not really";
    PluginLists lists;
    EXPECT_FALSE(lists.LoadPlugin(path));
    EXPECT_TRUE(lists.exports().empty());
}

// streamout.so is loaded first whatever the scan order. StreamOut.so names the same file when case
// is ignored, so it is skipped and only two exports result.
TEST(PluginLoader, FixedPluginComesFirstAndIsNotLoadedAgainInAnotherCase) {
    ProgramFolder folder;
    folder.Install("test_export", "streamout.so");
    // The scan meets it again under another spelling; sorted before it.
    folder.Install("test_export_video_only", "AAA_export.so");
    folder.Install("test_export", "StreamOut.so");
    folder.Install("test_video", "video.so");
    folder.Install("test_audio", "audio.so");

    PluginLists lists;
    lists.LoadPlugins(folder.path());
    ASSERT_EQ(lists.exports().size(), 2u);
    EXPECT_EQ(lists.exports()[0].file_name, "streamout.so");
    EXPECT_EQ(lists.exports()[1].file_name, "AAA_export.so");
    EXPECT_EQ(lists.videos().size(), 1u);
    EXPECT_EQ(lists.audios().size(), 1u);
    // Asked again by path, in any case, it answers "already loaded".
    EXPECT_TRUE(lists.LoadPlugin(folder.path() + "plugins/STREAMOUT.SO"));
    // The unchanged count shows the repeated request added nothing.
    EXPECT_EQ(lists.exports().size(), 2u);
}

TEST(PluginLoader, EffectObjectsLiveOnlyForTheNameAndExportObjectsUntilUnload) {
    // The probes open before the loader, so the counters can be read at every step.
    Probe video(TestPlugin("test_video"));
    Probe exporter(TestPlugin("test_export"));
    PluginLists lists;
    ASSERT_TRUE(lists.LoadPlugin(TestPlugin("test_video")));
    ASSERT_TRUE(lists.LoadPlugin(TestPlugin("test_export")));
    // Effect libraries keep no object once their name is read, while the export library keeps its
    // one object until UnloadPlugins.
    EXPECT_EQ(video.live(), 0);
    EXPECT_EQ(exporter.live(), 1);
    // UnloadPlugins releases the export objects and empties the lists.
    lists.UnloadPlugins();
    EXPECT_EQ(exporter.live(), 0);
    EXPECT_TRUE(lists.exports().empty());
    EXPECT_TRUE(lists.videos().empty());
}

// kMaxRecords caps each list on its own: a full export list refuses one more copy while the video
// list still accepts.
TEST(PluginLoader, AFullListRefusesOneMore) {
    ProgramFolder folder;
    PluginLists lists;
    // Each copy has its own file name, so none is taken as already loaded.
    for (std::size_t i = 0; i < PluginLists::kMaxRecords; ++i)
        ASSERT_TRUE(
            lists.LoadPlugin(folder.Install("test_export", "e" + std::to_string(i) + ".so")));
    EXPECT_FALSE(lists.LoadPlugin(folder.Install("test_export", "one_more.so")));
    EXPECT_EQ(lists.exports().size(), PluginLists::kMaxRecords);
    // Other kinds still have room.
    EXPECT_TRUE(lists.LoadPlugin(TestPlugin("test_video")));
}

// --- Menus -----------------------------------------------------------------

class ExportMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Load order fixes the menu ids at index + 1: id 1 is the video-only exporter and id 2 the
        // general one.
        ASSERT_TRUE(lists_.LoadPlugin(TestPlugin("test_export_video_only")));
        ASSERT_TRUE(lists_.LoadPlugin(TestPlugin("test_export")));
    }
    // Expects exactly one question on the scripted desktop and copies out its Menu; std::get
    // throws if the request held another kind.
    const Menu& AskedMenu() const {
        const auto questions = desktop_.questions();
        EXPECT_EQ(questions.size(), 1u);
        menu_ = std::get<Menu>(questions.back().request);
        return menu_;
    }

    PluginLists lists_;
    ScriptedDesktop desktop_;
    // Mutable so the const AskedMenu can keep the menu alive after returning a reference to it.
    mutable Menu menu_;
};

TEST_F(ExportMenuTest, CanExportFiltersTheMenu) {
    desktop_.QueueMenuChoice(2);
    // With the last flag false the video-only exporter is left out; ids still follow the list
    // index, so the only entry keeps id 2.
    ExportPlugin* chosen = ChooseExportPlugin(desktop_, lists_, true, false);
    EXPECT_EQ(chosen, lists_.exports()[1].instance);
    const Menu& menu = AskedMenu();
    ASSERT_EQ(menu.entries.size(), 1u);
    EXPECT_EQ(menu.entries[0].id, 2);
    EXPECT_EQ(menu.entries[0].text, "Test Export");
}

TEST_F(ExportMenuTest, AnEntryLeftOutCannotBeChosen) {
    // Id 1 belongs to the entry that was left out, so choosing it returns nullptr.
    desktop_.QueueMenuChoice(1);
    EXPECT_EQ(ChooseExportPlugin(desktop_, lists_, true, false), nullptr);
}

TEST_F(ExportMenuTest, WithVideoBothAreOffered) {
    desktop_.QueueMenuChoice(1);
    EXPECT_EQ(ChooseExportPlugin(desktop_, lists_, true, true), lists_.exports()[0].instance);
    EXPECT_EQ(AskedMenu().entries.size(), 2u);
}

TEST_F(ExportMenuTest, NothingToMakeOrDismissedGivesNone) {
    // With nothing to make, no menu is asked at all.
    EXPECT_EQ(ChooseExportPlugin(desktop_, lists_, false, false), nullptr);
    EXPECT_TRUE(desktop_.questions().empty());
    EXPECT_EQ(ChooseExportPlugin(desktop_, lists_, true, true), nullptr); // dismissed
    PluginLists empty;
    // Clears the recorded questions so the last check sees only what the empty list asked, which
    // is nothing.
    desktop_.ClearRecords();
    EXPECT_EQ(ChooseExportPlugin(desktop_, empty, true, true), nullptr);
    EXPECT_TRUE(desktop_.questions().empty());
}

TEST(PluginRecordMenu, OffersEveryRecordByName) {
    PluginLists lists;
    ASSERT_TRUE(lists.LoadPlugin(TestPlugin("test_video")));
    ScriptedDesktop desktop;
    desktop.QueueMenuChoice(1);
    // Choice 1 maps to the first record, and the pointer returned points into the list itself.
    EXPECT_EQ(ChoosePluginRecord(desktop, lists.videos()), &lists.videos()[0]);
    const Menu menu = std::get<Menu>(desktop.questions().back().request);
    ASSERT_EQ(menu.entries.size(), 1u);
    EXPECT_EQ(menu.entries[0].text, "Test Video");
    // No choice is queued any more, so this menu is dismissed and nothing is returned.
    EXPECT_EQ(ChoosePluginRecord(desktop, lists.videos()), nullptr);
}

// --- The shared part -------------------------------------------------------

TEST(ExportSettings, TextSettersTakeOnlyNonEmptyTextsShorterThanTheField) {
    ExportPlugin plugin;
    InitExportPlugin(&plugin, nullptr);
    EXPECT_FALSE(SetExportText(plugin.title, plugin.title_given, ""));
    // The title field holds 500 bytes with its terminator: 500 characters are refused and 499 fit.
    EXPECT_FALSE(SetExportText(plugin.title, plugin.title_given, std::string(500, 'x')));
    EXPECT_EQ(plugin.title_given, 0);
    EXPECT_TRUE(SetExportText(plugin.title, plugin.title_given, std::string(499, 'x')));
    EXPECT_EQ(ExportText(plugin.title, plugin.title_given), std::string(499, 'x'));
    // A refused text leaves the one before.
    EXPECT_FALSE(SetExportText(plugin.title, plugin.title_given, ""));
    EXPECT_EQ(ExportText(plugin.title, plugin.title_given).size(), 499u);
}

TEST(ExportSettings, JobIsRefusedWithoutAFileNameAndOtherwiseFilledWhole) {
    ExportPlugin plugin;
    InitExportPlugin(&plugin, nullptr);
    // Output file, video, audio, width, height and frame rate; an empty file name refuses the
    // whole job.
    ExportJob job{"", true, true, 320, 240, 15.0};
    EXPECT_FALSE(GiveExportJob(plugin, job));
    job.output_file = "/tmp/out.rm";
    ASSERT_TRUE(GiveExportJob(plugin, job));
    EXPECT_EQ(ExportText(plugin.output_file, plugin.output_file_given), "/tmp/out.rm");
    // Each of the five values gets its given flag set to 1, so they sum to 5, while unused_given
    // stays 0.
    EXPECT_EQ(plugin.video_given + plugin.audio_given + plugin.width_given + plugin.height_given +
                  plugin.frame_rate_given,
              5);
    EXPECT_EQ(plugin.width, 320);
    EXPECT_EQ(plugin.height, 240);
    EXPECT_EQ(plugin.frames_per_second, 15.0);
    EXPECT_EQ(plugin.unused_given, 0);

    GiveExportMetaTexts(plugin, {"Title", "", std::string(600, 'c')});
    EXPECT_EQ(ExportText(plugin.title, plugin.title_given), "Title");
    EXPECT_EQ(plugin.author_given, 0);
    EXPECT_EQ(plugin.copyright_given, 0);
    EXPECT_EQ(ExportText(plugin.software, plugin.software_given), "Vellum V2.28");
    EXPECT_EQ(plugin.comment_given, 0);

    // The next make has no title: the last one's is not handed on.
    GiveExportMetaTexts(plugin, {"", "Me", ""});
    EXPECT_EQ(plugin.title_given, 0);
    EXPECT_EQ(ExportText(plugin.author, plugin.author_given), "Me");
}

// --- Video plug-in effects -------------------------------------------------

class PluginEffectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lists_.LoadPlugin(TestPlugin("test_video"))); }
    const PluginRecord& record() const { return lists_.videos()[0]; }

    // Declared before lists_, so it is destroyed after it and the counters can still be read once
    // the loader lets go.
    Probe probe_{TestPlugin("test_video")};
    PluginLists lists_;
    // Owner of the effects under test; the frame test moves its time to show that parameters
    // ignore it.
    VarItem owner_;
};

TEST_F(PluginEffectTest, RegistersOneVariablePerParameterAfterTheCommonOnes) {
    // Creating the effect makes one plug-in object, counted live until the effect is destroyed.
    auto effect = PluginVideoEffect::Create({&owner_, nullptr, nullptr}, record());
    ASSERT_TRUE(effect);
    EXPECT_EQ(probe_.live(), 1);
    const VariableTable& table = effect->variables();
    // Rectangle heading and four edges, switches heading and two, then ours.
    ASSERT_EQ(table.count(), 5 + 3 + 3);
    // The eight common variables take indices 0 to 7, so the plug-in's own begin at 8.
    const Variable* heading = table.at(8);
    const Variable* amount = table.at(9);
    const Variable* enabled = table.at(10);
    EXPECT_EQ(heading->name(), "Test Settings");
    EXPECT_EQ(heading->flags(), 7u);
    EXPECT_EQ(amount->name(), "Amount");
    EXPECT_EQ(amount->flags(), 0u);
    EXPECT_EQ(amount->default_value(), 0.25);
    EXPECT_EQ(amount->maximum(), 1.0);
    EXPECT_EQ(enabled->flags(), 8u);
    EXPECT_EQ(static_cast<PluginVideoEffect&>(*effect).plugin_file_name(), "test_video.so");
    effect.reset();
    EXPECT_EQ(probe_.live(), 0);
}

TEST_F(PluginEffectTest, ProcessSeesTheVariablesAtTheFramesTimeInsideTheRectangle) {
    auto effect = PluginVideoEffect::Create({&owner_, nullptr, nullptr}, record());
    ASSERT_TRUE(effect);
    Variable* amount = effect->variables().find("Amount");
    ASSERT_TRUE(amount);
    // Keys at 0 and 1000 give Amount 0 at the owner's time and 0.5 at the frame's time.
    ASSERT_TRUE(amount->set_key(0, 0.0));
    ASSERT_TRUE(amount->set_key(1000, 0.5));

    auto source = Surface::Create(6, 3);
    auto destination = Surface::Create(6, 3);
    for (Surface* s : {source.get(), destination.get()}) {
        // Both surfaces are filled with one colour so pixels outside the rectangle can be checked
        // as untouched.
        SurfaceLock lock(*s);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                lock.row(y)[x] = 0xFF102030;
    }
    // Parameters are read at the time of the frame, not at the owner's.
    owner_.SetTime(0);
    // With the rectangle given by edges 1, 1, 4, 2, only columns 1 to 3 of row 1 are checked as
    // changed; 1000 is the frame's time.
    ASSERT_TRUE(effect->apply(*source, *destination, 1, 1, 4, 2, 1000));
    SurfaceLock lock(*destination);
    EXPECT_EQ(lock.row(1)[1], 0xFF8F2030u); // 0x10 + trunc(0.5 x 255) = 0x10 + 0x7F
    EXPECT_EQ(lock.row(1)[3], 0xFF8F2030u);
    EXPECT_EQ(lock.row(1)[4], 0xFF102030u); // right edge excluded
    EXPECT_EQ(lock.row(0)[1], 0xFF102030u);
}

// create_video_effect reaches a plug-in record only through the installed makers and a menu on the
// current desktop; both are undone at the end so later tests find none.
TEST_F(PluginEffectTest, FactoryMakesType122FromTheChosenRecord) {
    ScriptedDesktop desktop;
    SetCurrentDesktop(&desktop);
    InstallPluginEffectMakers(&lists_);
    desktop.QueueMenuChoice(1);
    auto effect = create_video_effect(effect_type::kPluginEffects, &owner_, nullptr, nullptr);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetID(), effect_type::kPluginEffects);
    // Dismissing the menu makes nothing.
    EXPECT_FALSE(create_video_effect(effect_type::kPluginEffects, &owner_, nullptr, nullptr));
    // Audio plug-ins have nothing to run.
    EXPECT_FALSE(create_audio_effect(effect_type::kPluginEffects, &owner_, nullptr, nullptr));
    // With the makers removed, even a queued choice makes nothing.
    InstallPluginEffectMakers(nullptr);
    SetCurrentDesktop(nullptr);
    desktop.QueueMenuChoice(1);
    EXPECT_FALSE(create_video_effect(effect_type::kPluginEffects, &owner_, nullptr, nullptr));
}

// A project holding a plug-in effect between two built-in ones, read back with
// and without that plug-in.
class StoredPluginEffectTest : public PluginEffectTest {
protected:
    // Saves the project once per test; asked_ keeps the number of questions setup needed, so the
    // tests can check that loading asks none.
    void SetUp() override {
        PluginEffectTest::SetUp();
        SetCurrentDesktop(&desktop_);
        InstallPluginEffectMakers(&lists_);
        // One gradient clip holds a red colour key, the plug-in effect with Amount 0.75 at time
        // 500, and a frame style, in that order.
        Clip root(nullptr, nullptr, nullptr);
        Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
        ASSERT_TRUE(CreateGenerator(*clip, kClipTypeGradient));
        ASSERT_TRUE(clip->AppendVideoEffect(CreateVideoEffect(effect_type::kRedColorKey, *clip)));
        desktop_.QueueMenuChoice(1);
        std::unique_ptr<VarItem> plugin = CreateVideoEffect(effect_type::kPluginEffects, *clip);
        ASSERT_TRUE(plugin);
        ASSERT_TRUE(plugin->variables().find("Amount")->set_key(500, 0.75));
        ASSERT_TRUE(clip->AppendVideoEffect(std::move(plugin)));
        ASSERT_TRUE(clip->AppendVideoEffect(CreateVideoEffect(effect_type::kFrameStyle1, *clip)));
        // A media path is stored so the load tests can see whether the header survives.
        ASSERT_TRUE(SetHeaderText(root.header().media_path, "/projects/effects.vpr"));
        ASSERT_TRUE(test::SaveToFile(root, path_));
        asked_ = desktop_.questions().size();
    }
    void TearDown() override {
        // The makers and the desktop are global, so they are cleared here before desktop_ and
        // lists_ are destroyed.
        InstallPluginEffectMakers(nullptr);
        SetCurrentDesktop(nullptr);
    }
    bool Load(Clip& root) {
        std::FILE* f = std::fopen(path_.c_str(), "rb");
        // Clip::Load returns 1 only for a complete load; a file that cannot be opened counts as 0.
        const int loaded = f ? root.Load(f) : 0;
        if (f)
            std::fclose(f);
        return loaded == 1;
    }

    testing_support::ScratchFolder folder_;
    // Members are built in declaration order, so folder_ exists when the path is joined to it.
    std::string path_ = folder_ / "effects.vpr";
    ScriptedDesktop desktop_;
    std::size_t asked_ = 0;
};

TEST_F(StoredPluginEffectTest, LoadingTakesTheNamedPluginWithoutAsking) {
    Clip root(nullptr, nullptr, nullptr);
    ASSERT_TRUE(Load(root));
    // The stored effect names its library, so loading finds the record without asking.
    EXPECT_EQ(desktop_.questions().size(), asked_);
    const Clip& clip = *root.clip(0);
    ASSERT_EQ(clip.video_effect_count(), 3);
    auto* plugin = dynamic_cast<PluginVideoEffect*>(clip.video_effect(1));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->plugin_file_name(), "test_video.so");
    // The key set before saving is read back at the same time.
    EXPECT_DOUBLE_EQ(plugin->variables().find("Amount")->value_at(500), 0.75);
    EXPECT_EQ(clip.video_effect(2)->GetID(), effect_type::kFrameStyle1);
    EXPECT_EQ(HeaderText(root.header().media_path), "/projects/effects.vpr");
}

TEST_F(StoredPluginEffectTest, WithoutThePluginTheRestOfTheProjectStillOpens) {
    PluginLists others; // loaded, but not the library the effect names
    // Swapping in other lists means the library the effect names cannot be found.
    InstallPluginEffectMakers(&others);
    Clip root(nullptr, nullptr, nullptr);
    EXPECT_FALSE(Load(root)); // reported as not wholly loaded
    EXPECT_EQ(desktop_.questions().size(), asked_);
    ASSERT_EQ(root.clip_count(), 1);
    const Clip& clip = *root.clip(0);
    // The missing plug-in effect is dropped, and the built-in effects on either side keep their
    // order.
    ASSERT_EQ(clip.video_effect_count(), 2);
    EXPECT_EQ(clip.video_effect(0)->GetID(), effect_type::kRedColorKey);
    EXPECT_EQ(clip.video_effect(1)->GetID(), effect_type::kFrameStyle1);
    // Saved under its own name, the project would lose the effect for good.
    EXPECT_EQ(HeaderText(root.header().media_path), "");
}

} // namespace
} // namespace vellum
