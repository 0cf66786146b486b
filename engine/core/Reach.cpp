/*
 * Tallies named events under a kind while switched on. Note tests an atomic flag before it takes
 * the lock, and the map is touched only under that lock. ToJson works on the copy that Counts
 * returns.
 */
#include "engine/core/Reach.h"

#include <atomic>
#include <mutex>

#include "engine/core/ResetRegistry.h"

namespace engine {

namespace {
struct ReachState {
    std::atomic<bool> on{false};
    std::mutex lock;  // sounds and loads may be noted off the main thread
    std::map<std::string, std::map<std::string, int64_t>> counts;
};
ReachState& R() {
    static ReachState s;
    return s;
}
}  // namespace

TAMBLE_REGISTER_RESET("engine.reach", [] {
    R().on = false;
    Reach::Clear();
});

void Reach::Enable(bool on) {
    // Switching off keeps the counts gathered so far; Clear drops them.
    R().on = on;
}

bool Reach::enabled() {
    // Relaxed order is enough, as the flag guards no other data; the map has its own lock.
    return R().on.load(std::memory_order_relaxed);
}

void Reach::Note(std::string_view kind, std::string_view name) {
    if (!enabled()) return;
    auto& s = R();
    std::lock_guard<std::mutex> g(s.lock);
    auto& names = s.counts[std::string(kind)];
    ++names[std::string(name)];
}

void Reach::Clear() {
    auto& s = R();
    std::lock_guard<std::mutex> g(s.lock);
    s.counts.clear();
}

std::map<std::string, std::map<std::string, int64_t>> Reach::Counts() {
    auto& s = R();
    std::lock_guard<std::mutex> g(s.lock);
    return s.counts;
}

nlohmann::json Reach::ToJson() {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [kind, names] : Counts()) {
        nlohmann::json n = nlohmann::json::object();
        for (const auto& [name, count] : names) n[name] = count;
        out[kind] = n;
    }
    return out;
}

}  // namespace engine
