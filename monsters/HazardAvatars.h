#pragma once

#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/avatar/AvatarData.h"
#include "monsters/AvatarNPC.h"
#include "monsters/Monster.h"

namespace engine {
class Animator;
class BoxCollider;
}  // namespace engine
namespace framework {
class HitBoxGroup;
class SkillInfo;
}  // namespace framework

namespace Tamble {

// What the floor hazards share: a "Model" child, a skill record whose hit volume does the hitting
// (stepped by the hazard, as the skill itself never runs), and the logic record bound to it.
class HazardAvatar : public framework::AvatarBase {
public:
    engine::Ref<framework::SkillInfo> skillInfo;

    bool Movable() const override {
        TAMBLE_PATCH(bool, "Tamble.HazardAvatar.Movable", this);
        return false;
    }
    void SetLookAt(float /*dir*/) override { TAMBLE_PATCH(void, "Tamble.HazardAvatar.SetLookAt", this); }
    // Binds the record both ways and keeps it for the hazard's life.
    void BindRecord(std::unique_ptr<AvatarData> record);
    void FixedUpdate() override;

protected:
    // Replaces the creature base's creation step: hazards get no body of their own.
    void CommonSetUp();
    engine::BoxCollider* OwnBox() const;

private:
    std::unique_ptr<AvatarData> record_;
};

// A floor trap: snaps shut `hitWaitTime` after each thing that steps on it.
class TrapAvatar : public HazardAvatar {
public:
    static engine::Event<TrapAvatar*> onAwake;
    static constexpr const char* kSnapAnimation = "trap_jiguan";

    engine::Ref<framework::HitBoxGroup> hbg;
    engine::Ref<engine::Animator> ani;
    float hitWaitTime = 0.8f;

    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Routine Snap();
};

// Hurts whatever stands in it, from `delayTime` after it appears.
class TouchHurtAvatar : public HazardAvatar {
public:
    static engine::Event<TouchHurtAvatar*> onAwake;

    float delayTime = 0.5f;
    float radius = 0.44f;

    void Awake() override;
    void Start() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Routine Arm();
    engine::Ref<framework::HitBoxGroup> hbg_;
};

// The sacrifice room's hot wax: hurts again and again whoever stays in it.
class HotWaxAvatar : public HazardAvatar {
public:
    float delayTime = 0.5f;

    void Awake() override;
    void Start() override;
    void Update() override {
        TAMBLE_PATCH(void, "Tamble.HotWaxAvatar.Update", this);  // the creature's own step does nothing here
    }
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Routine Arm();
    engine::Ref<framework::HitBoxGroup> hbg_;
};

// A tentacle: attacks by its own tree, cannot be hurt, hits as a trap.
class TentacleAvatar : public AvatarNPC {
public:
    static engine::Event<TentacleAvatar*> onAwake;

    bool Movable() const override {
        TAMBLE_PATCH(bool, "Tamble.TentacleAvatar.Movable", this);
        return false;
    }
    void Awake() override;
    void BindRecord(std::unique_ptr<AvatarData> record);

private:
    std::unique_ptr<AvatarData> record_;
};

// A monster that takes the object "tou_prf(Clone)" with it when it goes.
class DestoryOnDeadAvatar : public Monster {
public:
    void OnDestroy() override;
};

}  // namespace Tamble
