#pragma once

#include <memory>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace framework {
class AvatarBase;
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

protected:
    virtual void OnSkillBegin() {}
    virtual void OnDelayOver() = 0;
    virtual void OnSkillDestroy() {}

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
};

}  // namespace Tamble
