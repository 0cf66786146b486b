#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Tamble {

// The first scene: one package file ("boot/boot_scene.json") whose objects may include window layouts
// of the same folder ({"include": "ui/Tip.json", "children": [...]}). Loaded before any bundle.
class BootScene {
public:
    static std::string PackagedPath();
    // The scene with every include resolved; null with `error` when a file is missing, malformed, nested
    // too deep or names a path outside the boot folder.
    static std::optional<nlohmann::json> Resolve(const std::string& bootFolder, const nlohmann::json& scene,
                                                 std::string& error);
    // Instantiates the resolved roots in order into the boot scene; false (with one error line) when
    // the file cannot be used.
    static bool Load();
};

// The shell's components by name, and the records a hot-patch script reaches.
void RegisterAppTypes();

}  // namespace Tamble
