#include "project/generator_item.h"

#include "project/clip.h"
#include "platform/string_table.h"
#include "project/clip_header.h"
#include "render/generators.h"

namespace vellum {

std::string_view TextFaceName(const Clip&) {
    return kDefaultTextFace;
}

std::unique_ptr<UIControl> MakeGeneratorItem(int type_id, VarItem& owner, AppFrame* frame,
                                             MediaEngine* engine) {
    std::unique_ptr<Generator> generator = MakeGenerator(type_id);
    if (!generator)
        return nullptr;
    generator->RegisterVariables(owner.variables());
    generator->set_parent(&owner);
    generator->set_frame(frame);
    generator->set_engine(engine);
    // Not added to the owner's list of registered children: that list cannot
    // drop an entry, and the clip destroys its generator on Reset, which
    // would leave the list pointing at freed memory. The clip reaches it
    // through Clip::generator().
    if (auto* clip = dynamic_cast<Clip*>(&owner)) {
        if (clip->GetID() != type_id)
            clip->SetID(type_id);
        if (clip->header().name[0] == '\0')
            SetHeaderText(clip->header().name, StringById(type_id));
    }
    return generator;
}

} // namespace vellum
