#pragma once

#include <cstdint>

#include "engine/core/MonoBehaviour.h"

namespace framework {

// Removes its object once `time` seconds (of fixed steps) or `frameCount` frames have passed; a paused
// timer holds its count, so a pause delays the removal by exactly its length.
class DestroyTimer : public engine::MonoBehaviour {
public:
    float time = 0.f;
    uint32_t frameCount = 0;

    void Pause() { paused_ = true; }
    void Restore() { paused_ = false; }
    bool paused() const { return paused_; }
    double elapsed() const { return counter_; }

    void OnEnable() override;
    void Update() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    void Step();
    double counter_ = 0.0;
    uint32_t frames_ = 0;
    bool paused_ = false;
    bool done_ = false;
    engine::RoutineHandle loop_;
};

// Holds back the objects under it (they stay inactive) for `m_DelayTime` seconds after it starts.
class DelayPlay : public engine::MonoBehaviour {
public:
    float m_DelayTime = 0.f;

    void Awake() override;
    void Start() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Routine Release();
};

}  // namespace framework
