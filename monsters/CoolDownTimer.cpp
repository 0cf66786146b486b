/*
 * Measures cooldowns by polling game time, and hides an object for a while after it starts. A
 * timer made with the one-argument constructor puts its own address on the manager's list, its
 * destructor takes it off, and CoolDownManager::Update ticks what is listed. Delay is independent
 * of both and relies on the engine's Invoke.
 */
#include "monsters/CoolDownTimer.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

CoolDownTimer::CoolDownTimer(float interval_) : interval(interval_) {
    TAMBLE_PATCH_CTOR("Tamble.CoolDownTimer.CoolDownTimer", this, interval_);
    CoolDownManager::Instance().timerList.push_back(this);
}

// Whoever makes such a timer has to call Update on it. The destructor's Remove then finds nothing
// to erase.
CoolDownTimer::CoolDownTimer(float interval_, bool /*isAutoRest*/) : interval(interval_) {
    TAMBLE_PATCH_CTOR("Tamble.CoolDownTimer.CoolDownTimer", this, interval_);
}

CoolDownTimer::~CoolDownTimer() {
    CoolDownManager::Instance().Remove(this);
}

void CoolDownTimer::Reset() {
    TAMBLE_PATCH(void, "Tamble.CoolDownTimer.Reset", this);
    isEnabled_ = false;
    startTime = engine::Time::time();
}

void CoolDownTimer::Update() {
    TAMBLE_PATCH(void, "Tamble.CoolDownTimer.Update", this);
    // With interval 2 and Reset at 10 s, the first Update at 12 s or later enables it.
    if (!isEnabled_ && engine::Time::time() - startTime >= interval) isEnabled_ = true;
}

void CoolDownManager::Update() {
    TAMBLE_PATCH(void, "Tamble.CoolDownManager.Update", this);
    // Looping over a copy lets a timer register during a tick without invalidating the iteration.
    const std::vector<CoolDownTimer*> timers = timerList;
    for (CoolDownTimer* t : timers)
        if (t) t->Update();
}

void CoolDownManager::Remove(CoolDownTimer* t) {
    TAMBLE_PATCH(void, "Tamble.CoolDownManager.Remove", this, t);
    std::erase(timerList, t);
}

namespace {
void SetTreeActive(engine::GameObject* go, bool active) {
    // A child that was inactive before the delay is switched on with the rest afterwards.
    for (engine::Transform* child : go->transform()->children()) SetTreeActive(child->gameObject(), active);
    go->SetActive(active);
}
}  // namespace

void Delay::Visit(engine::FieldVisitor& visitor) {
    TAMBLE_PATCH(void, "Tamble.Delay.Visit", this, visitor);
    visitor.Visit("delayTime", delayTime);
}

void Delay::Start() {
    TAMBLE_PATCH(void, "Tamble.Delay.Start", this);
    // The component stays enabled on its inactive object: the delayed call still comes.
    SetTreeActive(gameObject(), false);
    Invoke("DelayFunc", delayTime);
}

void Delay::DelayFunc() {
    TAMBLE_PATCH(void, "Tamble.Delay.DelayFunc", this);
    SetTreeActive(gameObject(), true);
}

}  // namespace Tamble
