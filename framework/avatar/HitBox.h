#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "framework/avatar/AvatarTypes.h"

namespace engine {
class Collider;
}

namespace framework {

class AvatarBase;
class HitBoxGroup;
class PlayerStateManager;
class SkillInfo;

enum class HitType : int32_t { All = 0, Land = 1, Air = 2 };

// One hit volume of a skill with the parameters of the hit it deals. The hit test that turns a touch
// into a hurt reaction is its group's.
class HitBox : public engine::MonoBehaviour {
public:
    engine::Ref<SkillInfo> skillInfo;
    float boomDist = 0.f, hockDist = 0.f, hurtDist = 0.f, hurtSpeed = 0.f, hurtAirDistort = 0.f,
          hurtMaxHeight = 0.f, hurtSmoothTime = 0.f, hurtRecoverTime = 0.f, damageCount = 1.f;
    HitType hitType = HitType::All;
    bool useGroupProp = false;
    float beginTime = 0.f, endTime = 0.f;
    bool loseEffectAfterHit = false;
    int moveDir = 1;
    bool useAngelOff = false, random = false, RRotation = false;
    int RCount = 0, RFrameDelay = 0, RFrameLife = 0, RFrameBegin = 0, RFrameEnd = 0;
    float RRangeX = 0.f, RRangeZ = 0.f, RRangeOffsetX = 0.f, RRangeOffsetZ = 0.f;
    float damageScale = 1.f;

    HitBoxGroup* group() const { return group_.get(); }
    engine::Collider* collider() const;
    // A random box hits only while one of its placements lives.
    bool live() const { return !random || placementLive_; }
    int placements() const { return placements_; }
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    friend class HitBoxGroup;
    // Random placement (docs/combat.md): a new activation starts the count again; each step of an
    // active group may place the box anew. True when it was placed in this step.
    void BeginRandom();
    bool RandomStep();

    engine::Ref<HitBoxGroup> group_;
    glm::vec3 home_{0.f};
    glm::quat homeRotation_{1.f, 0.f, 0.f, 0.f};
    bool homeKept_ = false;
    int randomStep_ = 0, placements_ = 0, lifeLeft_ = 0;
    bool placementLive_ = false;
};

// The boxes of one attack; active from its begin time for its duration (the largest float: until Stop).
// While active, each step tests every creature a box touches (docs/combat.md has the hit rules): one box
// hits one target once per activation; a multyHurt group hits a target that stays inside again every
// kRehitInterval seconds.
class HitBoxGroup : public engine::MonoBehaviour {
public:
    static constexpr float kRehitInterval = 0.5f;
    static constexpr float kHitSlowMotionTime = 0.1f;  // asked by hits on creatures with hitSlowMotion

    engine::Ref<HitBox> groupBox;
    engine::Ref<AvatarBase> owner;
    engine::Event<engine::Collider*> onHit;
    bool bomb = false;       // an explosion: targets read the owner's damage type
    bool multyHurt = false;  // may hurt the same creature again
    bool noDamage = false;   // detects without hurting
    bool thrown = false;     // a shell thrown free of its skill: the skill's end does not stop it
    static constexpr float kLandedTime = 0.3f;  // how long a landed shell still hurts

    // One touched creature.
    struct Target {
        engine::Ref<PlayerStateManager> psm;
        engine::Ref<AvatarBase> avatar;
        bool inside = false;                     // a box's trigger holds it now
        int hitCount = 0;                        // hits delivered in this activation
        float sinceHit = 0.f;                    // seconds of steps since its last hit
        std::vector<engine::Ref<HitBox>> hitBy;  // boxes that hit it in this activation
    };

    void SetUp();
    void AddBox(HitBox* box);
    // A shell thrown at a spot: free of its skill object (under it, it went along with every turn of
    // the thrower) and of the skill's end, which comes before the landing.
    void Throw();
    // Where it fell it hurts for kLandedTime more and goes: left lying it was an unseen hurting spot.
    void Landed();
    const std::vector<engine::Ref<HitBox>>& boxes() const { return boxes_; }
    void InitDynamic(float beginTime, float duration);
    // Switches testing on or off at once (a skill's HurtBegin and HurtEnd events).
    void SetTesting(bool on);
    void Stop();
    // One step of the owning skill: the active window, then the hit step.
    void Step(float dt);
    bool active() const { return testing_; }
    int HurtAvatarCount() const { return hurtAvatarCount_; }
    void AddHurtAvatar() { ++hurtAvatarCount_; }
    // A skill's own groups are set up again at every cast: the count is per cast.
    void ClearHurtAvatarCount() { hurtAvatarCount_ = 0; }
    void Touch(HitBox* box, engine::Collider* other);
    void Stay(HitBox* box, engine::Collider* other);
    void Leave(HitBox* box, engine::Collider* other);
    const Target* FindTarget(const AvatarBase* avatar) const;
    AvatarBase* Attacker() const;

private:
    void BeginActivation();
    // The box was placed anew: it may hit again what it hit before, and what it touches now is
    // learnt again from the physics step.
    void Replaced(HitBox* box);
    void HitStep(float dt);
    // False when the box gave no hit (filtered or spent); a blocked hit counts as given.
    bool HitTest(Target& target, HitBox* box);
    HurtInfo MakeHurtInfo(const HitBox* box, AvatarBase* target) const;
    void SetInside(Target& t, bool inside);

    std::vector<engine::Ref<HitBox>> boxes_;
    std::vector<std::pair<engine::Ref<engine::GameObject>, Target>> targets_;  // in touch order
    int outside_ = 0;  // targets whose inside flag is off, live or not: none, and no stay needs a look
    // The objects of the targets outside, sorted, made again at the first stay after a change: a stay
    // in a crowd must not walk every target the group has ever touched.
    std::vector<const engine::GameObject*> outsideKeys_;
    bool outsideKeysStale_ = true;
    std::vector<engine::Ref<HitBox>> spent_;  // loseEffectAfterHit boxes that hit in this activation
    int hurtAvatarCount_ = 0;
    bool soundPlayed_ = false;  // the hurt sound of this activation
    bool testing_ = false;
    bool timed_ = false;
    double elapsed_ = 0.0;
    float begin_ = 0.f;
    float duration_ = 0.f;
};

}  // namespace framework
