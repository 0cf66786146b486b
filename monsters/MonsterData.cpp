/*
 * Builds a monster's fighting stats from its design row, resolves hits on it and lets a totem
 * share a buff with its room. A hit enters through OnDamage, which works out the damage from the
 * attacker's record and passes it to MakeDamage. That lowers `hp`, whose change event marks the
 * avatar dead at zero, and the health displays follow. The avatar can go at any point in this
 * chain, so steps ask LiveAvatar again. A totem learns of monsters through its room's start event
 * and of deaths through the avatars it watches, and gives up both in Unsubscribe.
 */
#include "monsters/MonsterData.h"

#include <algorithm>
#include <string>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reach.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/stats/FixedStat.h"
#include "hero/Hero.h"
#include "hero/HeroServices.h"
#include "hero/HudLink.h"
#include "hero/SkillBase.h"
#include "monsters/AvatarNPC.h"
#include "monsters/DamageNumbers.h"
#include "monsters/HazardData.h"
#include "monsters/Monster.h"
#include "tables/MonsterTableManager.h"

namespace Tamble {

namespace {
// The design attack scale of the hero skill whose object bears `skillName`, when a hero slot holds one.
bool HeroSkillAttackScale(const std::string& skillName, float& attackScale) {
    const auto& dic = SkillBase::skillDic();
    auto it = dic.find(skillName);
    // A name mapped to an empty entry counts as no match. On false `attackScale` stays as the
    // caller set it.
    if (it == dic.end() || !it->second) return false;
    attackScale = it->second->attackScale();
    return true;
}
}  // namespace

// The row is copied into `mTbl`, so the caller's row need not outlive the record.
MonsterData::MonsterData(const Table::MONSTER& row) : mTbl(row) {
    TAMBLE_PATCH_CTOR("Tamble.MonsterData.MonsterData", this, row);
    Init();
}

MonsterData::MonsterData(uint32_t id) {
    TAMBLE_PATCH_CTOR("Tamble.MonsterData.MonsterData", this, id);
    if (const Table::MONSTER* row = MonsterTableManager::Instance().TryGetValue(id)) mTbl = *row;
    Init();
}

MonsterData::~MonsterData() {
    // Both handlers capture `this` and must be off before the record goes. `hp` is null in a
    // record made by the default constructor, which does not run Init.
    if (hp) hp->onChange.RemoveOwner(this);
    if (auto* npc = dynamic_cast<AvatarNPC*>(avatarRef_.get())) npc->onAllSkillLoaded.RemoveOwner(this);
}

// Reads `mTbl`, so the row has to be in place first. Each call makes a new `hp`, which is why the
// change handler is added here and not once elsewhere.
void MonsterData::Init() {
    TAMBLE_PATCH(void, "Tamble.MonsterData.Init", this);
    maxHp = mTbl.hp();
    hp = std::make_unique<framework::FluidStat>(mTbl.hp(), false);
    hp->onChange.Add(this, "Hp_onChange", [this](framework::StatBase&) { Hp_onChange(); });
    set_atk(std::make_unique<framework::FixedStat>(mTbl.atk()));
    // The row's defence column is not read: monsters start without defence.
    set_def(std::make_unique<framework::FixedStat>(0));
    // OnDamage reads this as a percentage: 20 is a chance of 0.2. With the critical damage of 0
    // set below, a critical hit still multiplies by 1.5 there.
    set_crit(std::make_unique<framework::FixedStat>(mTbl.crit()));
    set_crit_damage(std::make_unique<framework::FixedStat>(0));
}

float MonsterData::skillChargeTime() const {
    TAMBLE_PATCH(float, "Tamble.MonsterData.skillChargeTime", this);
    const Chapter* chapter = Game::current() ? Game::current()->curChapter() : nullptr;
    // Without a chapter the row's own number is returned, and a zero row stays zero on every
    // difficulty. A row value of 5 on difficulty 1 gives 0.3, not 5.
    if (!chapter || mTbl.skill_charge_time() == 0) return static_cast<float>(mTbl.skill_charge_time());
    // The row only switches the pause on; its length follows the chapter's difficulty.
    switch (chapter->difficulty()) {
        case 0:
            return 0.6f;
        case 1:
            return 0.3f;
        case 2:
            return 0.2f;
        default:
            return 0.1f;
    }
}

bool MonsterData::playHurtAnimation() const {
    TAMBLE_PATCH(bool, "Tamble.MonsterData.playHurtAnimation", this);
    return !IsBoss();
}

void MonsterData::SetAvatar(framework::AvatarBase* a) {
    TAMBLE_PATCH(void, "Tamble.MonsterData.SetAvatar", this, a);
    // Must come before `avatarRef_` is overwritten, as the old avatar cannot be reached
    // afterwards. It also keeps a repeated bind of the same avatar from adding the handler twice.
    // Passing null just unbinds.
    if (auto* old = dynamic_cast<AvatarNPC*>(avatarRef_.get())) old->onAllSkillLoaded.RemoveOwner(this);
    AvatarData::SetAvatar(a);
    avatarRef_ = a;
    if (a && engine::Reach::enabled()) {
        engine::Reach::Note("monster", std::to_string(mTbl.id()) + " " + mTbl.model_name());
        if (IsBoss()) engine::Reach::Note("boss", mTbl.model_name());
    }
    // The row's skill parameters reach the skills once they are all loaded.
    if (auto* npc = dynamic_cast<AvatarNPC*>(a))
        npc->onAllSkillLoaded.Add(this, "Avatar_onAllSkillLoaded", [this] { Avatar_onAllSkillLoaded(); });
}

void MonsterData::Avatar_onAllSkillLoaded() {
    TAMBLE_PATCH(void, "Tamble.MonsterData.Avatar_onAllSkillLoaded", this);
    // The pointer leads into this record's own copy of the row, so it holds only while `mTbl` is
    // not changed.
    for (const Common::SkillParam& p : mTbl.skill_param()) SetSkillParam(&p);
}

float MonsterData::HealthFraction() const {
    TAMBLE_PATCH(float, "Tamble.MonsterData.HealthFraction", this);
    if (!hp || hp->Max() == 0) return 0.f;
    // The casts come before the division: 30 of 40 gives 0.75, where whole numbers would give 0.
    return static_cast<float>(hp->Current()) / static_cast<float>(hp->Max());
}

void MonsterData::Hp_onChange() {
    TAMBLE_PATCH(void, "Tamble.MonsterData.Hp_onChange", this);
    framework::AvatarBase* a = LiveAvatar();
    // Death hangs on the health value and not on MakeDamage, so another change of `hp` that
    // reaches zero kills the avatar too.
    if (hp->Current() <= 0 && a) a->SetDead(true);
}

void MonsterData::OnDamage(framework::AvatarBase* self, framework::AvatarBase* attacker,
                           framework::HitBox* attackerHitBox) {
    TAMBLE_PATCH(void, "Tamble.MonsterData.OnDamage", this, self, attacker, attackerHitBox);
    if (!self || !attacker || !attackerHitBox || !attackerHitBox->skillInfo) return;
    // A late strike on a creature that is gone or dead must not count a second kill.
    framework::AvatarBase* target = LiveAvatar();
    if (!target) return;

    float scale = 1.f;
    float attackScale = 0.f;
    const std::string& skillName = attackerHitBox->skillInfo->gameObject()->name;
    // The hit box's `damageScale` counts only for a skill found in the hero's slots; other hits
    // keep scale 1. Attack scale 1.5 with damage scale 0.5 gives 0.75.
    if (HeroSkillAttackScale(skillName, attackScale)) scale = attackScale * attackerHitBox->damageScale;

    auto* from = dynamic_cast<AvatarData*>(attacker->avatarData());
    if (!from || target->Dead()) return;

    // Returns before the critical draw and the attacker's hooks below, and without touching `hp`.
    if (from->damageType() == DamageTypeSnowBall) {
        addBuff(100012);
        return;
    }

    // `attacker` is known to be non-null here, so the comparison also proves that the hero exists
    // before `isCrit` is read.
    bool critical = attacker == Hero::instance.get() && Hero::instance->isCrit;
    const int32_t c = from->crit() ? from->crit()->Current() : 0;
    // Always drawn, even when the hit is already critical: replays depend on the draw count.
    const float r = engine::Random::value();
    critical = critical || r < static_cast<float>(c) * 0.01f;

    int32_t a = from->atk() ? from->atk()->Current() : 0;
    from->ChangeATKValue(hp->Current(), maxHp, a);
    const auto scaled = static_cast<int32_t>(static_cast<float>(a) * scale);
    const int32_t raw = scaled - (def() ? def()->Current() : 0);
    float multiplier = 1.f;
    if (critical) {
        const int32_t cd = from->crit_damage() ? from->crit_damage()->Current() : 0;
        multiplier = (static_cast<float>(cd) * 0.01f + 1.f) * 1.5f;
    }
    // Single precision, truncated toward zero, as the damage rule has always computed it.
    auto damage = static_cast<int32_t>(static_cast<float>(raw) * multiplier);
    from->BeforeAttackDamage(damage);
    // The floor comes after defence and after the attacker's hook, so a hit costs at least one
    // point: attack 3 against defence 5 gives -2, which becomes 1.
    damage = std::max(damage, 1);
    from->OnAttack(this, critical);
    MakeDamage(damage, DamageTypeNormal, critical);

    // Counted once per death, because a later strike stops at the Dead check above.
    if (hp->Current() <= 0) {
        HeroServices::Achievement(Table::KILL_MONSTER, 1);
        if (IsBoss()) HeroServices::Achievement(Table::KILL_BOSS, 1);
        from->OnKill(this);
    }
}

void MonsterData::ShowHealth() {
    TAMBLE_PATCH(void, "Tamble.MonsterData.ShowHealth", this);
    if (IsBoss())
        if (IDungeonHud* hud = HudLink::hud()) hud->RefreshBossInfo(hp->Current(), hp->Max());
    // A death in the hit may have destroyed the avatar.
    if (auto* monster = dynamic_cast<Monster*>(LiveAvatar())) monster->SetHpPercentage(HealthFraction());
}

void MonsterData::MakeDamage(int32_t damage, int32_t /*damageType*/, bool bCritical) {
    TAMBLE_PATCH(void, "Tamble.MonsterData.MakeDamage", this, damage, bCritical);
    framework::AvatarBase* a = LiveAvatar();
    if (!a || a->Dead() || !hp) return;
    // Comes before the health drops, since a death there may destroy the avatar whose transform is
    // needed. The number shown is the full damage, even when less health was left.
    DamageNumbers::Get().ShowDamageNumber(a->transform(), damage, bCritical, false, true);
    // Health stops at zero: 5 less 12 gives 0, not -7.
    hp->SetCurrent(std::max(0, hp->Current() - damage));
    ShowHealth();
}

}  // namespace Tamble

