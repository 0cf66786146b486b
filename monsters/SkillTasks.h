/*
 * Supplies leaves for a creature's behaviour tree: actions that cast skills or set velocity, speed
 * or colour, and conditions that test avatars, monsters and distances. The tasks built on UseSkill
 * form one family: the base casts and waits, and subclasses vary it by replacing tryUseSkill,
 * bSkillEnd or UpdateVeloccity. Tree parameters come in through VisitParams, OnStart prepares a
 * run and OnUpdate reports its TaskStatus. Several small actions report Success straight from
 * OnUpdate, so their own work has to lie in an earlier callback. Some of the conditions share
 * their avatar or monster reference through a common base class.
 */
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/bt/SharedVariable.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/SkillInfo.h"
#include "monsters/AvatarAction.h"
#include "monsters/AvatarLogicAction.h"

namespace framework {
// Named here only as pointer types, so a declaration is enough; code that calls into them needs
// their full headers.
class Model;
class PlayerStateManager;
}  // namespace framework

namespace Tamble {

class Monster;
class SkillRange;
using engine::bt::SharedBool;
using engine::bt::SharedFloat;
using engine::bt::SharedGameObject;
using engine::bt::SharedInt;
using engine::bt::SharedString;
using engine::bt::SharedVector3;
using engine::bt::TaskStatus;

// Casts one of the creature's skills, chosen by the name of its skill object, and waits for it to end.
class UseSkill : public AvatarAction {
public:
    SharedGameObject turnToTarget;
    float pauseTotalTime = 0.f;
    float pauseBeginTime = 0.f;
    std::string skillName;
    SharedString shareSkillName;
    engine::Ref<framework::SkillInfo> skill;  // kept from one run to the next

    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;
    // Decides when the wait is over. UseFollowSkill and UseSkillWithoutReset replace it, so the
    // end of a task depends on its class and not only on the skill.
    virtual bool bSkillEnd() const;
    // The casting step, replaceable on its own: two subclasses route it to CastKeepingOnReset and
    // SkillMoveToTarget makes it do nothing.
    virtual void tryUseSkill();

protected:
    framework::PlayerStateManager* Psm() const;
    framework::Model* Model() const;
    bool InState(framework::PlayerState s) const;
    // Casts; a refusal forgets the skill unless the last cast is still ending (SkillReset).
    void CastKeepingOnReset();
    // Tells whether time t falls within the frame that runs from cur to cur + dt. With cur 0.48
    // and dt 0.04, t = 0.5 matches because 0.48 <= 0.5 <= 0.52. Both ends count, so a t exactly on
    // the border of two frames matches in each of them, and a dt of 0 matches only when t equals
    // cur.
    static bool Crossed(float t, float cur, float dt) {
        TAMBLE_PATCH(bool, "Tamble.UseSkill.Crossed", t, cur, dt);
        return cur <= t && t <= cur + dt;
    }
};

// Pushes the creature towards the target between two times of the skill.
class UseFollowSkill : public UseSkill {
public:
    // Both ends of the window default to 0, which leaves it without length until the tree sets
    // them.
    float followStartTime = 0.f;
    float followEndTime = 0.f;
    glm::vec3 addVeloccity{0.f};
    float curTime = 0.f;

    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;
    void OnEnd() override;
    bool bSkillEnd() const override;
    // A cast refused while the last one is still ending keeps the skill held, so a later attempt
    // can use it again; another refusal drops it.
    void tryUseSkill() override {
        TAMBLE_PATCH(void, "Tamble.UseFollowSkill.tryUseSkill", this);
        CastKeepingOnReset();
    }
    // The movement step of the family. A subclass that only moves differently replaces this and
    // inherits casting, timing and ending, as SkillMovableSetDir does.
    virtual void UpdateVeloccity();
};

// Steers the creature at the target while the skill runs its moving window.
class UseMovableSkill : public UseFollowSkill {
public:
    bool run = false;
    glm::vec3 dir{0.f};
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    void OnEnd() override;
    void UpdateVeloccity() override;
};

// Shares run, dir and the start and end steps with UseMovableSkill; only the velocity rule is its
// own.
class SkillMovableSetDir : public UseMovableSkill {
public:
    void UpdateVeloccity() override;
};

// Jumps to a point beside the target during the skill, with a warning marker where the hit falls.
class SkillMoveToTarget : public UseFollowSkill {
public:
    glm::vec3 diff{0.f};
    glm::vec3 relocationVec{0.f};
    engine::Ref<SkillRange> skillRange;  // the marker shown, until this task starts again

    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    // Empty on purpose of the override: a call through UseSkill's virtual casts nothing for this
    // task, so a cast can only come from its other methods.
    void tryUseSkill() override { TAMBLE_PATCH(void, "Tamble.SkillMoveToTarget.tryUseSkill", this); }
    void UpdateVeloccity() override;
};

// Done as soon as the skill state ends, without waiting for its reset.
class UseSkillWithoutReset : public UseSkill {
public:
    bool bSkillEnd() const override;
    // Same casting rule as UseFollowSkill, repeated because this class derives straight from
    // UseSkill.
    void tryUseSkill() override {
        TAMBLE_PATCH(void, "Tamble.UseSkillWithoutReset.tryUseSkill", this);
        CastKeepingOnReset();
    }
};

// Replaces UseSkill's OnStart and OnUpdate but inherits its tryUseSkill and bSkillEnd, so changes
// to those two reach this task as well.
class SetAvatarVeloccityDelayTime : public UseSkill {
public:
    float delayTime = 1.f;
    float passTime = 0.f;
    glm::vec3 veloccity{0.f};
    // A reference held by the task itself, separate from the turnToTarget variable inherited from
    // UseSkill.
    engine::Ref<engine::GameObject> target;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    void Aim();
};

class SetAvatarVeloccity : public AvatarAction {
public:
    // One scalar fills x, y and z, so the default is (1, 1, 1): a limit for each axis, not a
    // vector of length 1.
    glm::vec3 maxDistance{1.f};
    float animationTime = 0.5f;
    bool random = false;
    glm::vec3 Veloccity{0.f};
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    // Carries a result from one callback to the next; it is false until a callback sets it.
    bool found_ = false;
};

// Takes no parameters and has no start step of its own, so its whole effect lies in OnUpdate.
class ResetAvatarVeloccity : public AvatarAction {
public:
    TaskStatus OnUpdate() override;
};

class SetAvatarSpeed : public AvatarAction {
public:
    // The two speeds are independent parameters; nothing in the declaration keeps runSpeed above
    // walkSpeed.
    float walkSpeed = 1.7f;
    float runSpeed = 2.8f;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

class SetAvatarNeedCalcReflect : public AvatarAction {
public:
    bool bNeedCalcReflect = false;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

class PlayPerformState : public AvatarAction {
public:
    std::string animationName;
    SharedString shareAnimationName;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;
};

class WaitForStateEnd : public AvatarAction {
public:
    SharedGameObject TargetAvatarGo;
    std::vector<int> stateList;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    // Private and therefore no tree parameter: the tree names a game object through
    // TargetAvatarGo, while this holds an avatar.
    engine::Ref<framework::AvatarBase> watched_;
};

class PlayFX : public AvatarAction {
public:
    SharedGameObject target;
    SharedVector3 offSet;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnAwake() override;
    void OnStart() override;
    // Succeeds on the first update, so the tree moves on without waiting for the effect to finish.
    TaskStatus OnUpdate() override {
        TAMBLE_PATCH(TaskStatus, "Tamble.PlayFX.OnUpdate", this);
        return TaskStatus::Success;
    }
};

class ColorUpdate : public AvatarAction {
public:
    glm::vec3 materialColor{1.f};  // r, g, b; alpha 1
    SharedGameObject target;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    // There is nothing to wait for: the colour work belongs to OnStart.
    TaskStatus OnUpdate() override {
        TAMBLE_PATCH(TaskStatus, "Tamble.ColorUpdate.OnUpdate", this);
        return TaskStatus::Success;
    }
};

class AddBehaviorComponent : public AvatarAction {
public:
    float shootDelay = 1.f;
    float lifeTime = 1.5f;
    // Not UseSkill's field of the same name: this class derives from AvatarAction and has none of
    // the casting machinery.
    std::string skillName;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override {
        TAMBLE_PATCH(TaskStatus, "Tamble.AddBehaviorComponent.OnUpdate", this);
        return TaskStatus::Success;
    }
};

class MonsterWakeup : public AvatarAction {
public:
    TaskStatus OnUpdate() override;
};

class RandomRepeaterCount : public AvatarAction {
public:
    SharedInt RepeatCount{1};
    // With both bounds at 1 the default range holds a single number, so the count varies only once
    // the tree widens it.
    int MinCount = 1;
    int Maxcount = 1;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override {
        TAMBLE_PATCH(TaskStatus, "Tamble.RandomRepeaterCount.OnUpdate", this);
        return TaskStatus::Success;
    }
};

class GetTargetOffset : public AvatarAction {
public:
    SharedBool TargetOnMyRight;
    SharedGameObject Target;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;
};

// Has no OnStart of its own, so the lookup happens in OnUpdate and is made anew on each update.
class FindGo : public AvatarAction {
public:
    SharedGameObject target;
    SharedGameObject returnGo;
    SharedString boneName;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

class InstanceGo : public AvatarAction {
public:
    SharedGameObject parent;
    SharedGameObject templateGo;  // "template": an object copied as a template
    void VisitParams(engine::bt::ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

// Only succeed: trees that expect them to read or write stats get nothing more.
class SetData : public AvatarLogicAction {
public:
    int dateType = 0;
    SharedInt setValue;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    TaskStatus OnUpdate() override {
        TAMBLE_PATCH(TaskStatus, "Tamble.SetData.OnUpdate", this);
        return TaskStatus::Success;
    }
};

class GetData : public AvatarLogicAction {
public:
    int dateType = 0;
    // OnUpdate doesn't write it, so a node that reads the variable afterwards finds the value it
    // held before.
    SharedInt returnValue;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    TaskStatus OnUpdate() override {
        TAMBLE_PATCH(TaskStatus, "Tamble.GetData.OnUpdate", this);
        return TaskStatus::Success;
    }
};

// ---- conditions ----

class AvatarCondition : public engine::bt::Conditional {
public:
    engine::Ref<framework::AvatarBase> avatar;
    // CheckPlayerState inherits this step unchanged. A subclass that overrides OnAwake has to call
    // it, or avatar stays unset.
    void OnAwake() override;
};

class CheckPlayerState : public AvatarCondition {
public:
    SharedGameObject target;
    std::vector<int> stateList;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    engine::Ref<framework::AvatarBase> watched_;
};

// Gives its subclasses monster_ through OnAwake and OnStart. The three below override neither, so
// their OnUpdate can rely on both having run.
class MonsterCondition : public engine::bt::Conditional {
public:
    void OnAwake() override;
    void OnStart() override;

protected:
    engine::Ref<Monster> monster_;
};

class CheckPlayerHp : public MonsterCondition {
public:
    TaskStatus OnUpdate() override;
};

class GetSummonNumber : public MonsterCondition {
public:
    int SummonNumber = 0;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

class IsMonsterWakeup : public MonsterCondition {
public:
    TaskStatus OnUpdate() override;
};

class WithinDistanceXZ : public engine::bt::Conditional {
public:
    SharedGameObject targetObject;
    SharedString targetTag;
    int objectLayerMask = 0;
    // Separate limits for the two ground axes, each 1 by default; there is no limit for height.
    SharedFloat x{1.f};
    SharedFloat z{1.f};
    SharedGameObject returnedObject;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    std::vector<engine::Ref<engine::GameObject>> candidates_;
};

class WithinDistanceByRect : public engine::bt::Conditional {
public:
    SharedGameObject targetObject;
    // Not a point in space: y holds a width, not a height above ground. The zero default has no
    // area, so the tree has to set it.
    glm::vec3 Range{0.f};  // the rectangle's x offset, width and height (x-z plane)
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    // Kept here because the class derives straight from Conditional and not from AvatarCondition.
    engine::Ref<framework::AvatarBase> avatar_;
};

// The first object of the other side: "TagEnemy" for a "TagFriend" creature, else "TagFriend".
engine::GameObject* FindOpponent(const engine::GameObject* self);

}  // namespace Tamble
