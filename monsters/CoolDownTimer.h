#pragma once

#include <memory>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/Singleton.h"

namespace Tamble {

// A polled cooldown: ready until Reset, ready again once `interval` seconds of game time have passed
// and Update has seen it.
class CoolDownTimer {
public:
    // Registers itself with the manager.
    explicit CoolDownTimer(float interval);
    // The same without registering (the flag is not used).
    CoolDownTimer(float interval, bool isAutoRest);
    ~CoolDownTimer();
    CoolDownTimer(const CoolDownTimer&) = delete;
    CoolDownTimer& operator=(const CoolDownTimer&) = delete;

    float interval = 0.f;
    float startTime = 0.f;
    bool IsEnabled() const {
        TAMBLE_PATCH(bool, "Tamble.CoolDownTimer.IsEnabled", this);
        return isEnabled_;
    }
    void SetIsEnabled(bool v) {
        TAMBLE_PATCH(void, "Tamble.CoolDownTimer.SetIsEnabled", this, v);
        isEnabled_ = v;
    }
    void Reset();
    void Update();

private:
    bool isEnabled_ = true;
};

// The registered timers, ticked by whoever owns the manager (nothing in the game does).
class CoolDownManager : public framework::Singleton<CoolDownManager> {
public:
    std::vector<CoolDownTimer*> timerList;  // not owned: a timer lives as long as its owner keeps it
    void Update();
    void Remove(CoolDownTimer* t);
};

// Shows its object only after `delayTime` seconds of game time.
class Delay : public engine::MonoBehaviour {
public:
    float delayTime = 1.f;
    void Start() override;
    void DelayFunc();
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace Tamble
