/*
 * Parses the whole file, writes its colours into engine-wide render state, then passes the same
 * JSON object to the scene manager. The colours go first, so they stay changed if the scene load
 * then fails.
 */
#pragma once

// Loads a render sample scene file: a level scene ({"objects": [...]}) plus "renderSettings"
// ({"ambientLight": colour, "overlayColor": colour}). Used by the screenshot runner and the benchmark.
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Lighting.h"
#include "engine/render/RenderSystem.h"

namespace sample {

// Assigns out only after all four entries prove numeric, so false leaves the caller's colour
// untouched; [1, 0, 0] fails on size.
inline bool ReadColor(const nlohmann::json& j, const char* key, engine::Color& out) {
    if (!j.contains(key) || !j[key].is_array() || j[key].size() != 4) return false;
    for (const auto& v : j[key])
        if (!v.is_number()) return false;
    out = {j[key][0].get<float>(), j[key][1].get<float>(), j[key][2].get<float>(), j[key][3].get<float>()};
    return true;
}

// Writes error only on failure, through a pointer that must then not be null.
inline bool LoadRenderScene(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions off, malformed or empty text yields a discarded value for the check below.
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        *error = path + " is not a JSON object";
        return false;
    }
    if (j.contains("renderSettings") && j["renderSettings"].is_object()) {
        const auto& rs = j["renderSettings"];
        // A false result is ignored: that colour keeps its current value.
        ReadColor(rs, "ambientLight", engine::RenderSettings::ambientLight);
        ReadColor(rs, "overlayColor", engine::RenderSystem::Instance().overlayColor);
    }
    if (!engine::SceneManager::LoadSceneFromJson(j.value("name", std::string("sample")), j)) {
        *error = path + " has no object list";
        return false;
    }
    return true;
}

}  // namespace sample
