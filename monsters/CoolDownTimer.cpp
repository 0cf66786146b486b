#include "monsters/CoolDownTimer.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Tamble {

CoolDownTimer::CoolDownTimer(float interval_) : interval(interval_) {
    CoolDownManager::Instance().timerList.push_back(this);
}

CoolDownTimer::CoolDownTimer(float interval_, bool /*isAutoRest*/) : interval(interval_) {}

CoolDownTimer::~CoolDownTimer() {
    CoolDownManager::Instance().Remove(this);
}

void CoolDownTimer::Reset() {
    isEnabled_ = false;
    startTime = engine::Time::time();
}

void CoolDownTimer::Update() {
    if (!isEnabled_ && engine::Time::time() - startTime >= interval) isEnabled_ = true;
}

void CoolDownManager::Update() {
    const std::vector<CoolDownTimer*> timers = timerList;
    for (CoolDownTimer* t : timers)
        if (t) t->Update();
}

void CoolDownManager::Remove(CoolDownTimer* t) {
    std::erase(timerList, t);
}

TAMBLE_REGISTER_COMPONENT(Delay);
TAMBLE_REGISTER_OPERATION(Delay, DelayFunc);

namespace {
void SetTreeActive(engine::GameObject* go, bool active) {
    for (engine::Transform* child : go->transform()->children()) SetTreeActive(child->gameObject(), active);
    go->SetActive(active);
}
}  // namespace

void Delay::Visit(engine::FieldVisitor& visitor) {
    visitor.Visit("delayTime", delayTime);
}

void Delay::Start() {
    // The component stays enabled on its inactive object: the delayed call still comes.
    SetTreeActive(gameObject(), false);
    Invoke("DelayFunc", delayTime);
}

void Delay::DelayFunc() {
    SetTreeActive(gameObject(), true);
}

}  // namespace Tamble
