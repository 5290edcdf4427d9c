#pragma once
// Projects built in memory from every kind of record, for the file tests.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "project/clip.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/open_media.h"
#include "project_fakes.h"

namespace vellum::test {

inline Clip* AddMedia(Clip& arrangement, const ScratchFolder& folder, const std::string& name,
                      int start, int length) {
    Clip* clip = arrangement.AppendClip(std::make_unique<Clip>(arrangement.frame()));
    if (!clip || !OpenMedia(*clip, folder.Touch(name)))
        return nullptr;
    clip->SetRange(start, length);
    return clip;
}

inline Clip* AddSubArrangement(Clip& arrangement, int start, int length) {
    Clip* sub = arrangement.AppendClip(std::make_unique<Clip>(arrangement.frame()));
    sub->SetID(kClipTypeSubArrangement);
    RegisterArrangementVariables(*sub);
    sub->set_arrangement(true);
    SetHeaderText(sub->header().name, "Sub Arrangement");
    SetVideoFormat(*sub, 80);
    sub->SetRange(start, length);
    return sub;
}

inline Clip* AddGenerated(Clip& arrangement, int type, int start, int length) {
    Clip* clip = arrangement.AppendClip(std::make_unique<Clip>(arrangement.frame()));
    clip->SetID(type);
    if (!CreateGenerator(*clip, type))
        return nullptr;
    clip->SetRange(start, length);
    return clip;
}

inline void Key(Clip& clip, int id, int t, double v) {
    Variable* var = clip.variables().find_by_id(id);
    if (var)
        var->set_key(t, v);
}

inline FakeEffect* AddVideoEffect(Clip& clip, int type) {
    std::unique_ptr<VarItem> effect = CreateVideoEffect(type, clip);
    auto* fake = static_cast<FakeEffect*>(effect.get());
    return clip.AppendVideoEffect(std::move(effect)) ? fake : nullptr;
}

inline FakeEffect* AddAudioEffect(Clip& clip, int type) {
    std::unique_ptr<VarItem> effect = CreateAudioEffect(type, clip);
    auto* fake = static_cast<FakeEffect*>(effect.get());
    return clip.AppendAudioEffect(std::move(effect)) ? fake : nullptr;
}

// Root: make strip set by hand, tempo, meta texts, locators, a master effect.
//   0 film.avi     1000..5000, offset 250, a plug-in effect and a volume effect
//   1 music.wav    the audio master, on track 1, key-framed destination
//   2 sub          a sub arrangement with a still picture and a text clip
//   3 still.png    video muted
inline void BuildFullProject(Clip& root, const ScratchFolder& folder) {
    root.header().auto_adjust_make_strip = 0;
    root.header().make_start = 500;
    root.header().make_end = 7000;
    root.header().locators[0] = 1234;
    root.header().locators[7] = 4321;
    SetHeaderText(root.header().title, "A Title");
    root.tempo_grid().SetBeatsPerMinute(120);
    root.tempo_grid().SetQuantize(164);
    SetFrameRate(root, 638);
    SetVideoFormat(root, 81);
    FakeEffect* master = AddVideoEffect(root, 28);
    master->variables().find_by_id(kOpacity.id)->set_key(100, 0.25);

    Clip* film = AddMedia(root, folder, "film.avi", 1000, 4000);
    film->RestoreOffset(250);
    FakeEffect* plugin = AddVideoEffect(*film, kFakePluginEffect);
    for (std::size_t i = 4; i < plugin->private_block.size(); ++i)
        plugin->private_block[i] = static_cast<std::uint8_t>(i * 7);
    AddAudioEffect(*film, 142)->variables().find_by_id(kVolume.id)->set_key(0, 0.5);
    Key(*film, kStartOpacity.id, 0, 1.0);
    Key(*film, kStartOpacity.id, 2000, 0.0);

    Clip* music = AddMedia(root, folder, "music.wav", 0, 3000);
    music->header().track = 1;
    Key(*music, 49, 0, -0.5);
    Key(*music, 49, 1500, 0.5);
    root.SetAudioMaster(music);

    Clip* sub = AddSubArrangement(root, 2000, 5000);
    AddMedia(*sub, folder, "inner.png", 500, 1000);
    Clip* text = AddGenerated(*sub, kClipTypeText, 0, 2000);
    Key(*text, 399, 0, 0.25);

    Clip* still = AddMedia(root, folder, "still.png", 6000, 1000);
    still->header().video_mute = 1;
    // As inserting clips does: the children follow the arrangement's tempo.
    MusicTimeChange(root);
    root.Apply();
}

// Writes the clip's record to a file, as a saved project.
inline bool SaveToFile(Clip& clip, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool saved = clip.Save(f) == 1;
    return std::fclose(f) == 0 && saved;
}

inline std::vector<std::uint8_t> SaveToBytes(Clip& clip) {
    std::FILE* f = std::tmpfile();
    std::vector<std::uint8_t> out;
    if (!f)
        return out;
    if (clip.Save(f) == 1) {
        const long end = std::ftell(f);
        out.resize(end > 0 ? static_cast<std::size_t>(end) : 0);
        std::rewind(f);
        if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size())
            out.clear();
    }
    std::fclose(f);
    return out;
}

// Load's answer, or -1 when the stream could not be made.
inline int LoadFromBytes(Clip& clip, std::vector<std::uint8_t> bytes) {
    // fmemopen refuses an empty buffer; a spare byte beyond the size it is
    // told keeps an empty stream possible.
    const std::size_t size = bytes.size();
    bytes.push_back(0);
    std::FILE* f = fmemopen(bytes.data(), size == 0 ? 1 : size, "rb");
    if (!f)
        return -1;
    if (size == 0)
        std::fseek(f, 0, SEEK_END);
    const int result = clip.Load(f);
    std::fclose(f);
    return result;
}

inline void PutI32At(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

inline std::int32_t I32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

} // namespace vellum::test
