#pragma once

#include <memory>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"

namespace framework {
class AvatarBase;
class HitBoxGroup;
class SkillInfo;
}  // namespace framework

namespace Tamble {

// Base of the skill behaviours that act a fixed time after each begin of their skill. The caster's
// state machine halts the wait with "OnSkillPause" and lets it go on with "OnSkillRestore".
class SkillDelay : public engine::MonoBehaviour {
public:
    float shootDelay = 0.f;
    float skillLifeTime = 0.f;
    engine::Ref<framework::SkillInfo> skillInfo;
    engine::Ref<framework::AvatarBase> avatar;
    bool afterDelay = false;
    engine::RoutineHandle waitForBegin;

    void Awake() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& v) override;

    void OnSkillPause();
    void OnSkillRestore();
    void FixedUpdate() override;

protected:
    virtual void OnSkillBegin() { TAMBLE_PATCH(void, "Tamble.SkillDelay.OnSkillBegin", this); }
    virtual void OnDelayOver() = 0;
    virtual void OnSkillDestroy() { TAMBLE_PATCH(void, "Tamble.SkillDelay.OnSkillDestroy", this); }

    // A hit group of this behaviour that outlives its skill's timeline (a thrown ball, a shell): the
    // timeline steps its groups only while it runs, so the behaviour steps it afterwards.
    void KeepStepping(framework::HitBoxGroup* group);
    // The first object tagged as the caster's foe ("TagEnemy" for a "TagFriend" caster, else "TagFriend").
    engine::GameObject* OppositeTarget() const;

private:
    void OnBegin();
    struct Run {
        float counted = 0.f;
        bool over = false;
    };
    engine::Routine Wait(std::shared_ptr<Run> run);
    // The latest begin's wait: its counted time survives a pause.
    std::shared_ptr<Run> run_;
    std::vector<engine::Ref<framework::HitBoxGroup>> ownGroups_;
};

}  // namespace Tamble
