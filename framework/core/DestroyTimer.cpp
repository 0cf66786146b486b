/*
 * Adds up fixed steps from each enabling and destroys the owning object at the limit; a pause
 * freezes both counters.
 */
#include "framework/core/DestroyTimer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace framework {

void DestroyTimer::OnEnable() {
    elapsed_ = 0.f;
    steps_ = 0;
}

void DestroyTimer::FixedUpdate() {
    if (paused_) return;
    elapsed_ += engine::Time::fixedDeltaTime();
    ++steps_;
    // frameCount wins over time when both are set.
    const bool done = frameCount > 0 ? steps_ >= frameCount : elapsed_ >= time;
    if (done) engine::Destroy(gameObject());
}

void DestroyTimer::Visit(engine::FieldVisitor& v) {
    v.Visit("time", time);
    v.Visit("frameCount", frameCount);
}

}  // namespace framework
