#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"

namespace framework {
class HitBoxGroup;
class SkillInfo;
}  // namespace framework

namespace Tamble {

class SkillRange;

// A missile that pitches up while it climbs, then homes in on the foe and dives. The steps are per
// frame, tuned for 40 frames a second.
class missileControl : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> Target;
    float angleDel = 0.5f;
    float yDel = 0.1f;
    float delayTime = 0.f;
    float passTime = 0.f;
    int state = 0;  // 0 climb, 1 homing, 2 dive, 3 spent
    glm::vec3 orgionRoat{0.f};
    engine::Ref<framework::SkillInfo> skillInfo;
    bool bStart = false;
    engine::Ref<SkillRange> skillRange;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void Visit(engine::FieldVisitor& v) override;
    // A marker at the foe's feet; templates may call it by name.
    void ShowSkillRange();

private:
    void OnBegin();
};

// A projectile that sets off along its own right axis after `time` seconds and expires after
// `destoryTime`, or when it reaches the ground.
class MoveToTarget : public engine::MonoBehaviour {
public:
    engine::GameObjectRef DestoryFx;
    engine::Ref<framework::SkillInfo> SkillInfo;
    engine::Ref<engine::GameObject> targetGo;
    bool bMove = false;
    float time = 1.f;
    float destoryTime = 3.f;
    float speed = 0.5f;
    bool start = false;
    float passTime = 0.f;

    // Setting it also detaches the projectile, keeping its world placement.
    void SetBMove(bool value);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Visit(engine::FieldVisitor& v) override;

private:
    void OnBegin();
};

// Lobs `shootNum` shells around the point `radius` ahead of the caster.
class xb2_she_S_01 : public engine::MonoBehaviour {
public:
    float skillLifeTime = 0.f;
    float shootDelay = 0.f;
    float shootNum = 1.f;
    float timeToTarget = 2.f;
    float radius = 1.f;
    engine::GameObjectRef fxFly, fxLand;
    engine::Ref<framework::SkillInfo> skillInfo;

    void Awake() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void Visit(engine::FieldVisitor& v) override;
    // The delayed call the begin schedules by name.
    void Test();

private:
    void OnBegin();
    // Shells fly on after the skill's timeline has ended, which steps its groups only while it runs.
    std::vector<engine::Ref<framework::HitBoxGroup>> shells_;
};

}  // namespace Tamble
