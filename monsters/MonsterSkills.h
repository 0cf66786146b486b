#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "hero/SkillDelay.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine
namespace framework {
class HitBoxGroup;
class PlayerStateManager;
enum class PlayerState : int32_t;
}  // namespace framework

namespace Tamble {

class Monster;

// A ball that rolls along x from the caster once the delay is over and explodes on the first thing
// it touches that is not its caster.
class SkillRollingBall : public SkillDelay {
public:
    engine::AnimationCurve speed;  // over seconds since the roll began
    engine::GameObjectRef fxRolling, fxBomb;
    float radiusRolling = 0.5f;
    float radiusBomb = 2.8f;
    float bombDuration = 0.2f;
    float maxDistance = 0.f;  // along x; 0 = unlimited
    bool beginRolling = false;
    float beginTime = 0.f;
    float dir = 1.f;
    engine::Ref<framework::HitBoxGroup> rollBox;
    glm::vec3 rollingBeingPos{0.f};

    void RollBox_onHit(engine::Collider* other);
    void StopRolling();
    void LateUpdate() override;
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnDelayOver() override;
};

// Bombs dropped where the caster died: `count` of them, `intervalMax` seconds apart.
class SkillSpawn : public engine::MonoBehaviour {
public:
    float skillLifeTime = 5.f;
    int count = 3;
    float intervalMax = 1.f;
    engine::Ref<framework::SkillInfo> skillInfo;

    void Awake() override;
    void OnDestroy() override;
    void OnChangeState(framework::PlayerStateManager* psm, framework::PlayerState state);
    engine::Routine SpawnAll();
    void Spawn();
    void Visit(engine::FieldVisitor& v) override;

private:
    engine::Ref<framework::AvatarBase> caster_;
};

// The caster dies when the delay is over, without a killing blow.
class SkillSuicide : public SkillDelay {
protected:
    void OnDelayOver() override;
};

// Calls `summonCount` monsters drawn from `summonTableIDList` beside the caster.
class SkillSummon : public SkillDelay {
public:
    glm::vec3 summonOffset{0.f};
    int summonCount = 0;
    std::vector<uint32_t> summonTableIDList;
    std::vector<glm::vec3> spawnPosList;

    // The row's parameter strings: the count, then the ids (unparsable ones are skipped).
    void SetParam(std::vector<std::string> paramList);
    void Summon();
    bool CheckSpawnAreaList();
    // A loaded monster: placed, tagged like the caster, in the caster's group, set up by the room.
    bool OnMonsterLoadSuccess(Monster* monster, uint32_t id);
    void ResetTag(engine::GameObject* go);
    // Where a summoned monster stands: the offset point when the mesh walks from it to the skill.
    glm::vec3 FindPostOld() const;
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnDelayOver() override;
};

// A lit bomb thrown in an arc onto the foe's floor position.
class SkillThrow : public SkillDelay {
public:
    float gravity = -9.81f;
    float timeToTarget = 2.f;
    glm::vec3 shootOffset{0.f};
    engine::GameObjectRef bombFXTemplate;
    float fxRadius = 0.5f;
    std::string bindBoneName;
    engine::Ref<engine::GameObject> bombFXGO;
    glm::vec3 targetPos{0.f};
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Rigidbody> bombRigidbody;
    float orgionDrag = 0.f;

    void OnLand();
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnSkillBegin() override;
    void OnDelayOver() override;
    void OnSkillDestroy() override;
};

}  // namespace Tamble
