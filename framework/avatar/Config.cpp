/*
 * Reads the pairs of hurt effect and hurt sound, either through a field visitor on a live
 * component or straight from a template's JSON. In both cases a pair travels as a string holding a
 * small JSON object, and ParsePairs turns the strings into records.
 */
#include "framework/avatar/Config.h"

#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Reach.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Template.h"

namespace framework {

Config::Record Config::current;
TAMBLE_REGISTER_RESET("framework.avatar.config", [] { Config::current = {}; });

namespace {
std::vector<HurtFXSound> ParsePairs(const std::vector<std::string>& entries) {
    std::vector<HurtFXSound> out;
    for (const auto& e : entries) {
        auto j = engine::ParseJsonBounded(e);
        if (!j.is_object()) {
            engine::Log::Warn("Config: unreadable hurt pair " + engine::LogSafe(e));
            continue;
        }
        // A missing key gives an empty name, and the pair is still kept.
        out.push_back({j.value("fxName", ""), j.value("soundName", "")});
    }
    return out;
}

// Searches depth first, a node's own components before its children, and returns the first match.
// The pointer leads into the given JSON, so it is valid only as long as that JSON lives.
const nlohmann::json* FindConfig(const nlohmann::json& node) {
    if (auto it = node.find("components"); it != node.end() && it->is_array())
        for (const auto& c : *it)
            if (c.is_object() && c.value("type", "") == "Config") return &c;
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& child : *it)
            if (child.is_object())
                if (const auto* found = FindConfig(child)) return found;
    return nullptr;
}
}  // namespace

void Config::Visit(engine::FieldVisitor& v) {
    // The strings are built from the current pairs first, so a writing visitor has something to
    // store; a reading one may replace them, and they are parsed back.
    std::vector<std::string> entries;
    for (const auto& p : hurtFXSound)
        entries.push_back(nlohmann::json{{"fxName", p.fxName}, {"soundName", p.soundName}}.dump());
    v.Visit("hurtFXSound", entries);
    if (v.reading()) hurtFXSound = ParsePairs(entries);
}

bool Config::ReadFromTemplate(const engine::Template& tpl, Record& out) {
    if (!tpl.json().is_object()) return false;
    const nlohmann::json* c = FindConfig(tpl.json());
    if (!c) return false;
    std::vector<std::string> entries;
    if (auto it = c->find("hurtFXSound"); it != c->end() && it->is_array())
        for (const auto& e : *it) entries.push_back(e.is_string() ? e.get<std::string>() : e.dump());
    // The first write to out, so a false return leaves the caller's record unchanged.
    out.hurtFXSound = ParsePairs(entries);
    // The object's component is read where it lies and never attached; the read is its use.
    if (engine::Reach::enabled()) engine::Reach::Note("component", "Config");
    return true;
}

}  // namespace framework
