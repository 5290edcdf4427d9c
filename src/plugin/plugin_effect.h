#pragma once
// Video effects run by a plug-in ("Plugin Effects", type 122). The effect
// owns one plug-in object made by the record's entry; each of the object's
// parameter records becomes a variable of the effect, and before every
// Process the variables' values are written back into the records.
//
// Audio plug-ins are listed and offered, but there is no audio processing
// operation in their table, so choosing one makes no effect.

#include <memory>
#include <string>
#include <vector>

#include "plugin/plugin_interface.h"
#include "render/effect.h"
#include "render/effect_factory.h"

namespace vellum {

class PluginLists;
struct PluginRecord;
class Variable;

class PluginVideoEffect : public VideoEffect {
public:
    // A new effect around a new object from the record's entry; none when the
    // entry gives no usable object.
    static std::unique_ptr<Effect> Create(const EffectContext& context, const PluginRecord& record);

    ~PluginVideoEffect() override;

    // The library the effect's object comes from (kept in the private block,
    // so a stored project names it).
    std::string plugin_file_name() const;
    int parameter_count() const { return static_cast<int>(variables_.size()); }

protected:
    bool Process(const EffectFrame& frame) override;

private:
    PluginVideoEffect(const EffectContext& context, VideoPlugin* plugin,
                      const std::string& file_name);

    VideoPlugin* plugin_;
    // One entry per parameter record; none where the variable could not be
    // registered (no key, or the table is full): that parameter gets its
    // default.
    std::vector<Variable*> variables_;
};

// Lets the effect factory make type 122 from these lists: the user chooses a
// record from a popup menu of the loaded plug-ins, or, while a project is
// read, the record of the library the stored effect names is taken. Null
// withdraws the makers. The lists must outlive their installation.
void InstallPluginEffectMakers(const PluginLists* lists);

} // namespace vellum
