#pragma once
// Stand-ins for the readers, effects and generators, so that clips of every
// kind can be built and stored without media files or the renderer. A fake
// media file is any existing file; its name says what it holds:
//   "*.wav"   sound only (3000 ms)
//   "*.avi"   pictures 32 x 24 with sound (8000 ms)
//   "*.png"   a still picture 16 x 16
//   "bad*"    a picture whose first frame cannot be read
// anything else does not open.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/surface.h"
#include "project/clip_media.h"
#include "project/item_factories.h"
#include "variables/registrations.h"
#include "variables/var_item.h"

namespace vellum::test {

class FakeMedia : public ClipMedia {
public:
    FakeMedia(Kind kind, bool audio, int width, int height, int duration, bool readable)
        : kind_(kind), audio_(audio), duration_(duration), readable_(readable) {
        if (width > 0)
            frame_ = Surface::Create(width, height);
    }
    Kind kind() const override { return kind_; }
    bool has_audio() const override { return audio_; }
    Surface* frame_surface() override { return frame_.get(); }
    int duration_ms() const override { return duration_; }
    bool FrameAt(int) override { return readable_; }

private:
    Kind kind_;
    bool audio_;
    int duration_;
    bool readable_;
    std::unique_ptr<Surface> frame_;
};

inline bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

inline std::unique_ptr<ClipMedia> OpenFakeMedia(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    using Kind = ClipMedia::Kind;
    if (name.rfind("bad", 0) == 0)
        return std::make_unique<FakeMedia>(Kind::Picture, false, 16, 16, 10000, false);
    if (EndsWith(name, ".wav"))
        return std::make_unique<FakeMedia>(Kind::Wave, true, 0, 0, 3000, true);
    if (EndsWith(name, ".avi"))
        return std::make_unique<FakeMedia>(Kind::Avi, true, 32, 24, 8000, true);
    if (EndsWith(name, ".png"))
        return std::make_unique<FakeMedia>(Kind::Picture, false, 16, 16, 10000, true);
    return nullptr;
}

// An effect with the common variables and, for type 122, a private block.
inline constexpr int kFakePluginEffect = 122;
inline constexpr std::size_t kFakePrivateBytes = 40;

class FakeEffect : public VarItem {
public:
    FakeEffect(int type, bool video) {
        SetID(type);
        if (video)
            variables().register_group(kEffectRectangleVars);
        variables().register_group(kEffectSwitchVars);
        variables().register_variable(video ? kOpacity : kVolume);
        if (type == kFakePluginEffect)
            private_block.resize(kFakePrivateBytes);
    }
    int Save(std::FILE* stream) override {
        if (fail_save)
            return 0;
        return WriteEffectRecord(stream, private_block, variables()) ? 1 : 0;
    }
    int Load(std::FILE* stream) override {
        return ReadEffectRecord(stream, private_block, variables()) ? 1 : 0;
    }
    std::vector<std::uint8_t> private_block;
    bool fail_save = false; // a record that cannot be written
};

inline std::unique_ptr<VarItem> MakeFakeVideoEffect(int type, VarItem&, AppFrame*, MediaEngine*) {
    if (type != 28 && type != 103 && type != kFakePluginEffect)
        return nullptr;
    return std::make_unique<FakeEffect>(type, true);
}

inline std::unique_ptr<VarItem> MakeFakeAudioEffect(int type, VarItem&, AppFrame*, MediaEngine*) {
    if (type != 142 && type != 514)
        return nullptr;
    return std::make_unique<FakeEffect>(type, false);
}

class FakeGenerator : public UIControl {
public:
    explicit FakeGenerator(int type) { SetID(type); }
};

// Registers its colour and font variables with the clip, as a generator does.
inline std::unique_ptr<UIControl> MakeFakeGenerator(int type, VarItem& owner, AppFrame*,
                                                    MediaEngine*) {
    owner.variables().register_group(kSourceRectangleVars);
    owner.variables().register_group(kDestinationRectangleVars);
    owner.variables().register_group(kForegroundColourVars);
    owner.variables().register_group(kClipVars);
    return std::make_unique<FakeGenerator>(type);
}

inline constexpr MediaOpener kFakeOpeners[] = {OpenFakeMedia};

// Installs the fakes for one test and takes them away again.
class ScopedFakes {
public:
    ScopedFakes() {
        SetMediaOpeners(kFakeOpeners);
        SetEffectFactories({MakeFakeVideoEffect, MakeFakeAudioEffect, MakeFakeGenerator});
    }
    ~ScopedFakes() {
        RestoreMediaOpeners();
        RestoreEffectFactories();
    }
    ScopedFakes(const ScopedFakes&) = delete;
    ScopedFakes& operator=(const ScopedFakes&) = delete;
};

// A folder of the test's own, removed afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) {
        path_ = std::filesystem::temp_directory_path() /
                ("vellum-" + tag + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const { return path_.string(); }
    // Creates an (empty) file and answers its full path.
    std::string Touch(const std::string& name) const {
        const std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p.string();
    }

private:
    std::filesystem::path path_;
};

} // namespace vellum::test
