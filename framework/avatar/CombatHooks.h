#pragma once

#include <functional>

namespace framework {

// What creatures, skills and hit volumes ask of the room's camera and scene light, which sit above them
// (framework/scene). The scene module installs these once at start-up; unset, a request does nothing.
struct CombatHooks {
    std::function<void(int number)> cameraShake;
    std::function<void(float duration)> hitSlowMotion;
    std::function<void()> darkScene;
    std::function<void()> restoreScene;

    // Set once at start-up like the component registry and hold no state of a run, so no reset.
    static CombatHooks& Installed();
    static void Shake(int number);
    static void SlowMotion(float duration);
    static void Dark();
    static void Restore();
};

}  // namespace framework
