/*
 * Two timers for effect objects: DestroyTimer removes its object after a time or a number of
 * frames, and DelayPlay switches its children on late. DestroyTimer counts frames in Update and
 * seconds in Step; whichever limit is reached first wins.
 */
#include "framework/avatar/EffectTimers.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

void DestroyTimer::Visit(engine::FieldVisitor& v) {
    v.Visit("time", time);
    v.Visit("frameCount", frameCount);
}

void DestroyTimer::OnEnable() {
    ComponentLoop::StartFixedStepLoop(
        this, [this] { Step(); }, loop_);
}

void DestroyTimer::Update() {
    // The order of the tests matters: frames_ grows only while the timer is unpaused and a frame
    // limit is set. With frameCount 1 the first Update removes the object.
    if (!paused_ && frameCount > 0 && !done_ && ++frames_ >= frameCount) {
        done_ = true;
        engine::Destroy(gameObject());
    }
}

void DestroyTimer::Step() {
    if (paused_ || done_ || time <= 0.f) return;
    counter_ += engine::Time::fixedDeltaTime();
    // Within a microsecond counts as reached, so sums of steps do not miss by rounding.
    if (counter_ + 1e-6 >= time) {
        // Shared with Update, so the two limits cannot both request the removal.
        done_ = true;
        engine::Destroy(gameObject());
    }
}

void DelayPlay::Visit(engine::FieldVisitor& v) {
    v.Visit("m_DelayTime", m_DelayTime);
}

void DelayPlay::Awake() {
    for (engine::Transform* child : transform()->children()) child->gameObject()->SetActive(false);
}

void DelayPlay::Start() {
    StopAllCoroutines();
    StartCoroutine(Release());
}

engine::Routine DelayPlay::Release() {
    engine::WaitForSeconds wait{m_DelayTime};
    co_await wait;
    for (engine::Transform* child : transform()->children()) child->gameObject()->SetActive(true);
}

}  // namespace framework
