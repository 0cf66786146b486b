// Weapon affixes: bound while the weapon is held. The avatar runs "_PICKUP" with false on every weapon
// change and model load, so each sets itself up completely and sets (never adds) its bonuses.
#include "app/Game.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/Room.h"
#include "dungeon/SnowBallAvatar.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/Yielders.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "items/ItemEffectUtil.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "monsters/MonsterSpawn.h"
#include "tables/MonsterTableManager.h"

namespace Tamble {

using namespace effects;

namespace {

constexpr uint32_t kThunderBuff = 100011;
constexpr uint32_t kAllyMonster = 101;

// Null when the item has no hero or the hero no avatar, and the speed handlers then leave
// everything as it is.
framework::PlayerStateManager* Psm(ItemData& item) {
    HeroData* hero = item.heroData();
    return hero && hero->avatar ? hero->avatar->PsmNoAdd() : nullptr;
}

// The letter picks the stat: 'c' crit, 'd' crit damage, 'l' luck, and whatever else, such as the
// 'a' of the drop handlers below, the attack. The value is kept under the item's key, so a second
// call replaces the first and 0 cancels it.
void SetBonus(ItemData& item, char which, int32_t v) {
    HeroData* hero = item.heroData();
    if (!hero) return;
    // The casts give the four branches one pointer type, which the conditional needs if the
    // accessors return different stat classes.
    framework::StatBase* s = which == 'c'   ? static_cast<framework::StatBase*>(hero->crit())
                             : which == 'd' ? static_cast<framework::StatBase*>(hero->crit_damage())
                             : which == 'l' ? static_cast<framework::StatBase*>(hero->luck())
                                            : static_cast<framework::StatBase*>(hero->atk());
    if (s) s->SetBonus(Key(item), v);
}

// Item and name together identify the subscription, so the drop handler has to hand OffAttack
// exactly the name used here.
void OnAttack(ItemData& item, const std::string& name, std::function<void(ItemData&, AvatarData*, bool)> fn) {
    if (HeroData* hero = item.heroData()) Subscribe(hero->onAttackAvatar, item, name, std::move(fn));
}

void OffAttack(ItemData& item, const std::string& name) {
    if (HeroData* hero = item.heroData()) Unsubscribe(hero->onAttackAvatar, item, name);
}

// The attack bonus a share of the attack gives, read without this bonus.
void ShareOfAttack(ItemData& item, float share) {
    HeroData* hero = item.heroData();
    if (!hero || !hero->atk()) return;
    // The own bonus goes to 0 first, or each refresh would build on the last: at attack 10 and
    // share 0.5 the bonus is 5, and the next refresh would take half of 15 instead of half of 10.
    hero->atk()->SetBonus(Key(item), 0);
    // The float share times the attack, not rounded to float before the halves are judged.
    hero->atk()->SetBonus(Key(item), Nearest(static_cast<double>(share) * hero->atk()->Current()));
}

// The share is the missing part of the base hp: with base 6 and 3 left it is 0.5, so attack 10
// gains 5.
void HpAttack(ItemData& item) {
    HeroData* hero = item.heroData();
    if (!hero || !hero->hp()) return;
    const int32_t m = hero->hp()->Base(), c = hero->hp()->Current();
    // The casts come before the division, since whole numbers would divide to 0 for a partial
    // loss. A base of 0 or less gives share 0 and avoids dividing by zero.
    ShareOfAttack(item, m > 0 ? static_cast<float>(m - c) / static_cast<float>(m) : 0.f);
}

// Runs at pick-up and again as the onCoinChange handler. In single precision 35 * 0.01f falls just
// below 0.35, so times 10 it is just below 3.5 and rounds down.
void CoinAttack(ItemData& item) {
    HeroData* hero = item.heroData();
    if (!hero) return;
    // 1 % per coin, the share formed in single precision: 35 coins at attack 10 give 3.
    ShareOfAttack(item, static_cast<float>(hero->coin()) * 0.01f);
}

// The position is passed by value because the coroutine goes on after the attack handler that
// started it has returned.
engine::Routine WaitForBomb(glm::vec3 at) {
    TAMBLE_PATCH_CO("Tamble.WEAPON_CRIT_DROP_BOMB_WaitForBomb", at);
    const engine::WaitForSeconds& delay = framework::Yielders::GetWaitForSeconds(0.2f);
    co_await delay;
    // The hero is looked up after the wait, not before, because it may have changed or gone in
    // those 0.2 seconds. Without one the bomb is still created, with a null avatar.
    HeroData* hero = CurHero();
    BombAvatar::Create(at, hero ? hero->avatar : nullptr, nullptr);
}

// The ally joins the room current when it arrives; none (the run ended, a state between rooms) skips it.
bool ResetAllyTag(Monster* monster, Room*& room) {
    // LoadMonster gets this as its callback. The room goes back through the reference and is
    // written before the checks, so it is set even when the answer is false.
    HeroData* hero = CurHero();
    room = CurRoom();
    if (!monster || !hero || !hero->avatar || !room || !framework::Level::Instance) return false;
    monster->creater = engine::Ref<framework::AvatarBase>(hero->avatar);
    // The tag has to be copied before the tree is set up, because the choice of target below reads
    // it from the monster.
    monster->gameObject()->tag = hero->avatar->gameObject()->tag;
    engine::bt::BehaviorTree* tree = monster->behaviorTree.get();
    // Without a tree or a TargetTag variable the ally is still accepted; just the retargeting and
    // the foot effect are left out.
    if (!tree || !tree->GetVariable("TargetTag")) return true;
    // The ally hunts the side opposite to its own tag: one tagged TagFriend gets TagEnemy as
    // target, one with another tag gets TagFriend.
    if (monster->gameObject()->tag != "TagFriend") {
        tree->SetVariableValue("TargetTag", std::string("TagFriend"));
        return true;
    }
    tree->SetVariableValue("TargetTag", std::string("TagEnemy"));
    framework::AvatarResourceBase::PlayFX("FX_Foot_Blue", monster->transform(), glm::vec3(0.f), false, 0.f);
    return true;
}

// The draw comes before the other checks, so each kill uses up one, and a result above 0.1 ends
// it. A killed avatar without a transform puts the ally at the origin.
void Summon(ItemData& item, AvatarData* killed) {
    if (U() > 0.1f) return;
    glm::vec3 at(0.f);
    if (killed && killed->avatar && killed->avatar->transform()) at = killed->avatar->transform()->position();
    // Without a table row for the ally no load is started.
    if (!MonsterTableManager::Instance().TryGetValue(kAllyMonster)) return;
    if (!item.heroData() || !item.heroData()->avatar) return;
    LoadMonster(kAllyMonster, at, nullptr, nullptr, ResetAllyTag);
}

}  // namespace

// Fills the table with handlers keyed by affix name: "_PICKUP" names go to pickUp, "_ONDROP" names
// to plain. The two halves of an affix belong together: what the first subscribes or sets, the
// second has to take back under the same names and keys, or it would outlast the weapon.
void RegisterWeaponAffixEffects(ItemData::Handlers& table) {
    TAMBLE_PATCH(void, "Tamble.RegisterWeaponAffixEffects", table);
    auto& pickUp = table.pickUp;
    auto& plain = table.plain;
    auto& use = table.use;

    use["WEAPON_DROP_RED_HEART_HALF"] = [](ItemData& item) {
        DropAtHero(item.heroData(), kRedHeartHalf);
        return true;
    };
    pickUp["WEAPON_SPEED_PICKUP"] = [](ItemData& item, bool) {
        framework::PlayerStateManager* psm = Psm(item);
        if (!psm) return;
        // 20 % of the speeds of now: a second call without a drop raises the raised speeds.
        item.tmpFloatVal0 = psm->walkSpeedX * 0.2f;
        item.tmpFloatVal1 = psm->runSpeedX * 0.2f;
        psm->walkSpeedX += item.tmpFloatVal0;
        psm->runSpeedX += item.tmpFloatVal1;
    };
    // Takes off the amounts stored at pick-up, not a fifth of the present speed: 5 became 6 by
    // adding 1, while a fifth of 6 would take off 1.2.
    plain["WEAPON_SPEED_ONDROP"] = [](ItemData& item) {
        framework::PlayerStateManager* psm = Psm(item);
        if (!psm) return;
        psm->walkSpeedX -= item.tmpFloatVal0;
        psm->runSpeedX -= item.tmpFloatVal1;
    };
    pickUp["WEAPON_THUNDER_HURT_PICKUP"] = [](ItemData& item, bool) {
        OnAttack(item, "WEAPON_THUNDER_HURT_onAttackAvatar", [](ItemData& self, AvatarData*, bool crit) {
            HeroData* h = self.heroData();
            if (!crit || !h || !h->atk()) return;
            // Read once before the loop, so every enemy gets the buff with the same attack value.
            // The avatar that was hit plays no part; a crit on one reaches all.
            const int32_t atk = h->atk()->Current();
            for (MonsterData* m : Enemies())
                if (m) m->addBuff(kThunderBuff, atk);
        });
    };
    plain["WEAPON_THUNDER_HURT_ONDROP"] = [](ItemData& item) {
        OffAttack(item, "WEAPON_THUNDER_HURT_onAttackAvatar");
    };
    // One row makes a pair of handlers: "WEAPON_25_CRIT" gives "WEAPON_25_CRIT_PICKUP", which sets
    // 25 on crit, and "WEAPON_25_CRIT_ONDROP", which sets it back to 0.
    for (const auto& [stem, which, value] :
         {std::tuple<const char*, char, int32_t>{"WEAPON_25_CRIT", 'c', 25},
          {"WEAPON_50_CRIT", 'c', 50},
          {"WEAPON_CRIT_DAMAGE", 'd', 100}}) {
        // Plain copies for the lambdas, because structured bindings cannot be captured before
        // C++20.
        const char w = which;
        const int32_t v = value;
        pickUp[std::string(stem) + "_PICKUP"] = [w, v](ItemData& item, bool) { SetBonus(item, w, v); };
        plain[std::string(stem) + "_ONDROP"] = [w](ItemData& item) { SetBonus(item, w, 0); };
    }
    pickUp["WEAPON_ENEMY_HP_ATTACK_PICKUP"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            Subscribe(hero->tryChangeATKValue, item, "WEAPON_ENEMY_HP_ATTACK_tryChangeATKValue",
                      [](ItemData&, int32_t cur, int32_t max, int32_t& attack) {
                          // Strictly below half: an enemy at 5 of 10 takes the normal hit, at 4 of
                          // 10 an attack of 10 becomes 18. Just the value passed by reference
                          // changes, not the hero's stat.
                          if (cur * 2 < max) attack += Nearest(static_cast<double>(attack) * 0.8f);
                      });
    };
    plain["WEAPON_ENEMY_HP_ATTACK_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->tryChangeATKValue, item, "WEAPON_ENEMY_HP_ATTACK_tryChangeATKValue");
    };
    pickUp["WEAPON_HP_ATTACK_PICKUP"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero || !hero->hp()) return;
        // Worked out once at once, since the subscription below reports later changes and not the
        // hp of now.
        HpAttack(item);
        SubscribeEvent(hero->hp()->onChange, item, "WEAPON_HP_ATTACK_onHpChange",
                       [](ItemData& self, framework::StatBase&) { HpAttack(self); });
    };
    plain["WEAPON_HP_ATTACK_ONDROP"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        // The subscription goes before the bonus is cleared, so no later hp change can set it
        // again. The clearing does not depend on the hp stat being there.
        if (hero && hero->hp()) hero->hp()->onChange.Remove(&item, "WEAPON_HP_ATTACK_onHpChange");
        SetBonus(item, 'a', 0);
    };
    pickUp["WEAPON_COIN_ATTACK_PICKUP"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        CoinAttack(item);
        Subscribe(hero->onCoinChange, item, "WEAPON_COIN_ATTACK_onCoinChange", CoinAttack);
    };
    plain["WEAPON_COIN_ATTACK_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->onCoinChange, item, "WEAPON_COIN_ATTACK_onCoinChange");
        SetBonus(item, 'a', 0);
    };
    pickUp["WEAPON_CRIT_DROP_BOMB_PICKUP"] = [](ItemData& item, bool) {
        OnAttack(item, "WEAPON_CRIT_DROP_BOMB_onAttackAvatar", [](ItemData&, AvatarData* target, bool crit) {
            if (!crit) return;
            // Where the target stood at the hit, whether it moves or dies before the bomb comes.
            glm::vec3 at(0.f);
            // Without a target or its transform the bomb is placed at the origin.
            if (target && target->avatar && target->avatar->transform())
                at = target->avatar->transform()->position();
            std::make_shared<framework::CorTask>(WaitForBomb(at), true);
        });
    };
    plain["WEAPON_CRIT_DROP_BOMB_ONDROP"] = [](ItemData& item) {
        OffAttack(item, "WEAPON_CRIT_DROP_BOMB_onAttackAvatar");
    };
    pickUp["WEAPON_CRIT_FROZEN_PICKUP"] = [](ItemData& item, bool) {
        OnAttack(item, "WEAPON_CRIT_FROZEN_onAttackAvatar", [](ItemData& self, AvatarData*, bool crit) {
            HeroData* h = self.heroData();
            // The snowball starts at the hero, not at the avatar that was hit.
            if (crit && h && h->avatar) SnowBallAvatar::Create(HeroPos(h), h->avatar);
        });
    };
    plain["WEAPON_CRIT_FROZEN_ONDROP"] = [](ItemData& item) {
        OffAttack(item, "WEAPON_CRIT_FROZEN_onAttackAvatar");
    };
    pickUp["WEAPON_LUCK_FROZEN_PICKUP"] = [](ItemData& item, bool) {
        // This bonus also raises the chance below, which reads the current luck: 3 points are
        // worth 1.5 percentage points.
        SetBonus(item, 'l', 3);
        OnAttack(item, "WEAPON_LUCK_FROZEN_onAttackAvatar", [](ItemData& self, AvatarData* target, bool) {
            HeroData* h = self.heroData();
            // The buff to give comes from the item's own value; without one the hit does nothing
            // more.
            const auto e0 = E0(self);
            if (!h || !h->luck() || !e0 || !target) return;
            // Half a percent for each point of luck: luck 10 compares the draw with 0.05. Crit or
            // not makes no difference.
            if (U() < static_cast<float>(h->luck()->Current()) * 0.005f)
                target->addBuff(static_cast<uint32_t>(*e0));
        });
    };
    plain["WEAPON_LUCK_FROZEN_ONDROP"] = [](ItemData& item) {
        SetBonus(item, 'l', 0);
        OffAttack(item, "WEAPON_LUCK_FROZEN_onAttackAvatar");
    };
    pickUp["WEAPON_SUMMON_PICKUP"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            Subscribe(hero->onKillAvatar, item, "WEAPON_SUMMON_onKillAvatar", Summon);
    };
    plain["WEAPON_SUMMON_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->onKillAvatar, item, "WEAPON_SUMMON_onKillAvatar");
    };
}

}  // namespace Tamble
