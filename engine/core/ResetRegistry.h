#pragma once

#include <functional>
#include <string>

namespace engine {

// Process-wide state of a module (caches, managers, static lists) registers how to clear it here, and
// Engine::Reset runs every registered reset after the objects, routines and hooks are gone, in the order
// the modules registered. Register from the source file that owns the state, so it is linked with it:
//   TAMBLE_REGISTER_RESET("engine.tween", [] { DOTween::Clear(); });
class ResetRegistry {
public:
    // A key already present keeps its place and takes the new reset.
    static void Add(std::string key, std::function<void()> reset);
    static bool Remove(const std::string& key);
    static bool Has(const std::string& key);
    // Runs every reset; one that throws is logged and the others still run.
    static void RunAll();
};

namespace internal {
// True the first time a key is asked for, false after; Engine::Reset forgets every key. For errors that
// a per-frame caller would otherwise repeat.
bool FirstReport(const std::string& key);

struct ResetRegistrar {
    ResetRegistrar(std::string key, std::function<void()> reset) {
        ResetRegistry::Add(std::move(key), std::move(reset));
    }
};
}  // namespace internal

}  // namespace engine

#define TAMBLE_RESET_CONCAT_(a, b) a##b
#define TAMBLE_RESET_NAME_(line) TAMBLE_RESET_CONCAT_(tambleResetRegistrar_, line)
#define TAMBLE_REGISTER_RESET(key, ...)                                            \
    static const ::engine::internal::ResetRegistrar TAMBLE_RESET_NAME_(__LINE__) { \
        key, __VA_ARGS__                                                           \
    }
