#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Tween.h"
#include "hero/SkillDelay.h"

namespace engine {
class BoxCollider;
class Collider;
class SphereCollider;
}  // namespace engine
namespace framework {
class FXPlayer;
class HitBoxGroup;
class PlayerStateManager;
}  // namespace framework

namespace Tamble {

class HeroController_FaZhang;

// The staff's heavy skill "D": a ball thrown ahead that hurts what it crosses, hangs, rolls back to
// the hero and explodes. First hits of the fourth normal attack charge it phase by phase.
class SkillMagicBall : public SkillDelay {
public:
    engine::GameObjectRef fxRolling, fxEnd;
    glm::vec3 Size{1.f};
    engine::Ref<engine::BoxCollider> boxCollider;
    float distX = 6.f;
    float awayDuration = 2.f;
    float waitDuration = 5.f;
    float backDuration = 0.8f;
    float expandSpeed = 13.f;
    engine::Ref<engine::GameObject> magicBallGO;
    bool takeBack = false;
    bool awaycomplete = false;
    glm::vec3 targetPos{0.f};
    engine::TweenPtr awayTweener;
    engine::Ref<framework::HitBoxGroup> rollBox;
    bool explode = false;
    int index = 0;
    float scale = 1.f;
    float rollingBallRadius = 1.f;
    bool hitTest = false;
    int level = 3;
    engine::Ref<engine::SphereCollider> explodeCol;

    void TakeBack() {
        TAMBLE_PATCH(void, "Tamble.SkillMagicBall.TakeBack", this);
        takeBack = true;
    }
    // Thrown and not yet exploded: what the staff's heavy key counts as a ball that is out.
    bool Out() const {
        TAMBLE_PATCH(bool, "Tamble.SkillMagicBall.Out", this);
        return thrown_ && !explode;
    }

    void Awake() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnSkillBegin() override;
    void OnDelayOver() override;
    void OnSkillDestroy() override;

private:
    void ApplyLook();
    void Explode();
    void OnHitTarget(framework::HitBoxGroup* group);
    void OnRollHit(engine::Collider* other);
    framework::HitBoxGroup* AddGroup(float radius, float duration, bool bomb, bool noDamage, int moveDir);
    void LeaveList();
    HeroController_FaZhang* Staff() const;
    framework::FXPlayer* Player(const engine::GameObjectRef& ref) const;
    engine::Routine Course();
    engine::Routine Pulses();

    bool thrown_ = false;
    engine::Ref<framework::PlayerStateManager> subscribed_;
};

}  // namespace Tamble
