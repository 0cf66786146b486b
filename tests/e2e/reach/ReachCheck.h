#pragma once

// Compares what the automated player met with what the game has: every registered type is met, or
// listed with its reason in the content's reach file (test-only and developer-only types, and the
// ones the player does not reach yet).
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace reach {

using Names = std::map<std::string, std::set<std::string>>;  // kind -> names

// The names each report met, by kind: monsters by model (the counter names "id model"), room kinds
// from the rooms entered.
inline Names Met(const std::vector<nlohmann::json>& reports) {
    Names met;
    for (const auto& r : reports) {
        if (r.contains("reach") && r["reach"].is_object())
            for (const auto& [kind, names] : r["reach"].items())
                for (const auto& [name, n] : names.items()) {
                    const auto space = name.find(' ');
                    met[kind].insert(kind == "monster" && space != std::string::npos ? name.substr(space + 1)
                                                                                     : name);
                }
        if (r.contains("roomsByKind") && r["roomsByKind"].is_object())
            for (const auto& [kind, n] : r["roomsByKind"].items()) met["room"].insert(kind);
    }
    return met;
}

// A session that used the developer panel meets the developer-only types by design: what it met,
// less the names listed as test- or developer-only.
inline Names MetWithoutExempt(const nlohmann::json& report, const Names& exempt) {
    Names met = Met({report});
    for (auto& [kind, names] : met)
        if (auto it = exempt.find(kind); it != exempt.end())
            for (const auto& name : it->second) names.erase(name);
    return met;
}
inline void Merge(Names& into, const Names& more) {
    for (const auto& [kind, names] : more) into[kind].insert(names.begin(), names.end());
}
inline Names Registered(const nlohmann::json& report) {
    Names out;
    if (report.contains("registered") && report["registered"].is_object())
        for (const auto& [kind, names] : report["registered"].items())
            for (const auto& n : names) out[kind].insert(n.get<std::string>());
    return out;
}

// Names listed in one section of the reach file: {"kind": {"name": "reason", ...}, ...}.
inline Names Listed(const nlohmann::json& file, const char* section) {
    Names out;
    if (file.contains(section) && file[section].is_object())
        for (const auto& [kind, names] : file[section].items())
            for (const auto& [name, reason] : names.items()) out[kind].insert(name);
    return out;
}

struct Findings {
    std::vector<std::string> unlisted;     // registered, not met, not listed
    std::vector<std::string> stale;        // listed but not registered
    std::vector<std::string> notTestOnly;  // listed as test- or developer-only, yet met in play
    std::vector<std::string> nowMet;       // listed as not reached yet, and met
    std::vector<std::string> noReason;     // listed with an empty reason
};

inline bool Has(const Names& n, const std::string& kind, const std::string& name) {
    auto it = n.find(kind);
    return it != n.end() && it->second.count(name) != 0;
}

inline Findings Check(const Names& registered, const Names& met, const nlohmann::json& file) {
    Findings f;
    const Names exempt = Listed(file, "exempt"), notYet = Listed(file, "notYetMet");
    for (const auto& [kind, names] : registered)
        for (const auto& name : names)
            if (!Has(met, kind, name) && !Has(exempt, kind, name) && !Has(notYet, kind, name))
                f.unlisted.push_back(kind + " " + name);
    for (const auto* listed : {&exempt, &notYet})
        for (const auto& [kind, names] : *listed)
            for (const auto& name : names) {
                if (!Has(registered, kind, name)) f.stale.push_back(kind + " " + name);
                if (Has(met, kind, name))
                    (listed == &exempt ? f.notTestOnly : f.nowMet).push_back(kind + " " + name);
            }
    for (const char* section : {"exempt", "notYetMet"})
        if (file.contains(section) && file[section].is_object())
            for (const auto& [kind, names] : file[section].items())
                for (const auto& [name, reason] : names.items())
                    if (!reason.is_string() || reason.get<std::string>().empty())
                        f.noReason.push_back(kind + " " + name);
    return f;
}

}  // namespace reach
