// Passive items on attack, critical chance, luck, buffs and the active item's charge. Bonuses are
// keyed by the item's table id; what an effect added is kept in tmpIntVal (saved) and taken back.
#include <array>

#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "dungeon/DungeonDialogs.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "hero/HeroData.h"
#include "items/ItemEffectUtil.h"
#include "items/ItemUi.h"
#include "monsters/MonsterData.h"
#include "tables/QNLocalize.h"

namespace Tamble {

using namespace effects;

namespace {

// Attack steps of the hurt-rage passive, one per hit in a chapter (totals 4, 8, 12, 20, 28, 44).
constexpr std::array<int32_t, 6> kRageSteps{4, 4, 4, 8, 8, 16};

// Picks a stat by letter: 'a' is attack, 'c' is critical chance, and every other letter falls
// through to luck, so the 'l' that ADD_LUCKY passes has no case of its own. A null hero gives
// null, which is why callers test the result before touching a bonus.
framework::StatBase* Stat(HeroData* hero, char which) {
    if (!hero) return nullptr;
    switch (which) {
        case 'a':
            return hero->atk();
        case 'c':
            return hero->crit();
        default:
            return hero->luck();
    }
}

// Looked up afresh on each call, with no pointer kept between calls. Null when no object of that
// name is found, so BROKEN_WATCH tests the result both when hooking and when unhooking.
GameStateManager* States() {
    engine::GameObject* go = engine::GameObject::Find("GameStateManager");
    return go ? go->GetComponent<GameStateManager>() : nullptr;
}

// Ends a rage run. For this passive tmpIntVal is the number of counted hits, not an amount, so the
// bonus is cleared by writing 0 under the key instead of subtracting. Both must go together: a
// count left at 3 over a cleared bonus would make the next hit add 8 instead of the first step, 4.
void ResetRage(ItemData& item) {
    if (framework::StatBase* atk = Stat(item.heroData(), 'a')) atk->SetBonus(Key(item), 0);
    item.tmpIntVal = 0;
}

// Hooks fn to the hero's afterDamage event. The name passed here must be repeated exactly in the
// matching OffHurt call, because the handler is removed by item and name. Without a hero nothing
// is hooked.
void OnHurtSubscribe(ItemData& item, const std::string& name,
                     std::function<void(ItemData&, int32_t, int32_t)> fn) {
    if (HeroData* hero = item.heroData()) Subscribe(hero->afterDamage, item, name, std::move(fn));
}

void OffHurt(ItemData& item, const std::string& name) {
    if (HeroData* hero = item.heroData()) Unsubscribe(hero->afterDamage, item, name);
}

// Takes back the buff that THE_POLAROID or VIRGO gives. The id is read from the same E0 field
// their handlers pass to addBuff, so both ends name the same buff; a row without that field
// removes nothing.
void RemoveHeroBuff(ItemData& item) {
    HeroData* hero = item.heroData();
    if (const auto e0 = E0(item); e0 && hero) hero->removeBuff(static_cast<uint32_t>(*e0));
}

// Writes the bonus outright from the current hearts: at 2 it is the row's P0, at 3 it is 0.
// Because the value is set and not added, repeated heart changes cannot pile it up. When hearts
// are low and the row has no P0, the bonus stays as it was.
void SetLowHeartBonus(ItemData& item) {
    HeroData* hero = item.heroData();
    framework::StatBase* atk = Stat(hero, 'a');
    if (!hero || !hero->hp() || !atk) return;
    if (hero->hp()->Current() < 3) {
        if (const auto p0 = P0(item)) atk->SetBonus(Key(item), *p0);
    } else {
        atk->SetBonus(Key(item), 0);
    }
}

}  // namespace

// Fills two maps: a pickUp entry applies an item, and the plain entry under the same stem plus
// _DISPOSE undoes it. Both ends must agree on the handler name and on the amount. Effects that add
// a fixed amount at once act only when the flag is true, so a call with false leaves the bonus and
// tmpIntVal as they are.
void RegisterPassiveStatEffects(ItemData::Handlers& table) {
    TAMBLE_PATCH(void, "Tamble.RegisterPassiveStatEffects", table);
    auto& pickUp = table.pickUp;
    auto& plain = table.plain;

    for (const auto& [name, which] :
         {std::pair<const char*, char>{"ADD_ATTACK", 'a'}, {"ADD_CRIT", 'c'}, {"ADD_LUCKY", 'l'}}) {
        // A plain copy for the lambdas to capture by value: they stay in the table after the loop
        // variables are gone.
        const char w = which;
        pickUp[name] = [w](ItemData& item, bool flag) {
            const auto p0 = P0(item);
            if (!flag || !p0) return;
            // Stored before it is added, so that the dispose handler takes back this amount and
            // does not read it from the table again.
            item.tmpIntVal = *p0;
            if (framework::StatBase* s = Stat(item.heroData(), w)) s->AddBonus(Key(item), item.tmpIntVal);
        };
        // Runs without a flag. A row with no P0 never had a bonus added by the handler above, so
        // there is nothing to take back. With two records of 5 each the key holds 10, and
        // disposing of one leaves 5.
        plain[std::string(name) + "_DISPOSE"] = [w](ItemData& item) {
            if (!P0(item)) return;
            // Only this record's amount: two items of the kind share one key.
            if (framework::StatBase* s = Stat(item.heroData(), w)) s->AddBonus(Key(item), -item.tmpIntVal);
        };
    }
    pickUp["MONEY_IS_POWER"] = [](ItemData& item, bool flag) {
        HeroData* hero = item.heroData();
        if (!flag || !hero) return;
        // A tenth of the coins held at this moment, with the fraction cut off: 57 coins give 5,
        // and 9 give 0. Coins gained or spent later do not move the bonus.
        item.tmpIntVal = static_cast<int32_t>(static_cast<float>(hero->coin()) * 0.1f);
        if (hero->atk()) hero->atk()->AddBonus(Key(item), item.tmpIntVal);
    };
    // Uses the stored amount, since the coin count may have changed since the pick-up and a tenth
    // of it would no longer match what was added.
    plain["MONEY_IS_POWER_DISPOSE"] = [](ItemData& item) {
        if (framework::StatBase* atk = Stat(item.heroData(), 'a')) atk->AddBonus(Key(item), -item.tmpIntVal);
    };
    // The amounts are constants, so nothing is kept in tmpIntVal. The 10 and 30 here must equal
    // those in the dispose handler, or a remainder would stay on the hero after the item goes.
    pickUp["LUCKY_FOOT"] = [](ItemData& item, bool flag) {
        HeroData* hero = item.heroData();
        if (!flag || !hero) return;
        if (hero->luck()) hero->luck()->AddBonus(Key(item), 10);
        hero->itemMachineSuccessRateBonus += 30;
    };
    plain["LUCKY_FOOT_DISPOSE"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        if (hero->luck()) hero->luck()->AddBonus(Key(item), -10);
        hero->itemMachineSuccessRateBonus -= 30;
    };
    pickUp["PASSIVE_31801"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero || !hero->hp()) return;
        // Set from the hearts on every call, not added: a re-application writes the same value.
        SetLowHeartBonus(item);
        // The call above covers the hearts as they stand now; this handler follows each later
        // change.
        SubscribeEvent(hero->hp()->onChange, item, "PASSIVE_31801_heroHpChange",
                       [](ItemData& self, framework::StatBase&) { SetLowHeartBonus(self); });
    };
    plain["PASSIVE_31801_DISPOSE"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        // Unhooked before the bonus is cleared, so a later heart change cannot write it back for
        // an item that is gone.
        if (hero && hero->hp()) hero->hp()->onChange.Remove(&item, "PASSIVE_31801_heroHpChange");
        if (framework::StatBase* atk = Stat(hero, 'a')) atk->SetBonus(Key(item), 0);
    };
    // Nothing is added at pick-up; each rebirth adds P0 percent of the attack at that time. With
    // attack 40 and P0 50 the product is 2000 and the bonus 20. A second rebirth at attack 60 adds
    // 30, and tmpIntVal then holds 50.
    pickUp["PASSIVE_31803"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        Subscribe(hero->afterReborn, item, "PASSIVE_31803_afterReborn", [](ItemData& self) {
            HeroData* h = self.heroData();
            const auto p0 = P0(self);
            if (!h || !h->atk() || !p0) return;
            // int product first, then the float scaling, as the bonuses were computed.
            const int32_t product = h->atk()->Current() * *p0;
            const int32_t b = Nearest(static_cast<float>(product) * 0.01f);
            h->atk()->AddBonus(Key(self), b);
            // Summed, not overwritten, because AddBonus also accumulates. The rounded value goes
            // to both places, so the total matches what the key received.
            self.tmpIntVal += b;
        });
    };
    plain["PASSIVE_31803_DISPOSE"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        Unsubscribe(hero->afterReborn, item, "PASSIVE_31803_afterReborn");
        // One subtraction takes back all rebirths together, as tmpIntVal is their sum.
        if (hero->atk()) hero->atk()->AddBonus(Key(item), -item.tmpIntVal);
    };
    pickUp["PASSIVE_31804"] = [](ItemData& item, bool) {
        OnHurtSubscribe(item, "PASSIVE_31804_afterDamage", [](ItemData& self, int32_t damage, int32_t) {
            // The count is used as an index into kRageSteps, so it must lie in 0 to 5. After the
            // sixth hit it is 6 and further hits add nothing until ResetRage. A negative count is
            // refused as well, and hits of zero damage do not advance it.
            if (damage <= 0 || self.tmpIntVal > 5 || self.tmpIntVal < 0) return;
            if (framework::StatBase* atk = Stat(self.heroData(), 'a'))
                atk->AddBonus(Key(self), kRageSteps[static_cast<size_t>(self.tmpIntVal)]);
            self.tmpIntVal += 1;
        });
        // A new chapter starts the steps again from the first one. ResetRage has the handler's
        // signature and is passed as it is.
        if (const auto& game = Game::current())
            SubscribeEvent(game->onChangeChapter, item, "PASSIVE_31804_onChangeChapter", ResetRage);
    };
    plain["PASSIVE_31804_DISPOSE"] = [](ItemData& item) {
        OffHurt(item, "PASSIVE_31804_afterDamage");
        if (const auto& game = Game::current())
            game->onChangeChapter.Remove(&item, "PASSIVE_31804_onChangeChapter");
        // Comes after both handlers are removed, so neither can change the count or the bonus
        // afterwards.
        ResetRage(item);
    };
    pickUp["WHORE_OF_BABYLON"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        // The handler receives the attack total by reference and raises it in place. No bonus is
        // stored on the hero, so dispose only has to unhook.
        Subscribe(hero->beforeAttackAvatarDamage, item, "WHORE_OF_BABYLON_beforeAttackAvatarDamage",
                  [](ItemData& self, int32_t& total) {
                      HeroData* h = self.heroData();
                      // A row without the number is malformed data: no bonus.
                      const auto p0 = P0(self);
                      if (h && h->hp() && p0 && h->hp()->Current() <= 1) total += *p0;
                  });
    };
    plain["WHORE_OF_BABYLON_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->beforeAttackAvatarDamage, item, "WHORE_OF_BABYLON_beforeAttackAvatarDamage");
    };
    pickUp["THE_POLAROID"] = [](ItemData& item, bool) {
        OnHurtSubscribe(item, "THE_POLAROID_afterDamage", [](ItemData& self, int32_t damage, int32_t) {
            HeroData* h = self.heroData();
            const auto e0 = E0(self);
            // Hearts are read when the event arrives, and the buff is given only at 1 or less. A
            // call with zero damage does not count.
            if (h && h->hp() && damage > 0 && e0 && h->hp()->Current() <= 1)
                h->addBuff(static_cast<uint32_t>(*e0));
        });
    };
    plain["THE_POLAROID_DISPOSE"] = [](ItemData& item) {
        OffHurt(item, "THE_POLAROID_afterDamage");
        RemoveHeroBuff(item);
    };
    pickUp["VIRGO"] = [](ItemData& item, bool) {
        OnHurtSubscribe(item, "VIRGO_afterDamage", [](ItemData& self, int32_t damage, int32_t) {
            HeroData* h = self.heroData();
            const auto e0 = E0(self);
            if (!h || damage <= 0 || !e0 || !h->luck()) return;
            // Luck is read as a percentage: at 25 the roll must be below 0.25. It is read at each
            // hit, so luck gained after the pick-up counts too.
            if (U() < static_cast<float>(h->luck()->Current()) * 0.01f)
                h->addBuff(static_cast<uint32_t>(*e0));
        });
    };
    plain["VIRGO_DISPOSE"] = [](ItemData& item) {
        OffHurt(item, "VIRGO_afterDamage");
        RemoveHeroBuff(item);
    };
    pickUp["THE_NEGATIVE"] = [](ItemData& item, bool) {
        // Only the hearts decide here: the damage argument is ignored, unlike in the neighbouring
        // hurt handlers. At 1 or less, each enemy takes a fixed 40.
        OnHurtSubscribe(item, "THE_NEGATIVE_afterDamage", [](ItemData& self, int32_t, int32_t) {
            HeroData* h = self.heroData();
            if (!h || !h->hp() || h->hp()->Current() > 1) return;
            for (MonsterData* m : Enemies())
                if (m) m->MakeDamage(40, kDamageNormal, false);
        });
    };
    plain["THE_NEGATIVE_DISPOSE"] = [](ItemData& item) { OffHurt(item, "THE_NEGATIVE_afterDamage"); };
    pickUp["BROKEN_WATCH"] = [](ItemData& item, bool) {
        GameStateManager* states = States();
        if (!states) return;
        SubscribeEvent(states->onLoadEnd, item, "BROKEN_WATCH_onLoadEnd",
                       [](ItemData& self, IGameState* state) {
                           // The event reports any loaded state, so the cast lets only a dungeon
                           // through; a null state is dropped first.
                           if (!state || !dynamic_cast<DungeonState*>(state)) return;
                           if (U() > 0.2f) return;
                           // Both E0 and E1 are dereferenced below, so a row with fewer than two
                           // entries must stop here.
                           if (ExtCount(self) < 2) return;
                           // One roll picks the buff before the loop, so all enemies get the same
                           // one: E0 above 0.5, otherwise E1.
                           const uint32_t buff = static_cast<uint32_t>(U() > 0.5f ? *E0(self) : *E1(self));
                           for (MonsterData* m : Enemies())
                               if (m) m->addBuff(buff);
                       });
    };
    plain["BROKEN_WATCH_DISPOSE"] = [](ItemData& item) {
        if (GameStateManager* states = States()) states->onLoadEnd.Remove(&item, "BROKEN_WATCH_onLoadEnd");
        // Enemies are visited only while there is a current room, and the count check again guards
        // the two dereferences below. Which buff was rolled is not recorded, so both are removed.
        if (ExtCount(item) < 2 || !CurRoom()) return;
        for (MonsterData* m : Enemies()) {
            if (!m) continue;
            m->removeBuff(static_cast<uint32_t>(*E0(item)));
            m->removeBuff(static_cast<uint32_t>(*E1(item)));
        }
    };
    pickUp["NINE_VOLT"] = [](ItemData& item, bool flag) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        // The flag guards only this one-time charge, made with the same true argument SHARP_PLUG
        // uses for a full one. The handler below is hooked whatever the flag, and each use of the
        // active item then earns one recharge call.
        if (flag) hero->RechargeActiveItem(true, ActionType::None);
        Subscribe(hero->afterUseActiveItem, item, "NINE_VOLT_afterUseActiveItem", [](ItemData& self) {
            if (HeroData* h = self.heroData()) h->RechargeActiveItem(false, ActionType::None);
        });
    };
    plain["NINE_VOLT_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->afterUseActiveItem, item, "NINE_VOLT_afterUseActiveItem");
    };
    pickUp["HABIT"] = [](ItemData& item, bool) {
        OnHurtSubscribe(item, "HABIT_afterDamage", [](ItemData& self, int32_t damage, int32_t) {
            HeroData* h = self.heroData();
            if (h && damage > 0 && U() <= 0.5f) h->RechargeActiveItem(false, ActionType::None);
        });
    };
    plain["HABIT_DISPOSE"] = [](ItemData& item) { OffHurt(item, "HABIT_afterDamage"); };
    pickUp["SHARP_PLUG"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        // Taking out an earlier entry first keeps a single one per item when the effect is applied
        // again; two would ask the player twice.
        hero->onActiveItemEnergyEmptyUseFuncList.RemoveFirst(&item, "SHARP_PLUG_onActiveItemEnergyEmptyUse");
        hero->onActiveItemEnergyEmptyUseFuncList.Add(
            &item, "SHARP_PLUG_onActiveItemEnergyEmptyUse", BindR<bool>(item, [](ItemData& self) {
                HeroData* h = self.heroData();
                if (!h || !h->hp() || !h->armour()) return false;
                // Matches the 4 taken on confirmation, counting hearts and armour together: 1 and
                // 2 are refused, 2 and 2 are enough.
                if (h->hp()->Current() + h->armour()->Current() < 4) return false;
                const std::string text = QNLocalizeEx::LocalizeFormat(
                    "对自己造成2个{0}的伤害，给主动道具充满能量？", ItemUi::Get().ItemIconText(111, 50));
                // The answer comes after this function has returned, when the item may already be
                // gone, so the dialog holds a weak reference that does not keep it alive. An item
                // without a shared owner has no such reference; raw is set only then, and the item
                // must outlive the dialog.
                std::weak_ptr<ItemData> weak = self.weak_from_this();
                ItemData* raw = weak.expired() ? &self : nullptr;
                DungeonDialogs::Get().Confirm(text, [weak, raw] {
                    const std::shared_ptr<ItemData> held = weak.lock();
                    ItemData* it = raw ? raw : held.get();
                    HeroData* hh = it ? it->heroData() : nullptr;
                    // If the item or its hero has gone by the time of the answer, nothing is
                    // charged and nothing is paid.
                    if (!hh) return;
                    hh->RechargeActiveItem(true, ActionType::None);
                    // Not a hit: no damage hook reacts to the trade.
                    hh->SubtractAramourOrHP(4);
                });
                // True means the question was asked, not that the trade was accepted; the checks
                // above return false without opening a dialog.
                return true;
            }));
    };
    plain["SHARP_PLUG_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            hero->onActiveItemEnergyEmptyUseFuncList.RemoveFirst(&item,
                                                                 "SHARP_PLUG_onActiveItemEnergyEmptyUse");
    };
}

}  // namespace Tamble
