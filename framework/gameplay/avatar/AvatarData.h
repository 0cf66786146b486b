#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarTypes.h"
#include "framework/gameplay/avatar/BuffEventProcesser.h"
#include "framework/stats/FixedStat.h"
#include "framework/stats/OrderedMap.h"

namespace Common {
class SkillParam;
}

namespace Tamble {

// The logic record behind every creature: combat hooks, the four fixed stats
// and the running timed buffs.
class AvatarData : public framework::IAvatarData {
public:
    AvatarData() = default;
    ~AvatarData() override = default;
    AvatarData(const AvatarData&) = delete;
    AvatarData& operator=(const AvatarData&) = delete;

    float skillChargeTime() const override {
        TAMBLE_PATCH(float, "Tamble.AvatarData.skillChargeTime", this);
        return 0.0f;
    }
    bool playHurtAnimation() const override {
        TAMBLE_PATCH(bool, "Tamble.AvatarData.playHurtAnimation", this);
        return true;
    }
    virtual void SetAvatar(framework::AvatarBase* a) {
        TAMBLE_PATCH(void, "Tamble.AvatarData.SetAvatar", this, a);
        avatar = a;
    }
    virtual int32_t damageType() const {
        TAMBLE_PATCH(int32_t, "Tamble.AvatarData.damageType", this);
        return 1;
    }  // normal
    void OnDamage(framework::AvatarBase* /*self*/, framework::AvatarBase* /*attacker*/,
                  framework::HitBox* /*attackerHitBox*/) override {
        TAMBLE_PATCH(void, "Tamble.AvatarData.OnDamage", this);
    }
    virtual void OnKill(AvatarData* /*avatarData*/) { TAMBLE_PATCH(void, "Tamble.AvatarData.OnKill", this); }
    virtual void OnAttack(AvatarData* /*targetData*/, bool /*isCrit*/) {
        TAMBLE_PATCH(void, "Tamble.AvatarData.OnAttack", this);
    }
    virtual void ChangeATKValue(int32_t /*enemyCurrentHp*/, int32_t /*enemyMaxHp*/,
                                int32_t& /*attackValue*/) {
        TAMBLE_PATCH(void, "Tamble.AvatarData.ChangeATKValue", this);
    }
    virtual void BeforeAttackDamage(int32_t& /*totalDamage*/) {
        TAMBLE_PATCH(void, "Tamble.AvatarData.BeforeAttackDamage", this);
    }
    // Damage from damage-over-time buffs; only monster records take it.
    virtual bool IsMonsterRecord() const {
        TAMBLE_PATCH(bool, "Tamble.AvatarData.IsMonsterRecord", this);
        return false;
    }
    virtual void MakeDamage(int32_t /*damage*/, int32_t /*damageType*/, bool /*bCritical*/) {
        TAMBLE_PATCH(void, "Tamble.AvatarData.MakeDamage", this);
    }
    // Tests true while the record exists (routines that may outlive it hold it weakly).
    std::weak_ptr<const bool> alive() const {
        TAMBLE_PATCH(std::weak_ptr<const bool>, "Tamble.AvatarData.alive", this);
        return alive_;
    }

    virtual framework::FixedStat* atk() const = 0;
    virtual void set_atk(std::unique_ptr<framework::FixedStat> v) = 0;
    virtual framework::FixedStat* def() const = 0;
    virtual void set_def(std::unique_ptr<framework::FixedStat> v) = 0;
    virtual framework::FixedStat* crit() const = 0;
    virtual void set_crit(std::unique_ptr<framework::FixedStat> v) = 0;
    virtual framework::FixedStat* crit_damage() const = 0;
    virtual void set_crit_damage(std::unique_ptr<framework::FixedStat> v) = 0;

    // Per-frame step: runs the timed buffs; buffs that ended (by time, or by a death, also one raised
    // inside a buff's own step) leave the map at the end of the step.
    void Update() override;

    // Gives one skill parameter record to the named component of the named skill of the creature;
    // nothing happens when a piece is missing.
    void SetSkillParam(const Common::SkillParam* param);

    // Refused with a warning while the record is bound to no creature.
    void addBuff(uint32_t bid, const std::any& obj = {});
    void removeBuff(uint32_t bid);
    // Both pass over ended buffs.
    bool hasBuffByType(int32_t buffType) const;
    BuffEventProcesser* getBufById(uint32_t id) const;

    framework::AvatarBase* avatar = nullptr;  // not owned
    // One running buff per buff id, in the order they were added.
    framework::OrderedMap<uint32_t, std::unique_ptr<BuffEventProcesser>> dicBuffEvent;
    std::vector<uint32_t> removeList;

private:
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// The four stats stored as plain members, shared by the records that keep them so.
class StoredStatsAvatarData : public AvatarData {
public:
    framework::FixedStat* atk() const override {
        TAMBLE_PATCH(framework::FixedStat*, "Tamble.StoredStatsAvatarData.atk", this);
        return atk_.get();
    }
    void set_atk(std::unique_ptr<framework::FixedStat> v) override {
        TAMBLE_PATCH(void, "Tamble.StoredStatsAvatarData.set_atk", this, v);
        atk_ = std::move(v);
    }
    framework::FixedStat* def() const override {
        TAMBLE_PATCH(framework::FixedStat*, "Tamble.StoredStatsAvatarData.def", this);
        return def_.get();
    }
    void set_def(std::unique_ptr<framework::FixedStat> v) override {
        TAMBLE_PATCH(void, "Tamble.StoredStatsAvatarData.set_def", this, v);
        def_ = std::move(v);
    }
    framework::FixedStat* crit() const override {
        TAMBLE_PATCH(framework::FixedStat*, "Tamble.StoredStatsAvatarData.crit", this);
        return crit_.get();
    }
    void set_crit(std::unique_ptr<framework::FixedStat> v) override {
        TAMBLE_PATCH(void, "Tamble.StoredStatsAvatarData.set_crit", this, v);
        crit_ = std::move(v);
    }
    framework::FixedStat* crit_damage() const override {
        TAMBLE_PATCH(framework::FixedStat*, "Tamble.StoredStatsAvatarData.crit_damage", this);
        return critDamage_.get();
    }
    void set_crit_damage(std::unique_ptr<framework::FixedStat> v) override {
        TAMBLE_PATCH(void, "Tamble.StoredStatsAvatarData.set_crit_damage", this, v);
        critDamage_ = std::move(v);
    }

protected:
    std::unique_ptr<framework::FixedStat> atk_, def_, crit_, critDamage_;
};

}  // namespace Tamble
