#pragma once

#include "framework/core/SingletonMono.h"
#include "framework/core/TimeManagerBase.h"

namespace Tamble {

// The game's time scale. SetTimeScale only stores it; after all updates of a frame the manager pushes
// it into the engine, with a fixed step of 0.02 s × the engine's scale (50 physics steps per real second).
class TimeManager : public framework::SingletonMono<TimeManager>, public framework::ITimeManager {
public:
    float timeScale = 1.f;
    float pauseTimeScale = 1.f;  // the scale kept across a pause

    void SetTimeScale(float scale) override { timeScale = scale; }
    void LateUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace Tamble
