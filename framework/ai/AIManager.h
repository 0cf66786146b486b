#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "framework/ai/AIInfo.h"

namespace framework {

class AIAction;
class AIEnterScene;
class AIRandomUseSkill;
class AIStandUpSkill;
class AvatarBase;
class PlayerStateManager;

// The framework's creature AI: picks the target within `guardDist`, plays the entry once, then runs one
// action at a time, chosen by weight from the AIInfo's list (rules in docs/combat.md).
class AIManager : public engine::MonoBehaviour {
public:
    bool run = true;
    float randomMoveRange = 3.f;
    float randomMoveOffSet = 0.f;
    bool SuperAI = false;             // chooses again at once, without waits between actions
    bool MainPlayerAI_InCopy = false;  // drives the hero: targets other creatures
    bool Processing = false;

    AIInfo* Info() const { return info_.get(); }
    AvatarBase* avatar() const { return avatar_.get(); }
    PlayerStateManager* psm() const;
    AvatarBase* target() const { return target_.get(); }
    AIAction* current() const { return cur_.get(); }
    // The action class of each type.
    static const std::map<AIActionType, std::function<AIAction*(engine::GameObject*)>>& ActionClasses();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void Visit(engine::FieldVisitor& visitor) override;

    void ResetAI();

private:
    void FindTarget();
    void SetTarget(AvatarBase* t);
    void OnTargetDead(AvatarBase* who);
    AIAction* Choose();
    void Enter(AIAction* a);
    engine::Routine RandomSkill();

    engine::Ref<AIInfo> info_;
    mutable engine::Ref<AvatarBase> avatar_;
    engine::Ref<AvatarBase> target_;
    std::vector<engine::Ref<AIAction>> actions_;
    std::vector<engine::Ref<AIAction>> enterActions_;
    engine::Ref<AIStandUpSkill> standUp_;
    engine::Ref<AIRandomUseSkill> randomSkill_;
    engine::Ref<AIAction> cur_, next_;
    bool started_ = false, entered_ = false;
    engine::RoutineHandle randomSkillHandle_, detectHandle_, stepHandle_;
};

}  // namespace framework
