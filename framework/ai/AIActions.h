#pragma once

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "framework/ai/AIInfo.h"
#include "framework/avatar/AvatarTypes.h"

namespace framework {

class AIManager;
class PlayerStateManager;

// One thing the AI does until it is done; the manager runs one at a time.
class AIAction : public engine::MonoBehaviour {
public:
    virtual void OnEnter() {}
    virtual void MyUpdate() {}
    virtual void OnExit() {}

    void Bind(AIManager* manager, const AIActionInfo& info);
    const AIActionInfo& info() const { return info_; }
    bool done() const { return done_; }
    void Begin() { done_ = false; }

protected:
    PlayerStateManager* Psm() const;
    AvatarBase* Self() const;
    AvatarBase* Target() const;
    void Finish() { done_ = true; }
    engine::Routine FinishAfter(float seconds);

    engine::Ref<AIManager> manager_;
    AIActionInfo info_;
    bool done_ = false;
};

// Walks within reach of the target and uses the skill; done when the machine is back from the skill.
class AIUseSkill : public AIAction {
public:
    engine::Ref<SkillInfo> skill;
    bool reachToTarget = false;
    virtual float SpeedUp() const { return 1.f; }
    void OnEnter() override;
    void MyUpdate() override;
    void OnExit() override;

private:
    void Use();
    void OnChange(PlayerStateManager* psm, PlayerState s);
    engine::Ref<SkillInfo> using_;
    engine::RoutineHandle useWait_, timeout_;
};

class AIUseSkill_FastMove : public AIUseSkill {
public:
    float SpeedUp() const override { return 3.f; }
};

// Presses attack while facing the target for a while.
class AIAttack : public AIAction {
public:
    void OnEnter() override;
    void MyUpdate() override;
    void OnExit() override;
    void OnDestroy() override;

private:
    void OnChange(PlayerStateManager* psm, PlayerState s);
    bool attacking_ = false;
    float elapsed_ = 0.f;
    engine::Ref<SkillInfo> using_;
    engine::RoutineHandle timeout_, turn_;
};

class AIWaiting : public AIAction {
public:
    engine::Ref<SkillInfo> skill;
    void OnEnter() override { timer_ = 0.f; }
    void MyUpdate() override;
    void OnExit() override {}

private:
    float timer_ = 0.f;
};

// Walks to a random point around itself.
class AIRandomMove : public AIAction {
public:
    bool movingToTarget = false;
    void OnEnter() override;
    void MyUpdate() override {}
    void OnExit() override;

private:
    void OnChange(PlayerStateManager* psm, PlayerState s);
    engine::RoutineHandle timeout_;
};

// Uses a skill at once (the random skill of the manager).
class AIRandomUseSkill : public AIAction {
public:
    engine::Ref<SkillInfo> skill;
    bool loopAni = false;
    void OnEnter() override;
    void OnExit() override;

private:
    void OnChange(PlayerStateManager* psm, PlayerState s);
};

// Uses the stand-up skill once the creature is back on its feet.
class AIStandUpSkill : public AIAction {
public:
    engine::Ref<SkillInfo> skill;
    void OnEnter() override;
    void OnExit() override;
    void OnDestroy() override;

private:
    void OnChange(PlayerStateManager* psm, PlayerState s);
};

// Plays the entry animation or skill after its delay.
class AIEnterScene : public AIAction {
public:
    EnterActionInfo enterInfo;
    void OnEnter() override;
    void MyUpdate() override {}
    void OnExit() override;

private:
    engine::Routine Play();
    void OnChange(PlayerStateManager* psm, PlayerState s);
    engine::Ref<SkillInfo> using_;
    bool started_ = false;
    engine::RoutineHandle play_;
};

}  // namespace framework
