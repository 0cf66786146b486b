/*
 * Keeps a list of keyed reset functions and runs them one after another through Engine::SafeCall.
 * The set behind FirstReport lives here too and is emptied by a reset registered like the rest, so
 * after RunAll each key counts as new again.
 */
#include "engine/core/ResetRegistry.h"

#include <set>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

namespace {
struct Entry {
    std::string key;
    std::function<void()> reset;
};
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;  // filled during static initialisation, so a function static
    return entries;
}
std::set<std::string>& Reported() {
    static std::set<std::string> reported;
    return reported;
}
}  // namespace

TAMBLE_REGISTER_RESET("engine.reportOnce", [] { Reported().clear(); });

bool internal::FirstReport(const std::string& key) {
    // insert gives second as true only when the key was not there yet.
    return Reported().insert(key).second;
}

void ResetRegistry::Add(std::string key, std::function<void()> reset) {
    for (auto& e : Entries())
        if (e.key == key) {
            e.reset = std::move(reset);
            return;
        }
    Entries().push_back({std::move(key), std::move(reset)});
}

bool ResetRegistry::Remove(const std::string& key) {
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->key == key) {
            entries.erase(it);
            return true;
        }
    return false;
}

bool ResetRegistry::Has(const std::string& key) {
    for (auto& e : Entries())
        if (e.key == key) return true;
    return false;
}

void ResetRegistry::RunAll() {
    // A copy: a reset may register or remove others.
    const std::vector<Entry> entries = Entries();
    // Resets added during the loop wait for the next RunAll, and ones removed during it still run
    // this time.
    for (const auto& e : entries)
        if (e.reset) Engine::SafeCall("reset " + e.key, e.reset);
}

}  // namespace engine
