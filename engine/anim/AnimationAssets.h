#pragma once

#include <memory>
#include <string>

#include "engine/anim/AnimatorController.h"

namespace engine {

class Asset;

// Controllers, clips and curves from loaded bundle assets (JSON assets of the matching type), parsed once
// per asset and also named in AnimationLibrary under the asset's name, so template fields find them.
// Null with `error` for an asset of another type, a destroyed asset or a malformed document.
class AnimationAssets {
public:
    static ControllerPtr Controller(const std::shared_ptr<Asset>& asset, std::string* error = nullptr);
    static ClipPtr Clip(const std::shared_ptr<Asset>& asset, std::string* error = nullptr);
    static std::shared_ptr<const AnimationCurve> Curve(const std::shared_ptr<Asset>& asset,
                                                       std::string* error = nullptr);
};

}  // namespace engine
