#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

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

    float skillChargeTime() const override { return 0.0f; }
    bool playHurtAnimation() const override { return true; }
    virtual void SetAvatar(framework::AvatarBase* a) { avatar = a; }
    virtual int32_t damageType() const { return 1; }  // normal
    void OnDamage(framework::AvatarBase* /*self*/, framework::AvatarBase* /*attacker*/,
                  framework::HitBox* /*attackerHitBox*/) override {}
    virtual void OnKill(AvatarData* /*avatarData*/) {}
    virtual void OnAttack(AvatarData* /*targetData*/, bool /*isCrit*/) {}
    virtual void ChangeATKValue(int32_t /*enemyCurrentHp*/, int32_t /*enemyMaxHp*/,
                                int32_t& /*attackValue*/) {}
    virtual void BeforeAttackDamage(int32_t& /*totalDamage*/) {}
    // Damage from damage-over-time buffs; only monster records take it.
    virtual bool IsMonsterRecord() const { return false; }
    virtual void MakeDamage(int32_t /*damage*/, int32_t /*damageType*/, bool /*bCritical*/) {}
    // Tests true while the record exists (routines that may outlive it hold it weakly).
    std::weak_ptr<const bool> alive() const { return alive_; }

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
    framework::FixedStat* atk() const override { return atk_.get(); }
    void set_atk(std::unique_ptr<framework::FixedStat> v) override { atk_ = std::move(v); }
    framework::FixedStat* def() const override { return def_.get(); }
    void set_def(std::unique_ptr<framework::FixedStat> v) override { def_ = std::move(v); }
    framework::FixedStat* crit() const override { return crit_.get(); }
    void set_crit(std::unique_ptr<framework::FixedStat> v) override { crit_ = std::move(v); }
    framework::FixedStat* crit_damage() const override { return critDamage_.get(); }
    void set_crit_damage(std::unique_ptr<framework::FixedStat> v) override { critDamage_ = std::move(v); }

protected:
    std::unique_ptr<framework::FixedStat> atk_, def_, crit_, critDamage_;
};

}  // namespace Tamble
