#pragma once

#include <functional>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Routine.h"

namespace framework {

// At most one live routine per handle slot of a component.
class PublicComponentExt {
public:
    // Stops the slot's routine on `component`, starts `routine` there and stores its handle in the slot.
    static void StartRoutineSingleton(engine::MonoBehaviour* component, engine::Routine routine,
                                      engine::RoutineHandle& handle);
    static void StopRoutineNullChecking(engine::MonoBehaviour* component, engine::RoutineHandle handle);
};

// A component's per-step work as a routine loop on the component itself; it ends when the object is
// deactivated or destroyed. The action first runs after the first wait (the next frame or fixed step).
class ComponentLoop {
public:
    static void StartFrameLoop(engine::MonoBehaviour* component, std::function<void()> action,
                               engine::RoutineHandle& handle);
    static void StartFixedStepLoop(engine::MonoBehaviour* component, std::function<void()> action,
                                   engine::RoutineHandle& handle);
};

}  // namespace framework
