#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// Counts of what a session met, by kind and name (monster rows, skills, tree task types, windows,
// sounds, assets that failed to load...), for the automated player's report. Off by default: then an
// observation point costs one test of a flag.
class Reach {
public:
    static void Enable(bool on);
    static bool enabled();
    static void Note(std::string_view kind, std::string_view name);
    static void Clear();
    // {"kind": {"name": count, ...}, ...}
    static nlohmann::json ToJson();
    static std::map<std::string, std::map<std::string, int64_t>> Counts();
};

}  // namespace engine
