/*
 * Saves and loads the list of camera shakes through a field visitor, with each shake packed into
 * one JSON string.
 */
#include "framework/scene/CameraShakeConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"

namespace framework {

void CameraShakeConfig::Visit(engine::FieldVisitor& v) {
    std::vector<std::string> entries;
    for (const auto& d : cameraShakeDatas) {
        nlohmann::json keys = nlohmann::json::array();
        for (const auto& k : d.animationCurve.keys()) keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
        entries.push_back(nlohmann::json{{"time", d.time}, {"curve", {{"keys", keys}}}}.dump());
    }
    v.Visit("cameraShakeDatas", entries);
    // When saving, the work ends here and the list stays untouched.
    if (!v.reading()) return;
    cameraShakeDatas.clear();
    for (const auto& e : entries) {
        auto j = engine::ParseJsonBounded(e);
        CameraShakeData d;
        std::string error;
        if (!j.is_object() || !engine::AnimationCurve::FromJson(j.value("curve", nlohmann::json::object()),
                                                                d.animationCurve, &error)) {
            engine::Log::Warn("CameraShakeConfig: unreadable entry " + engine::LogSafe(e) + " " + error);
            // A skipped entry leaves no placeholder, so later ones move down: if entry 1 of 0 to 2
            // fails, entry 2 becomes shake 1.
            continue;
        }
        // A missing time becomes 0, which ends the shake on its first update.
        d.time = j.value("time", 0.f);
        cameraShakeDatas.push_back(std::move(d));
    }
}

}  // namespace framework
