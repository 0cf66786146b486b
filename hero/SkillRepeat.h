#pragma once

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"

namespace framework {
class AvatarBase;
class SkillInfo;
}  // namespace framework

namespace Tamble {

// Casts a copy of one of its caster's skills again and again after its own skill begins; the
// subclass places each copy.
class SkillRepeat : public engine::MonoBehaviour {
public:
    float shootDelay = 1.f;
    float delay = 0.f;
    float lifeTime = 0.f;
    bool repeatForever = true;
    std::string repeatSkillName;
    engine::Ref<framework::SkillInfo> repeatSkillInfo;
    engine::Ref<framework::AvatarBase> avatar;
    int repeats = 0;  // copies cast so far

    void Awake() override;
    void Visit(engine::FieldVisitor& v) override;
    // One more repeat routine: what a begin of the owning skill starts, and what a behaviour-tree task
    // that adds the component to a creature starts directly.
    void StartRepeat();

protected:
    virtual void setSkillTransform(engine::GameObject* clone) = 0;
    // Subscribes `begin` to the own object's skill timeline, when there is one.
    void SubscribeBegin();
    virtual void OnBegin() = 0;

private:
    engine::Routine Repeat();
    void Cast();
};

// Places each copy at a bone of the caster, or at this component's position without one.
class UseRepeatSkill : public SkillRepeat {
public:
    std::string BoneName;
    engine::Ref<engine::GameObject> bone;

    void Awake() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnBegin() override;
    void setSkillTransform(engine::GameObject* clone) override;
};

// Places each copy on the caster's foe.
class SkillAimed : public SkillRepeat {
public:
    engine::Ref<framework::SkillInfo> skill;
    engine::Ref<engine::GameObject> targetGo;

    void Awake() override;
    void OnDestroy() override;

protected:
    void OnBegin() override;
    void setSkillTransform(engine::GameObject* clone) override;
};

}  // namespace Tamble
