#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "monsters/AvatarNPC.h"

namespace Tamble {

// The scene avatar of every monster: enemy tag and layers, when a hit plays the hurt animation, rage
// events for its tree, wake-up groups, the count of what it summoned, and its death effects.
class Monster : public AvatarNPC {
public:
    // A wake-up group: the pack wakes together.
    struct Group {
        std::vector<engine::Ref<Monster>> mList;
        bool wakeup = false;
    };
    // Process-wide; a group goes with its last member.
    static std::map<int, Group> groupDic;

    std::vector<float> BehaviorState;  // rage thresholds, as health fractions
    engine::Ref<framework::AvatarBase> creater;
    engine::Ref<engine::bt::BehaviorTree> behaviorTree;
    bool isBigSize = false;

    virtual float hpPercentage() const {
        TAMBLE_PATCH(float, "Tamble.Monster.hpPercentage", this);
        return hpPercentage_;
    }
    // Sends "crazy" with the new fraction when it crosses a threshold (at most one per change).
    virtual void SetHpPercentage(float v);
    int groupIndex() const {
        TAMBLE_PATCH(int, "Tamble.Monster.groupIndex", this);
        return groupIndex_;
    }
    void SetGroupIndex(int index);
    Group* group() const;
    bool wakeup() const;
    void SetWakeup(bool v);
    // Live monsters that this one summoned.
    int summonMonsterNumber() const;

    static void RegisterGroup(Monster* m);
    static void UnregisterGroup(Monster* m);

    void ResetLayer() override;
    bool PlayHurtAnimation() const override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool lookAtForward() const override {
        TAMBLE_PATCH(bool, "Tamble.Monster.lookAtForward", this);
        return false;
    }
    bool hurtCanUseSkill() const override {
        TAMBLE_PATCH(bool, "Tamble.Monster.hurtCanUseSkill", this);
        return false;
    }
    void LoadAI() override;
    // Runs or pauses the tree.
    void SetAIRunning(bool run) override;
    void Visit(engine::FieldVisitor& visitor) override;

    static constexpr const char* kDeathFx1 = "FX_Monster_boom_Clip01";
    static constexpr const char* kDeathFx2 = "FX_Monster_boom_Clip02";

protected:
    void OnDeath(framework::AvatarBase* self);

    float hpPercentage_ = 1.f;

private:
    int groupIndex_ = -1;
    bool wakeup_ = false;
    bool inGroup_ = false;
};

// A monster whose shield blocks hits from the front until it has blocked `hurtNumber` of them.
class DunMonster : public Monster {
public:
    std::string dunName;
    engine::GameObjectRef fx;  // shield-break effect template (an inactive child), may be empty
    engine::Ref<engine::GameObject> goDun;
    int hurtNumber = 8;

    void Awake() override;
    void OnGodDodge() override;
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace Tamble

namespace Tamble {

// The monster that bounces: it reflects its velocity on contacts while the flag is set (the reflection
// itself belongs to the bouncing monster).
class CheckCollision : public Monster {
public:
    bool bNeedCalcReflect = false;
    virtual void OnCheckCollision(const engine::Collision& /*collision*/) {
        TAMBLE_PATCH(void, "Tamble.CheckCollision.OnCheckCollision", this);
    }
    virtual bool BNeedCalcReflect() const {
        TAMBLE_PATCH(bool, "Tamble.CheckCollision.BNeedCalcReflect", this);
        return bNeedCalcReflect;
    }
    virtual void SetBNeedCalcReflect(bool v) {
        TAMBLE_PATCH(void, "Tamble.CheckCollision.SetBNeedCalcReflect", this, v);
        bNeedCalcReflect = v;
    }
    void Visit(engine::FieldVisitor& visitor) override {
        TAMBLE_PATCH(void, "Tamble.CheckCollision.Visit", this, visitor);
        Monster::Visit(visitor);
        visitor.Visit("bNeedCalcReflect", bNeedCalcReflect);
    }
    // A physics contact that begins reaches the collision handler.
    void OnCollisionEnter(const engine::Collision& collision) override {
        TAMBLE_PATCH(void, "Tamble.CheckCollision.OnCollisionEnter", this, collision);
        Monster::OnCollisionEnter(collision);
        OnCheckCollision(collision);
    }
};

}  // namespace Tamble
