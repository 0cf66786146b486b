#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Color.h"

namespace engine {
class Renderer;
class Texture;
class MaterialPropertyBlock;
}  // namespace engine

namespace framework {

// One material value of one renderer through a shared property block; the shared material stays as it is.
class MPBUtil {
public:
    static void MPBSetColor(engine::Renderer* r, std::string_view name, const engine::Color& c);
    static engine::Color MPBGetColor(engine::Renderer* r, std::string_view name, const engine::Color& def);
    static void MPBSetFloat(engine::Renderer* r, std::string_view name, float value);
    static float MPBGetFloat(engine::Renderer* r, std::string_view name, float def);
    static void MPBSetTexture(engine::Renderer* r, std::string_view name, std::shared_ptr<engine::Texture> t);
    static std::shared_ptr<engine::Texture> MPBGetTexture(engine::Renderer* r, std::string_view name,
                                                          std::shared_ptr<engine::Texture> def);
    static void MPBClear(engine::Renderer* r);

private:
    static engine::MaterialPropertyBlock& Block();
};

}  // namespace framework
