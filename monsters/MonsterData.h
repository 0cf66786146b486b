#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/avatar/AvatarData.h"
#include "framework/stats/FluidStat.h"
#include "table.pb.h"

namespace Tamble {

// A monster's logic record: its stats from the design row and the damage rule for hits on it.
// Monsters are not part of the saved run; the record has a save message only so its place among
// the creature records is fixed.
class MonsterData : public StoredStatsAvatarData {
public:
    MonsterData() = default;  // for loading
    explicit MonsterData(const Table::MONSTER& row);
    // An unknown id leaves an empty row (no hit points).
    explicit MonsterData(uint32_t id);
    ~MonsterData() override;

    void Init();

    float skillChargeTime() const override;
    bool playHurtAnimation() const override;
    void SetAvatar(framework::AvatarBase* a) override;
    void OnDamage(framework::AvatarBase* self, framework::AvatarBase* attacker,
                  framework::HitBox* attackerHitBox) override;
    bool IsMonsterRecord() const override {
        TAMBLE_PATCH(bool, "Tamble.MonsterData.IsMonsterRecord", this);
        return true;
    }
    void MakeDamage(int32_t damage, int32_t damageType, bool bCritical) override;

    // The bound avatar while it exists, else null.
    framework::AvatarBase* LiveAvatar() const {
        TAMBLE_PATCH(framework::AvatarBase*, "Tamble.MonsterData.LiveAvatar", this);
        return avatarRef_.get();
    }
    // Current over maximum hit points; 0 without a maximum.
    float HealthFraction() const;
    // After a hit: a boss's bar on the HUD and the monster avatar's fraction (its rage thresholds).
    void ShowHealth();
    bool IsBoss() const {
        TAMBLE_PATCH(bool, "Tamble.MonsterData.IsBoss", this);
        return mTbl.type() == Table::MONSTER_TYPE_BOSS;
    }

    Table::MONSTER mTbl;
    std::unique_ptr<framework::FluidStat> hp;
    int32_t maxHp = 0;

private:
    void Hp_onChange();
    void Avatar_onAllSkillLoaded();

    engine::Ref<framework::AvatarBase> avatarRef_;
};

// A record whose hits always may play the hurt animation.
class PlayHurtData : public MonsterData {
public:
    using MonsterData::MonsterData;
    bool playHurtAnimation() const override {
        TAMBLE_PATCH(bool, "Tamble.PlayHurtData.playHurtAnimation", this);
        return true;
    }
};

class Room;

// A totem lends its row's buff to the other monsters of its room while it lives.
class ToemsMonsterData : public MonsterData {
public:
    explicit ToemsMonsterData(const Table::MONSTER& row);
    ~ToemsMonsterData() override;

    void SetAvatar(framework::AvatarBase* a) override;
    void OnInitMonster(MonsterData* md);
    void OnToemsDeath(framework::AvatarBase* avatar);
    void OnAvatarDeath(framework::AvatarBase* avatar);

private:
    void Lend(MonsterData& md);
    // Leaves the room's events, so a room entered again never hears a gone totem.
    void Unsubscribe();

    Room* room_ = nullptr;  // the room outlives its monster records
    std::vector<engine::Ref<framework::AvatarBase>> watched_;
};

}  // namespace Tamble
