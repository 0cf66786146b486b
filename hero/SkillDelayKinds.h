#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "hero/SkillDelay.h"

namespace Tamble {

// Lights a bomb at the caster when the delay is over.
class SkillCreateBomb : public SkillDelay {
protected:
    void OnDelayOver() override;
};

// Shields the caster when the delay is over: the timed buff `buffId` (a protection row) on its record,
// so that a revived hero is not hit again before it can move away.
class SkillProtect : public SkillDelay {
public:
    uint32_t buffId = 0;
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnDelayOver() override;
};

// A skill object that homes on the caster's foe, re-aiming every `refreshDirTime` seconds.
class SkillFollowToPlayer : public SkillDelay {
public:
    float speed = 1.f;  // per frame, not scaled by time
    float refreshDirTime = 1.f;
    glm::vec3 dir{0.f};
    bool delayOver = false;
    engine::Ref<engine::GameObject> targetGo;
    float passTime = 0.f;

    void Update() override;
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnDelayOver() override;
};

// Base of the pull and the push: after the delay, every physics step moves each movable creature
// (but the caster and those using a skill above level 2) by a fixed step of `force`.
class SkillForce : public SkillDelay {
public:
    float force = 0.01f;
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnDelayOver() override { TAMBLE_PATCH(void, "Tamble.SkillForce.OnDelayOver", this); }
};

// Pulls toward the caster.
class SkillGravitation : public SkillForce {
public:
    void FixedUpdate() override;
};

// Pushes along the caster's facing whatever is not behind it.
class SkillPush : public SkillForce {
public:
    void FixedUpdate() override;
};

}  // namespace Tamble