namespace Tamble {

namespace {
Room* CurrentRoom() {
    return Game::current() ? Game::current()->curRoom() : nullptr;
}

// Keeps totems out of the lending, so two in one room do not buff each other.
bool IsTotemRow(const MonsterData& md) {
    return md.mTbl.monsterdatatype() == Table::MONSTER_DATA_TYPE_TOEMS;
}
}  // namespace

ToemsMonsterData::ToemsMonsterData(const Table::MONSTER& row) : MonsterData(row) {
    TAMBLE_PATCH_CTOR("Tamble.ToemsMonsterData.ToemsMonsterData", this, row);
    // The room is taken once and not looked up again. A totem made while no room is current hears
    // of no monsters and lends nothing.
    room_ = CurrentRoom();
    if (room_)
        room_->onInitMonster.Add(this, "OnInitMonster", [this](MonsterData* md) { OnInitMonster(md); });
}

ToemsMonsterData::~ToemsMonsterData() {
    Unsubscribe();
}

void ToemsMonsterData::Unsubscribe() {
    TAMBLE_PATCH(void, "Tamble.ToemsMonsterData.Unsubscribe", this);
    if (room_) room_->onInitMonster.Remove(this, "OnInitMonster");
    room_ = nullptr;
    // The list holds the totem's own avatar as well as the others. One that is already destroyed
    // reads as null and is skipped.
    for (auto& a : watched_)
        if (a) a->onAvatarDead.RemoveOwner(this);
    watched_.clear();
}

void ToemsMonsterData::Lend(MonsterData& md) {
    TAMBLE_PATCH(void, "Tamble.ToemsMonsterData.Lend", this, md);
    framework::AvatarBase* self = LiveAvatar();
    if (!self) return;
    // The totem's object goes along as the buff's source; OnToemsDeath compares it to find the
    // buffs this totem lent.
    md.addBuff(mTbl.buffid(), self->gameObject());
}

void ToemsMonsterData::SetAvatar(framework::AvatarBase* a) {
    TAMBLE_PATCH(void, "Tamble.ToemsMonsterData.SetAvatar", this, a);
    MonsterData::SetAvatar(a);
    if (!a) return;
    if (room_) {
        // Serves the monsters listed before this totem; later ones come through OnInitMonster. The
        // loop runs over a copy, so a change to the room's list does not upset it.
        const std::vector<MonsterData*> live = room_->enemyDataList;
        for (MonsterData* md : live)
            if (md && !IsTotemRow(*md)) Lend(*md);
    }
    a->onAvatarDead.Add(this, "OnToemsDeath", [this](framework::AvatarBase* dead) { OnToemsDeath(dead); });
    watched_.emplace_back(a);
}

void ToemsMonsterData::OnInitMonster(MonsterData* md) {
    TAMBLE_PATCH(void, "Tamble.ToemsMonsterData.OnInitMonster", this, md);
    if (md == this) return;  // its own start: the room lists it right after
    framework::AvatarBase* self = LiveAvatar();
    // A totem its room no longer lists lends nothing: when the room loads its monsters again, the old
    // totem's creature stands until the end of the frame, and a shield lent from it would outlive it.
    const bool listed = room_ && std::find(room_->enemyDataList.begin(), room_->enemyDataList.end(),
                                           static_cast<MonsterData*>(this)) != room_->enemyDataList.end();
    if (!self || self->Dead() || !listed) {
        Unsubscribe();  // a destroyed totem lends nothing, also in a room entered again
        return;
    }
    if (!md) return;
    framework::AvatarBase* other = md->LiveAvatar();
    // Only creatures with the totem's own tag are served, so one fighting for the other side gets
    // no buff and is not watched.
    if (!other || !other->gameObject()->CompareTag(self->gameObject()->tag)) return;
    if (!IsTotemRow(*md)) Lend(*md);
    // Other totems are watched as well, though nothing was lent to them; OnAvatarDeath looks for
    // the buff before it removes one.
    other->onAvatarDead.Add(this, "OnAvatarDeath",
                            [this](framework::AvatarBase* dead) { OnAvatarDeath(dead); });
    watched_.emplace_back(other);
}

void ToemsMonsterData::OnToemsDeath(framework::AvatarBase* avatar) {
    TAMBLE_PATCH(void, "Tamble.ToemsMonsterData.OnToemsDeath", this, avatar);
    const engine::GameObject* source = avatar ? avatar->gameObject() : nullptr;
    if (room_) {
        const std::vector<MonsterData*> live = room_->enemyDataList;
        for (MonsterData* md : live) {
            if (!md) continue;
            BuffEventProcesser* buff = md->getBufById(mTbl.buffid());
            if (!buff) continue;
            // This form of `any_cast` gives null for a source of another type instead of throwing.
            // With two totems lending the same buff id, the source check leaves the survivor's
            // buff in place.
            auto* const* from = std::any_cast<engine::GameObject*>(&buff->obj());
            if (from && *from == source) md->removeBuff(mTbl.buffid());
        }
    }
    // Comes last, because it clears `room_`, which the loop above needs.
    Unsubscribe();
}

void ToemsMonsterData::OnAvatarDeath(framework::AvatarBase* avatar) {
    TAMBLE_PATCH(void, "Tamble.ToemsMonsterData.OnAvatarDeath", this, avatar);
    if (!room_ || !LiveAvatar()) return;
    const std::vector<MonsterData*> live = room_->enemyDataList;
    for (MonsterData* md : live) {
        // The event brings only the avatar, so the record is found by searching the room for the
        // one bound to it.
        if (!md || md->LiveAvatar() != avatar) continue;
        if (md->getBufById(mTbl.buffid())) md->removeBuff(mTbl.buffid());
        break;
    }
}

}  // namespace Tamble
