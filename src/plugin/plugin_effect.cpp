#include "plugin/plugin_effect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "plugin/plugin_loader.h"
#include "platform/desktop.h"
#include "platform/text.h"
#include "variables/variable_table.h"

namespace vellum {

namespace {

// Variable flags of a parameter: a heading carries no value, a switch shows
// as a check box.
std::uint32_t VariableFlags(std::int32_t parameter_flags) {
    std::uint32_t flags = 0;
    if (parameter_flags & kParameterHeading)
        flags |= kVarHeading;
    if (parameter_flags & kParameterSwitch)
        flags |= kVarSwitch;
    return flags;
}

// Parameter keys are the plug-in's texts: read with a bound.
std::string_view KeyOf(const PluginParameter& parameter) {
    if (!parameter.key)
        return {};
    return {parameter.key, strnlen(parameter.key, Variable::kMaxNameBytes + 1)};
}

const PluginLists* g_lists = nullptr;

std::unique_ptr<Effect> MakeVideoPluginEffect(const EffectContext& context) {
    if (!g_lists || g_lists->videos().empty())
        return nullptr;
    if (const std::string* stored = StoredPluginEffect::current()) {
        for (const PluginRecord& record : g_lists->videos())
            if (EqualsNoCase(record.file_name, *stored))
                return PluginVideoEffect::Create(context, record);
        return nullptr;
    }
    const PluginRecord* record = ChoosePluginRecord(CurrentDesktop(), g_lists->videos());
    return record ? PluginVideoEffect::Create(context, *record) : nullptr;
}

// Offered so the user sees the audio plug-ins, but there is nothing to run.
std::unique_ptr<Effect> MakeAudioPluginEffect(const EffectContext&) {
    if (g_lists && !g_lists->audios().empty() && !StoredPluginEffect::current())
        ChoosePluginRecord(CurrentDesktop(), g_lists->audios());
    return nullptr;
}

} // namespace

std::unique_ptr<Effect> PluginVideoEffect::Create(const EffectContext& context,
                                                  const PluginRecord& record) {
    if (!record.entry)
        return nullptr;
    VideoPlugin* plugin = record.video_entry()();
    if (!plugin)
        return nullptr;
    if (!plugin->operations || !plugin->operations->process || !plugin->operations->destroy)
        return nullptr; // cannot be run or destroyed: left alone
    std::unique_ptr<Effect> effect(new (std::nothrow)
                                       PluginVideoEffect(context, plugin, record.file_name));
    if (!effect)
        plugin->operations->destroy(plugin);
    return effect;
}

PluginVideoEffect::PluginVideoEffect(const EffectContext& context, VideoPlugin* plugin,
                                     const std::string& file_name)
    : VideoEffect(context), plugin_(plugin) {
    if (SetPrivateCapacity(kPluginEffectPrivateBytes)) {
        std::span<std::uint8_t> block = private_data();
        const std::size_t length = std::min(file_name.size(), block.size() - 5);
        std::memcpy(block.data() + 4, file_name.data(), length);
    }
    // A negative or absurd count from the plug-in must not walk off its object.
    const int count = std::clamp(plugin_->parameter_count, 0, VariableTable::kMaxVariables);
    PluginParameter* parameters = ParametersOf(plugin_);
    variables_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const PluginParameter& p = parameters[i];
        const std::string_view key = KeyOf(p);
        Variable* variable = nullptr;
        if (!key.empty() && key.size() <= Variable::kMaxNameBytes)
            variable = variables().register_variable(key, p.label_id, p.minimum, p.maximum,
                                                     p.default_value, kNoColor, kNoColor,
                                                     VariableFlags(p.flags));
        variables_.push_back(variable);
    }
}

PluginVideoEffect::~PluginVideoEffect() {
    plugin_->operations->destroy(plugin_);
}

std::string PluginVideoEffect::plugin_file_name() const {
    return PluginFileNameOf(private_data());
}

bool PluginVideoEffect::Process(const EffectFrame& frame) {
    // Parameters follow the clip's time line like every other effect's
    // variables (a free-running clock here would make key frames useless):
    // they are read at the time of the frame drawn.
    PluginParameter* parameters = ParametersOf(plugin_);
    const int t = frame.time;
    for (std::size_t i = 0; i < variables_.size(); ++i) {
        PluginParameter& p = parameters[i];
        p.current = variables_[i] ? variables_[i]->value_at(t) : p.default_value;
    }
    const FrameAccess source{frame.width, frame.height, frame.source_pitch, frame.source};
    const FrameAccess destination{frame.width, frame.height, frame.destination_pitch,
                                  frame.destination};
    return plugin_->operations->process(plugin_, &source, &destination, frame.rect.left,
                                        frame.rect.top, frame.rect.right, frame.rect.bottom) != 0;
}

void InstallPluginEffectMakers(const PluginLists* lists) {
    g_lists = lists;
    if (lists)
        SetPluginEffectMakers(MakeVideoPluginEffect, MakeAudioPluginEffect);
    else
        SetPluginEffectMakers(nullptr, nullptr);
}

} // namespace vellum
