/*
 * Swaps routines in a caller's handle slot. ComponentLoop wraps an action in an endless routine
 * and passes it to StartRoutineSingleton, which stops the old one first. The loops have no exit of
 * their own, so the stored handle is the caller's way to stop one.
 */
#include "framework/core/PublicComponentExt.h"

#include "framework/core/Yielders.h"

namespace framework {

using engine::Routine;

void PublicComponentExt::StartRoutineSingleton(engine::MonoBehaviour* component, Routine routine,
                                               engine::RoutineHandle& handle) {
    StopRoutineNullChecking(component, handle);
    // With a null component the routine is dropped unstarted and the slot is left with an empty
    // handle.
    handle = component ? component->StartCoroutine(std::move(routine)) : engine::RoutineHandle{};
}

// The handle is passed by value, so the caller's slot is not cleared.
void PublicComponentExt::StopRoutineNullChecking(engine::MonoBehaviour* component,
                                                 engine::RoutineHandle handle) {
    if (component && handle) component->StopCoroutine(handle);
}

namespace {
Routine FrameLoop(std::function<void()> action) {
    for (;;) {
        co_await engine::NextFrame{};
        action();
    }
}

Routine FixedStepLoop(std::function<void()> action) {
    for (;;) {
        co_await Yielders::FixedUpdate;
        action();
    }
}
}  // namespace

void ComponentLoop::StartFrameLoop(engine::MonoBehaviour* component, std::function<void()> action,
                                   engine::RoutineHandle& handle) {
    PublicComponentExt::StartRoutineSingleton(component, FrameLoop(std::move(action)), handle);
}

void ComponentLoop::StartFixedStepLoop(engine::MonoBehaviour* component, std::function<void()> action,
                                       engine::RoutineHandle& handle) {
    PublicComponentExt::StartRoutineSingleton(component, FixedStepLoop(std::move(action)), handle);
}

}  // namespace framework
