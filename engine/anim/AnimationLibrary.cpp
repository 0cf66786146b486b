/*
 * Keeps one set of named controllers, clips and curves for the whole program. The Load functions
 * parse a document and, on success, pass the result to the matching Add, which replaces an entry
 * of the same name; the Find functions look it up. Clear, also given to the reset registry,
 * empties all three maps at once.
 */
#include "engine/anim/AnimationLibrary.h"

#include <nlohmann/json.hpp>

#include "engine/core/ResetRegistry.h"

namespace engine {

AnimationLibrary::Store& AnimationLibrary::Get() {
    // Built on the first call, so static initialisers elsewhere can already use it.
    static Store store;
    return store;
}

TAMBLE_REGISTER_RESET("engine.anim.library", [] { AnimationLibrary::Clear(); });

void AnimationLibrary::AddController(const std::string& name, ControllerPtr controller) {
    if (controller) Get().controllers[name] = std::move(controller);
}

void AnimationLibrary::AddClip(const std::string& name, ClipPtr clip) {
    if (clip) Get().clips[name] = std::move(clip);
}

void AnimationLibrary::AddCurve(const std::string& name, const AnimationCurve& curve) {
    Get().curves[name] = curve;
}

bool AnimationLibrary::LoadController(const std::string& name, const nlohmann::json& j, std::string* error) {
    auto c = AnimatorController::FromJson(j, error, name);
    if (!c) return false;
    AddController(name, c);
    return true;
}

bool AnimationLibrary::LoadClip(const std::string& name, const nlohmann::json& j, std::string* error) {
    // The name serves the clip only as a fallback; the library key stays this name even if the
    // document carries another.
    auto c = AnimationClip::FromJson(j, error, name);
    if (!c) return false;
    AddClip(name, c);
    return true;
}

bool AnimationLibrary::LoadCurve(const std::string& name, const nlohmann::json& j, std::string* error) {
    AnimationCurve c;
    if (!AnimationCurve::FromJson(j, c, error)) return false;
    AddCurve(name, c);
    return true;
}

ControllerPtr AnimationLibrary::FindController(const std::string& name) {
    auto it = Get().controllers.find(name);
    return it == Get().controllers.end() ? nullptr : it->second;
}

ClipPtr AnimationLibrary::FindClip(const std::string& name) {
    auto it = Get().clips.find(name);
    return it == Get().clips.end() ? nullptr : it->second;
}

// Points into the map: adding other names leaves it valid, adding the same name changes the curve
// behind it, and Clear ends its life.
const AnimationCurve* AnimationLibrary::FindCurve(const std::string& name) {
    auto it = Get().curves.find(name);
    return it == Get().curves.end() ? nullptr : &it->second;
}

void AnimationLibrary::Clear() {
    Get() = Store{};
}

}  // namespace engine
