#pragma once
// The generators that text and gradient clips hold: the clip model's
// generator factory (see project/item_factories.h).

#include <memory>
#include <string_view>

namespace vellum {

class AppFrame;
class Clip;
class MediaEngine;
class UIControl;
class VarItem;

// The face the text of a text clip is drawn in. Clips keep no face of their
// own yet; every text clip uses this one.
inline constexpr std::string_view kDefaultTextFace = "Times New Roman";
std::string_view TextFaceName(const Clip& clip);

// The generator of a generated clip type (text 172, gradient 568), made for
// `owner`: the clip's variables for its kind registered, the clip's id set to
// the type and, when the clip has no name yet, the type's caption as its
// name. None for any other type.
std::unique_ptr<UIControl> MakeGeneratorItem(int type_id, VarItem& owner, AppFrame* frame,
                                             MediaEngine* engine);

} // namespace vellum
