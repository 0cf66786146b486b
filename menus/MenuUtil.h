#pragma once

#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace Tamble::MenuUtil {

// Today's local date as "yyyy-MM-dd" (the engine clock's date).
std::string Today();
// The toast with the localised text, 1.5 s.
void Toast(const std::string& text);
// Loads a sprite of a bundle into `image` when it arrives and `stillWanted` says so (a window still open).
void LoadSpriteWhen(engine::Image* image, const std::string& bundle, const std::string& asset,
                    std::function<bool()> stillWanted);
void SetText(engine::Text* text, const std::string& value);

}  // namespace Tamble::MenuUtil
