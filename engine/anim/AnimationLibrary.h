#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/anim/AnimatorController.h"

namespace engine {

// Controllers, clips and curves by name, so that templates can name them in component fields.
// Whoever loads the assets (bundles, tests) adds them here; lookups of a missing name give null.
class AnimationLibrary {
public:
    static void AddController(const std::string& name, ControllerPtr controller);
    static void AddClip(const std::string& name, ClipPtr clip);
    static void AddCurve(const std::string& name, const AnimationCurve& curve);
    // Parse and add an asset's JSON document; false with `error` when it is malformed (nothing added).
    static bool LoadController(const std::string& name, const nlohmann::json& j, std::string* error);
    static bool LoadClip(const std::string& name, const nlohmann::json& j, std::string* error);
    static bool LoadCurve(const std::string& name, const nlohmann::json& j, std::string* error);

    static ControllerPtr FindController(const std::string& name);
    static ClipPtr FindClip(const std::string& name);
    static const AnimationCurve* FindCurve(const std::string& name);
    static void Clear();

private:
    struct Store {
        std::map<std::string, ControllerPtr> controllers;
        std::map<std::string, ClipPtr> clips;
        std::map<std::string, AnimationCurve> curves;
    };
    static Store& Get();
};

}  // namespace engine
