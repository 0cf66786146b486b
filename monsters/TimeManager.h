#pragma once

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/SingletonMono.h"
#include "framework/core/TimeManagerBase.h"

namespace engine {
class Animation;
}

namespace Tamble {

// The game's time scale. SetTimeScale only stores it; after all updates of a frame the manager pushes
// it into the engine, with a fixed step of 0.02 s × the engine's scale (50 physics steps per real second).
// Its object's legacy animation plays the slow-motion clips "HurtSlowTime" and "BulletTime", which
// animate `timeScale`.
class TimeManager : public framework::SingletonMono<TimeManager>, public framework::ITimeManager {
public:
    using OnBulletTimeEnd = std::function<void(engine::GameObject* aniGO, const std::string& clip)>;

    float timeScale = 1.f;
    float pauseTimeScale = 1.f;  // kept for the save of older layouts; never read
    // The two clip documents, put into the animation library when the manager is made.
    std::string hurtSlowTimeClip;
    std::string bulletTimeClip;

    static constexpr const char* kHurtSlowTime = "HurtSlowTime";
    static constexpr const char* kBulletTime = "BulletTime";

    void SetTimeScale(float scale) override {
        TAMBLE_PATCH(void, "Tamble.TimeManager.SetTimeScale", this, scale);
        timeScale = scale;
    }
    float TimeScale() const override {
        TAMBLE_PATCH(float, "Tamble.TimeManager.TimeScale", this);
        return timeScale;
    }
    void HurtSlowTime();
    // The handler runs exactly once: at the clip's end, at once when another clip cuts it short, or at
    // the next Resume when a pause stopped it.
    void BulletTime(OnBulletTimeEnd onBulletTimeEnd);
    void Pause();
    void Resume();
    bool bulletTimePending() const {
        TAMBLE_PATCH(bool, "Tamble.TimeManager.bulletTimePending", this);
        return static_cast<bool>(pending_);
    }

    void Awake() override;
    void LateUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Animation* Ani();
    void StopClip(bool byPause);
    void DeliverBulletTimeEnd();

    OnBulletTimeEnd pending_;
    bool deliverOnResume_ = false;
};

}  // namespace Tamble
