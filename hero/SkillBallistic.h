#pragma once

#include <glm/vec3.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "hero/SkillDelay.h"

namespace framework {
class HitBoxGroup;
}

namespace Tamble {

// A shell lobbed at the caster's target (its tree's "Target", else its foe) when the delay is over,
// its landing spot warned on the ground from the begin.
class SkillBallistic : public SkillDelay {
public:
    float timeToTarget = 2.f;
    glm::vec3 shootOffset{0.f};
    engine::GameObjectRef fxFly, fxLand, fxWarming;
    float destoryTime = 0.5f;
    glm::vec3 targetPos{0.f};
    engine::Ref<framework::HitBoxGroup> hbg;

    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnSkillBegin() override;
    void OnDelayOver() override;

private:
    bool hasTarget_ = false;
};

}  // namespace Tamble
