#pragma once

#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

class Animator;
class Animation;
class Behaviour;
class GameObject;

// Steps every enabled Animator and Animation once per frame in the Animation phase, in the order they
// were enabled, and carries their events and curves to the components of their objects.
class AnimationSystem {
public:
    static void Add(Behaviour* b);
    static void Remove(Behaviour* b);
    // Steps with the engine clock (the hook calls it).
    static void Update();
    // Steps with the given deltas.
    static void Step(float scaledDelta, float unscaledDelta);
    static void InstallHook();
    static int count();

    // Calls the event's operation on every component of `go` that has it registered. False when none has.
    static bool SendEvent(GameObject* go, const AnimationEvent& e);
    // Sets the bound float field on the component named by the binding; false when there is none.
    static bool ApplyCurve(GameObject* go, const CurveBinding& b, float value);
};

}  // namespace engine
