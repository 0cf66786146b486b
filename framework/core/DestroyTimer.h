#pragma once

#include <cstdint>

#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"

namespace framework {

// Destroys its own object once `time` seconds (or `frameCount` fixed steps, when set) have passed,
// counted in fixed steps of game time. Effect templates carry it.
class DestroyTimer : public engine::MonoBehaviour {
public:
    float time = 0.f;
    uint32_t frameCount = 0;

    void Pause() { paused_ = true; }
    void Restore() { paused_ = false; }
    bool paused() const { return paused_; }

    void OnEnable() override;
    void FixedUpdate() override;
    void Visit(engine::FieldVisitor& v) override;

private:
    float elapsed_ = 0.f;
    uint32_t steps_ = 0;
    bool paused_ = false;
};

}  // namespace framework
