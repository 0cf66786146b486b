#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "framework/avatar/AvatarTypes.h"

namespace engine {
class Rigidbody;
}

namespace framework {

class ActionState;
class AvatarAttribute;
class Model;

// One skill slot of a state machine.
struct SkillControlInfo {
    int key = 0;
    engine::Ref<SkillInfo> skillInfo;
    int pos = 0;
    uint32_t skillID = 0;
};

using OnReachToTarget = std::function<void(const std::any& data)>;
using OnMoveToTargetCancel = std::function<void(const std::any& data)>;

// A creature's action state machine: one state object per PlayerState, stepped once per fixed step.
// The transitions are written down in docs/creatures.md.
class PlayerStateManager : public engine::MonoBehaviour {
public:
    PlayerStateManager();
    ~PlayerStateManager() override;

    static constexpr float kResetTime = 0.15f;  // length of the reset states that follow an action

    bool isMoving = false;
    bool run = false;
    bool attackPress = false;
    std::vector<SkillControlInfo> skillList;
    std::vector<engine::Ref<SkillInfo>> attckList;
    SkillControlInfo skillDDJ;
    float walkSpeedX = 3.f;
    float runSpeedX = 6.f;
    HurtInfo hurtInfo;
    engine::Event<PlayerStateManager*, PlayerState> onChangeState;
    engine::Event<PlayerStateManager*, HitBoxGroup*> onHitTarget;

    PlayerState CurStateType() const { return cur_; }
    PlayerState LastStateType() const { return last_; }
    PlayerState NextStateType() const { return next_; }
    int attackIndex() const { return attackIndex_; }
    SkillInfo* skillCur() const { return skillCur_.get(); }
    void SetSkillCur(SkillInfo* skillInfo);
    engine::Ref<SkillInfo> skillLast;
    SkillInfo* CurSkillOrAttack() const;
    bool bulletTime() const { return bulletTime_; }
    void SetBulletTime(bool on) { bulletTime_ = on; }
    bool successfulDodge = false;
    float SpeedUp() const { return speedUp_; }
    float DodgeCD = 0.5f;
    float BombCD = 1.f;
    float HurtMaxHeight_Level = 0.f;
    Model* CurModel() const;
    void SetCurModel(Model* model);
    AvatarBase* AvatarComponent() const;
    framework::AvatarAttribute* AvatarAttribute() const;

    // Requests.
    bool TryUseSkill(SkillInfo* info, bool ignoreCD, bool needAni = true,
                     const std::string& breakableSkillName = "");
    bool UseSkill(SkillInfo* skillInfo, bool ignoreCD);
    bool TryDodge();
    bool TryBomb();
    bool BombUsable() const;
    void SetDir(const glm::vec3& dir);
    const glm::vec3& dir() const { return dir_; }
    void PerformAni(const std::string& aniName);
    const std::string& performName() const { return performName_; }
    void MoveTo(const glm::vec3& pos, float speedUp, engine::GameObject* faceTarget,
                OnReachToTarget onReachToTarget, OnMoveToTargetCancel onMoveToTargetCancel, std::any data);
    bool SetPostion(const glm::vec3& pos, const glm::vec3& dir);
    void ShakeNew(float fPeriod, float fAmptitue, float fRed, float fColorTimeSpan);
    void ResetStateToIdle();
    // A hit received (the hit path builds the record): a hurt or air-hurt reaction unless the creature
    // is dead, stoic or plays no hurt animation.
    void Hurt(const HurtInfo& info);
    // The creature dies: Die, then AfterDie once the animation has played.
    void Die();
    // Halts the running skill for `seconds` (the charge pause, hit pauses): its behaviours hear
    // "OnSkillPause" and later "OnSkillRestore".
    void PauseSkill(float seconds);
    // The hit pause: a hit of the running skill holds it (and its model) for `seconds`; a later hit
    // restarts the hold. Pauses of both kinds count: the skill goes on when the last one ends.
    void HitPause(float seconds);
    void EndPauses();
    bool skillPaused() const { return holds_ > 0; }
    bool hitPaused() const { return hitHeld_; }
    float strength = 0.f;
    void StartRecoverStrength(float perSecond, int max);
    bool dodgeCooling() const { return dodgeCooling_; }
    bool bombCooling() const { return bombCooling_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& visitor) override;

    // For the states.
    bool ChangeState(PlayerState state, bool force = false);
    ActionState* State(PlayerState s) const { return states_[static_cast<int>(s)].get(); }
    float stateTime() const { return static_cast<float>(stateTime_); }
    void MoveAlong(const glm::vec3& dir, float speed);
    void StopMoving();
    float MoveSpeed(bool running) const;
    // Plays `name` on the model; a missing state is reported once and answers false.
    bool PlayOrWarn(const std::string& name, bool crossFade);
    bool AnimationDone(const std::string& name) const;
    void WarnMissing(const std::string& name);
    // The model's face for a hurt, a recovery or a death, when the creature changes faces.
    void ShowFace(int face);
    struct MoveRequest {
        glm::vec3 pos{0.f};
        float speedUp = 1.f;
        engine::Ref<engine::GameObject> faceTarget;
        OnReachToTarget onReach;
        OnMoveToTargetCancel onCancel;
        std::any data;
        bool active = false;
    };
    MoveRequest& moveRequest() { return move_; }
    void SetAttackIndex(int i) { attackIndex_ = i; }
    void StartDodgeCD();
    engine::Rigidbody* body() const;
    void FaceTowards(const glm::vec3& dir);

private:
    void FixedStep();
    void Raise(PlayerState s);
    engine::Routine CoolDown(float seconds, bool* flag);
    engine::Routine PauseRoutine(float seconds, bool* slot);
    void SetHold(bool& slot, bool on);
    engine::Routine ShakeRoutine(float period, float amplitude, float red, float span);
    void EndShake();
    struct Shake {
        engine::Ref<Model> model;
        engine::Color tint;
        glm::vec3 home{0.f};
        bool active = false;
        engine::RoutineHandle handle;
    } shake_;
    engine::Routine RecoverRoutine(float perSecond, int max);
    // The hurt's push (the machine's position adjustment): the body slides along the hit's moveDist.
    void KnockBack(const HurtInfo& info);
    engine::Routine KnockBackRoutine(glm::vec3 dir, float dist, float speed);

    std::array<std::unique_ptr<ActionState>, kPlayerStateCount> states_;
    PlayerState cur_ = PlayerState::None, last_ = PlayerState::None, next_ = PlayerState::None;
    int raising_ = 0;
    std::deque<std::pair<PlayerState, bool>> queued_;
    engine::Ref<SkillInfo> skillCur_;
    int attackIndex_ = 0;
    bool bulletTime_ = false;
    float speedUp_ = 1.f;
    glm::vec3 dir_{0.f};
    std::string performName_;
    MoveRequest move_;
    mutable engine::Ref<Model> model_;
    mutable engine::Ref<AvatarBase> avatar_;
    double stateTime_ = 0.0;
    bool dodgeCooling_ = false, bombCooling_ = false;
    bool chargeHeld_ = false, hitHeld_ = false;
    int holds_ = 0;
    engine::Ref<SkillInfo> heldSkill_;
    std::set<std::string> warned_;
    engine::RoutineHandle loop_, dodgeCd_, bombCd_, adjust_, skillPause_, hitPause_, recover_;
};

}  // namespace framework
