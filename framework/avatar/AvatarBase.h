#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "framework/avatar/AvatarTypes.h"

namespace engine {
class AudioClip;
class Collider;
class SpringBone;
class NavMeshAgent;
class Rigidbody;
}  // namespace engine

namespace framework {

class AvatarAttribute;
class EventColor;
class Model;
class Shadow;

// The scene component every creature carries: binds its object to its logic record, state machine,
// model, attribute block and physics body, and keeps what all creatures share.
class AvatarBase : public engine::MonoBehaviour {
public:
    // The hero's creature while one exists.
    static engine::Ref<AvatarBase> mainAvatar;
    // Every enabled creature, in the order they were enabled. Entries of objects that went without
    // being disabled (an engine reset) test null and are dropped at the next change.
    static std::vector<engine::Ref<AvatarBase>> avatarList;

    std::string weaponHurtSoundName;
    std::shared_ptr<engine::Template> modelTemplate;
    std::vector<SkillLevInfo> skillList;
    bool hurtChangeFace = false;
    bool mirrorAniWhenBackwards = false;
    engine::Event<AvatarBase*> onAvatarDead;
    engine::Event<const engine::Collision&> onColEnter;

    engine::GameObject* Bip01() const;
    MoveType moveType() const { return moveType_; }
    void SetMoveType(MoveType t);
    // Changes of the invulnerability counters (+1 and later -1); a counter never goes below 0, so a
    // lowering without its raise is harmless.
    void SetGodFrontNumber(int delta);
    void SetGodBackNumber(int delta);
    bool godFront() const { return godFront_ > 0; }
    bool godBack() const { return godBack_ > 0; }
    glm::vec3 scale{1.f};
    engine::Collider* HurtCollider() const { return hurtCollider.get(); }
    PlayerStateManager* Psm();
    PlayerStateManager* PsmNoAdd() const;
    Model* CurModel() const;
    void SetCurModel(Model* model);
    AvatarAttribute* attribute() const;
    engine::Rigidbody* rig() const { return rig_.get(); }
    void SetRig(engine::Rigidbody* body);
    engine::NavMeshAgent* navMeshAgent() const { return agent_.get(); }
    float protectTime = 0.5f;
    bool isProtecting() const { return protecting_; }
    float lookAt() const { return lookAt_; }

    // Overridable operations.
    virtual void ResetLayer();
    virtual bool Movable() const { return true; }
    virtual std::shared_ptr<engine::AudioClip> hurtSound() const { return nullptr; }
    virtual bool Dead() const { return dead_; }
    // Counts the creature dead from now on; the death event is raised only on the change from alive
    // to dead, and a revive (false) arms it again.
    virtual void SetDead(bool dead);
    virtual bool PlayHurtAnimation() const { return true; }
    void Awake() override;  // the creation step: model, body, hurt volume, agent
    void OnEnable() override;
    void OnDisable() override;
    virtual IAvatarData* avatarData() const { return avatarData_; }
    virtual void SetAvatarData(IAvatarData* data) { avatarData_ = data; }
    virtual void OnDamage(AvatarBase* attacker, HitBox* attackerHitBox, int curDamageIndex);
    virtual void OnGodDodge() {}
    virtual bool CanBeProtectedOnLand() const { return false; }
    // A creature that answers true is destroyed once its death has played (after the death event's
    // listeners and its death animation).
    virtual bool DestroyOnDead() const { return true; }
    virtual bool lookAtForward() const { return true; }
    virtual void SetLookAt(float dir);
    void Update() override;
    // Back on the walkable floor when it fell out of the level.
    void ReturnIfOutOfLevel();
    virtual bool hurtCanUseSkill() const { return true; }
    virtual bool hitSlowMotion() const { return false; }
    virtual void SetAIRunning(bool /*run*/) {}

    // Puts the model's spring bones at rest: enabling, a turn and a placement would fling them otherwise.
    void SettleSpringBones();
    const std::vector<engine::Ref<engine::SpringBone>>& DynamicBones() const { return dynamicBones; }

    void AddShadow(const std::string& nodeName, float fScale);
    void AddShadow();
    void RemoveShadow();
    void BeginHurtProtecting();
    // A copy of the model's renderers (no animator) tinted `color`, kept `lifeTime` seconds and faded
    // out over the last `fadeOutTime` of them.
    engine::GameObject* MakeAfterImage(const engine::Color& color, float lifeTime, float fadeOutTime);
    // After-images not yet gone, with their start times.
    std::vector<std::pair<engine::GameObject*, float>> afterImages() const;
    void ApplyColorEvents(const std::vector<engine::Ref<EventColor>>& events);

    void OnDestroy() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void Visit(engine::FieldVisitor& visitor) override;

protected:
    virtual bool autoGenHurtCollider() const { return true; }
    engine::Ref<engine::Collider> hurtCollider;
    std::vector<engine::Ref<engine::SpringBone>> dynamicBones;  // the model's secondary motion

private:
    void LeaveList();
    engine::Routine ProtectRoutine();
    engine::Routine DestroyAfterDeath();
    static constexpr float kDeathPlayLimit = 3.f;  // seconds of game time

    MoveType moveType_ = MoveType::Walk;
    int godFront_ = 0, godBack_ = 0;
    engine::Ref<PlayerStateManager> psm_;
    mutable engine::Ref<Model> model_;
    bool dead_ = false;
    engine::Ref<engine::Rigidbody> rig_;
    engine::Ref<engine::NavMeshAgent> agent_;
    IAvatarData* avatarData_ = nullptr;  // not owned: the game's record outlives its creature
    bool protecting_ = false;
    std::vector<std::pair<engine::Ref<engine::GameObject>, float>> afterImages_;
    float lookAt_ = 1.f;
    std::string shadowBone_ = "Bip01 Footsteps";
    float shadowScale_ = 1.f;
    engine::RoutineHandle protectHandle_;
    engine::RoutineHandle destroyHandle_;
};

}  // namespace framework
