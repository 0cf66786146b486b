#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "framework/avatar/AvatarTypes.h"

namespace engine {
class BoxCollider;
}

namespace framework {

class EventColor;
class EventFX;
class EventSound;
class SkillCoolDown;

// A skill object: its animation (the animator state named after the object), hit boxes, effect and sound
// timelines and colour events. Begun by the state machine or directly with BeginSkill.
class SkillInfo : public engine::MonoBehaviour {
public:
    bool cameraFollow = false;
    bool darkScene = false;
    bool movable = false;
    float moveSpeed = 0.f;
    bool followPlayer = true;
    bool correctSideWall = false;
    engine::Color shadowColor = engine::Color(0.4f, 0.6f, 1.f, 0.6f);
    float shadowLifeTime = 0.3f;
    float shadowFadeOutTime = 0.2f;
    float cameraShake = 0.f;
    int cameraShakeSize = 0;
    float hurtPauseTime = 0.f;
    bool bSetDir = false;
    float pauseBeginTime = 0.f;
    float pauseTotalTime = 0.f;
    engine::Ref<EventFX> eventFX;
    engine::Ref<EventSound> eventSound;
    std::vector<engine::Ref<EventColor>> listEventColor;
    float curAnimationTime = 0.f;
    bool everyHitNeedAudio = false;
    bool bulletSkillCancelable = true;
    engine::Event<> onBegin;

    // The creature using the skill: the one set, else the nearest among the object's parents.
    AvatarBase* avatar() const;
    void SetAvatar(AvatarBase* a);
    float lifeTime() const { return lifeTime_; }
    void SetLifeTime(float t) { lifeTime_ = t; }
    int DamageLev() const { return damageLev_; }
    void SetDamageLev(int lev) { damageLev_ = lev; }
    SkillCoolDown* CD();
    engine::BoxCollider* UseSkillCol() const { return useSkillCol_.get(); }
    void SetAvatarUseSkillLookAt(int dir) { lookAt_ = dir >= 0 ? 1 : -1; }
    int HitBoxMoveDirVal(const HitBox* hitBox) const;

    void BeginSkill();
    // The state machine's and BeginSkill's common start; false when the skill has no creature.
    bool Begin();
    void EndSkill();
    bool running() const { return running_; }
    float timeSinceBegin() const { return static_cast<float>(elapsed_); }
    // One step of a running skill: hit-box switches in the order they came, hit steps, life time.
    void Step(float dt);
    // Paused skills neither age nor step their groups (the charge pause).
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

    HitBoxGroup* AddHitBoxDynamic(float damageRadius, float beginTime, float duration, bool bomb,
                                  engine::BoxCollider* col, bool multyHurt, bool noDamage);
    HitBoxGroup* GroupOf(const std::string& boxName) const;
    const std::vector<engine::Ref<HitBoxGroup>>& groups() const { return dynamicGroups_; }

    // Clip events.
    void HurtBegin(std::string boxName);
    void HurtEnd(std::string boxName);
    void NullFunction() {}
    void Shadow(std::string param);
    void BulletTime_Begin();
    void BulletTime_End();
    void DarkScene_End();
    bool sceneDark() const { return sceneDark_; }

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    struct Switch {
        bool begin;
        std::string boxName;
    };
    bool CheckAvatar() const;
    void SetBulletTime(bool on);
    // Skill slots keep the children of a skill object inactive until used; a box that its HurtBegin
    // finds inactive is woken for its window (an inactive trigger touches nothing) and put back after.
    void SwitchGroup(HitBoxGroup* group, bool on);
    void PutBackWokenBoxes();

    mutable engine::Ref<AvatarBase> avatar_;
    int lookAt_ = 1;
    float lifeTime_ = 0.f;
    int damageLev_ = 0;
    engine::Ref<engine::BoxCollider> useSkillCol_;
    engine::Ref<SkillCoolDown> cd_;
    std::map<std::string, engine::Ref<HitBoxGroup>> groupsByBox_;
    std::vector<engine::Ref<HitBoxGroup>> dynamicGroups_;
    std::deque<Switch> pending_;
    std::vector<engine::Ref<HitBoxGroup>> woken_;
    bool running_ = false;
    bool paused_ = false;
    bool sceneDark_ = false;
    bool bulletTimeOn_ = false;
    bool direct_ = false;  // begun with BeginSkill: the life time alone ends it
    double elapsed_ = 0.0;
    mutable bool missingAvatarLogged_ = false;
};

}  // namespace framework
