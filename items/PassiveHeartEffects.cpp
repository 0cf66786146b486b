// Passive items on hearts, damage taken and revives. A pick-up with false (the re-application after a
// load) changes no saved value and only binds again what is not saved.
#include <algorithm>

#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/core/Yielders.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemEffectUtil.h"

namespace Tamble {

using namespace effects;

namespace {

// Gives null when the item has no hero or the hero has no hp stat, so every caller has to test the
// result.
framework::FluidStat* Hp(ItemData& item) {
    HeroData* hero = item.heroData();
    return hero ? hero->hp() : nullptr;
}

// One container is worth two points of base: a base of 6 becomes 8. The current hp is not written
// here, so the new container is not filled by this step.
void RaiseContainer(ItemData& item) {
    if (framework::FluidStat* hp = Hp(item)) hp->SetBase(hp->Base() + 2);
}

GameStateManager* States() {
    // Never made here: without a state manager there is nothing to bind to.
    engine::GameObject* go = engine::GameObject::Find("GameStateManager");
    return go ? go->GetComponent<GameStateManager>() : nullptr;
}

// Damage hooks that change a hit: the same handler on the survival test and on the hit itself.
void OnBothDamageHooks(ItemData& item, const std::string& stem,
                       const std::function<void(ItemData&, int32_t&, int32_t)>& judgment,
                       const std::function<void(ItemData&, int32_t&, int32_t)>& damage) {
    // Both subscription names grow from the same stem, and OffBothDamageHooks builds them again
    // from it. A changed ending must be changed in both functions.
    HeroData* hero = item.heroData();
    if (!hero) return;
    Subscribe(hero->beforeDamageJudgment, item, stem + "_beforeDamageJudgment", judgment);
    Subscribe(hero->beforeDamage, item, stem + "_beforeDamage", damage);
}

void OffBothDamageHooks(ItemData& item, const std::string& stem) {
    HeroData* hero = item.heroData();
    if (!hero) return;
    Unsubscribe(hero->beforeDamageJudgment, item, stem + "_beforeDamageJudgment");
    Unsubscribe(hero->beforeDamage, item, stem + "_beforeDamage");
}

// The count is cleared through the current game's room change event, which turns "once" into "once
// per room". Without a game nothing is bound.
void ResetUseCountEachRoom(ItemData& item, const std::string& handler) {
    if (const auto& game = Game::current())
        SubscribeEvent(game->onChangeRoom, item, handler, [](ItemData& self) { self.useCount = 0; });
}

void StopResetUseCount(ItemData& item, const std::string& handler) {
    if (const auto& game = Game::current()) game->onChangeRoom.Remove(&item, handler);
}

// Returns a reference so that the count handlers can add to the display's counter directly.
// Without a display they get a static dummy, set back to 0 at each call so that lost additions do
// not pile up. The flag picks the counter for revives that depend on chance.
int32_t& LifeCount(bool random) {
    static int32_t none = 0;
    IDungeonHud* hud = HudLink::hud();
    if (!hud) return none = 0;
    return random ? hud->RandomLifeCount() : hud->LifeCount();
}

// A revive source and its life counter, registered once per hero record (no removal first).
void AddRevive(ItemData& item, const std::string& stem, std::function<bool(ItemData&)> revive,
               std::function<void(ItemData&)> count) {
    // Two handlers are bound: one tries the revive and answers whether it worked, the other adds
    // its lives to the display. The display is refreshed last, when both are in place. A second
    // call for the same item would leave two pairs, while RemoveRevive takes off one.
    HeroData* hero = item.heroData();
    if (!hero) return;
    hero->tryToRebornFuncList.Add(&item, stem + "_TryToRebornFunc", BindR<bool>(item, std::move(revive)));
    hero->rebornCountFuncList.Add(&item, stem + "_RebornCountFunc", Bind<>(item, std::move(count)));
    RefreshLifeCount();
}

// Also called from inside a revive that has just used itself up. The display is refreshed even
// when there is no hero.
void RemoveRevive(ItemData& item, const std::string& stem) {
    if (HeroData* hero = item.heroData()) {
        hero->tryToRebornFuncList.RemoveFirst(&item, stem + "_TryToRebornFunc");
        hero->rebornCountFuncList.RemoveFirst(&item, stem + "_RebornCountFunc");
    }
    RefreshLifeCount();
}

// Revives while the hero is still marked dead write the stats directly: AddHp and AddArmour refuse then.
void SetArmour(ItemData& item, int32_t v) {
    HeroData* hero = item.heroData();
    if (hero && hero->armour()) hero->armour()->SetCurrent(v);
}

// Raises a base of 0 or 1 to 2, and leaves a base of 2 or more as it is. The revives call it
// before writing the current hp, so that there is a container to hold it.
void AtLeastOneHeart(framework::FluidStat& hp) {
    if (hp.Base() <= 1) hp.SetBase(2);
}

// Adds one point of hp every 60 seconds until the record is gone or the task is stopped. The wait
// comes first, so the first point arrives after a full minute.
engine::Routine IE_PLACENTA(std::weak_ptr<ItemData> weak, ItemData* raw) {
    TAMBLE_PATCH_CO("Tamble.IE_PLACENTA", weak, raw);
    for (;;) {
        engine::WaitForSeconds minute = framework::Yielders::GetWaitForSeconds(60.f);
        co_await minute;
        // The record is locked after the wait and released at the end of each round. Holding it
        // across the wait would keep a discarded item alive.
        const std::shared_ptr<ItemData> held = weak.lock();
        ItemData* item = raw ? raw : held.get();
        if (!item) co_return;
        HeroData* hero = item->heroData();
        // A dead hero gets nothing, but the loop goes on and heals again once he is revived.
        if (hero && !hero->dead && hero->hp()) hero->hp()->SetCurrent(hero->hp()->Current() + 1);
    }
}

void StartPlacenta(ItemData& item) {
    std::weak_ptr<ItemData> weak = item.weak_from_this();
    // An unshared record (tests) is reached directly; a shared one only while it lives.
    ItemData* raw = weak.expired() ? &item : nullptr;
    item.PLACENTA_corTask =
        std::make_shared<framework::CorTask>(IE_PLACENTA(weak, raw), true, nullptr, item.PLACENTA_corTask);
}

bool IsDungeon(IGameState* state) {
    return state && dynamic_cast<DungeonState*>(state) != nullptr;
}

}  // namespace

// Entries bind under the item's address and a handler name, and the matching _DISPOSE entry takes
// off those same names. BREAKFAST, BLOOD_BAG and ABADDON have no such entry because they bind
// nothing. No DISPOSE here takes back hearts or armour already given.
void RegisterPassiveHeartEffects(ItemData::Handlers& table) {
    TAMBLE_PATCH(void, "Tamble.RegisterPassiveHeartEffects", table);
    auto& pickUp = table.pickUp;
    auto& plain = table.plain;

    pickUp["BREAKFAST"] = [](ItemData& item, bool flag) {
        if (flag) RaiseContainer(item);
    };
    pickUp["BLOOD_BAG"] = [](ItemData& item, bool flag) {
        if (!flag) return;
        // The container comes before the healing, so the 10 points are added when the larger base
        // is already in place.
        RaiseContainer(item);
        if (framework::FluidStat* hp = Hp(item)) hp->SetCurrent(hp->Current() + 10);
    };
    pickUp["OLD_BANDAGE"] = [](ItemData& item, bool flag) {
        if (flag) RaiseContainer(item);
        HeroData* hero = item.heroData();
        if (!hero) return;
        Subscribe(hero->afterDamage, item, "OLD_BANDAGE_afterDamage", [](ItemData& self, int32_t, int32_t) {
            // The chance is a fixed one in five and not a table parameter, and the damage amount
            // is not looked at.
            if (U() <= 0.2f) DropAtHero(self.heroData(), kRedHeartHalf);
        });
    };
    plain["OLD_BANDAGE_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) Unsubscribe(hero->afterDamage, item, "OLD_BANDAGE_afterDamage");
    };
    pickUp["MAGGYS_BOW"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        // val arrives by value, so the handler cannot alter the pick-up itself. It adds its own
        // val points to the current hp.
        Subscribe(hero->onPickUpReadHeart, item, "MAGGYS_BOW_onPickUpReadHeart",
                  [](ItemData& self, int32_t val) {
                      if (framework::FluidStat* hp = Hp(self)) hp->SetCurrent(hp->Current() + val);
                  });
    };
    plain["MAGGYS_BOW_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->onPickUpReadHeart, item, "MAGGYS_BOW_onPickUpReadHeart");
    };
    pickUp["CHARM_OF_THE_VAMPIRE"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        Subscribe(hero->onKillAvatar, item, "CHARM_OF_THE_VAMPIRE_onKillAvatar",
                  [](ItemData& self, AvatarData*) {
                      // The first twelve kills only count. The thirteenth heals one point and
                      // starts again from 0. The counter lives on the record and is not cleared by
                      // a room change.
                      self.killNum += 1;
                      if (self.killNum < 13) return;
                      self.killNum = 0;
                      if (framework::FluidStat* hp = Hp(self)) hp->SetCurrent(hp->Current() + 1);
                  });
    };
    plain["CHARM_OF_THE_VAMPIRE_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->onKillAvatar, item, "CHARM_OF_THE_VAMPIRE_onKillAvatar");
    };
    pickUp["PASSIVE_31806"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        // The hook is used just as a signal: the coin amount is left untouched. One point is
        // healed per pick-up event, whatever the amount, and coin changes with another cause heal
        // nothing.
        Subscribe(hero->beforeChangeCoin, item, "PASSIVE_31806_beforeChangeCoin",
                  [](ItemData& self, int32_t&, ActionType cause) {
                      HeroData* h = self.heroData();
                      if (h && cause == ActionType::PickUpCoin) h->AddHp(1);
                  });
    };
    plain["PASSIVE_31806_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->beforeChangeCoin, item, "PASSIVE_31806_beforeChangeCoin");
    };
    // A true pick-up starts the timer at once. A call with false leaves that to onLoadEnd, which
    // starts it when a dungeon has finished loading. Leaving the dungeon state stops it, so no
    // healing builds up outside.
    pickUp["PLACENTA"] = [](ItemData& item, bool flag) {
        if (flag) StartPlacenta(item);
        if (GameStateManager* states = States()) {
            SubscribeEvent(states->onStateExit, item, "PLACENTA_onStateExit",
                           [](ItemData& self, IGameState* state) {
                               if (IsDungeon(state) && self.PLACENTA_corTask)
                                   framework::CoroutineManager::StopTask(self.PLACENTA_corTask);
                           });
            SubscribeEvent(states->onLoadEnd, item, "PLACENTA_onLoadEnd",
                           [](ItemData& self, IGameState* state) {
                               if (IsDungeon(state)) StartPlacenta(self);
                           });
        }
    };
    plain["PLACENTA_DISPOSE"] = [](ItemData& item) {
        if (GameStateManager* states = States()) {
            states->onStateExit.Remove(&item, "PLACENTA_onStateExit");
            states->onLoadEnd.Remove(&item, "PLACENTA_onLoadEnd");
        }
        // The task is stopped after onLoadEnd has been unsubscribed, so that handler can no longer
        // start a new one for this item.
        if (item.PLACENTA_corTask) framework::CoroutineManager::StopTask(item.PLACENTA_corTask);
    };
    pickUp["EMPTY_VESSEL"] = [](ItemData& item, bool flag) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        if (flag) hero->AddArmour(4);
        const auto fly = [] { return true; };
        // onChange reports later changes only, so a hero who already stands at 0 hp has to be
        // given flight here.
        if (hero->hp() && hero->hp()->Current() == 0)
            hero->AddFlyAbilityNoRepeat(&item, "EMPTY_VESSEL_flyFunc", fly);
        if (!hero->hp()) return;
        // Flight follows the red hearts: it is there at 0 hp and goes as soon as hp reaches 1.
        // Several changes can arrive while hp stays at 0, hence the NoRepeat form, which keeps one
        // entry for RemoveFlyAbility to take off.
        SubscribeEvent(hero->hp()->onChange, item, "EMPTY_VESSEL_heroHpChange",
                       [fly](ItemData& self, framework::StatBase&) {
                           HeroData* h = self.heroData();
                           if (!h || !h->hp()) return;
                           if (h->hp()->Current() <= 0)
                               h->AddFlyAbilityNoRepeat(&self, "EMPTY_VESSEL_flyFunc", fly);
                           else
                               h->RemoveFlyAbility(&self, "EMPTY_VESSEL_flyFunc");
                       });
    };
    plain["EMPTY_VESSEL_DISPOSE"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        if (hero->hp()) hero->hp()->onChange.Remove(&item, "EMPTY_VESSEL_heroHpChange");
        // Flight ends with the item whatever the hp is. The four points of armour from the pick-up
        // are not taken back.
        hero->RemoveFlyAbility(&item, "EMPTY_VESSEL_flyFunc");
    };
    pickUp["TRANSCENDENCE"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            hero->AddFlyAbility(&item, "TRANSCENDENCE_flyFunc", [] { return true; });
    };
    plain["TRANSCENDENCE_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) hero->RemoveFlyAbility(&item, "TRANSCENDENCE_flyFunc");
    };
    pickUp["ABADDON"] = [](ItemData& item, bool flag) {
        HeroData* hero = item.heroData();
        if (!flag || !hero) return;
        hero->AddArmour(12);
        // The red hearts go only when armour stands in for them: the gift never kills the hero.
        if (!hero->hp()) return;
        // Armour is read after AddArmour, so the test sees what the hero really has. With armour,
        // hp goes to 0. Without it, hp is cut to at most 1: 5 becomes 1, and 0 stays 0.
        if (hero->armour() && hero->armour()->Current() > 0)
            hero->hp()->SetCurrent(0);
        else
            hero->hp()->SetCurrent(std::min(hero->hp()->Current(), 1));
    };
    // Cancels the first hit in each room. The survival test only reads useCount, and the hit
    // itself raises it; counting in both places would spend the protection before the damage
    // arrives. With useCount at 0 the first hit is set to 0, the count becomes 1, and the second
    // hit goes through in full.
    pickUp["HolyMantle"] = [](ItemData& item, bool) {
        OnBothDamageHooks(
            item, "HolyMantle",
            [](ItemData& self, int32_t& damage, int32_t) {
                if (self.useCount <= 0) damage = 0;
            },
            [](ItemData& self, int32_t& damage, int32_t) {
                if (self.useCount <= 0) {
                    HeroData* hero = self.heroData();
                    if (hero && hero->avatar)
                        framework::AvatarResourceBase::PlayFX("FX_zhenguan", hero->avatar->transform(),
                                                              glm::vec3(0.f, 2.5f, 0.f), false, 0.f);
                    damage = 0;
                }
                // Every hit counts, also one an earlier handler had already made harmless.
                self.useCount += 1;
            });
        ResetUseCountEachRoom(item, "HolyMantle_onChangeRoom");
    };
    plain["HolyMantle_DISPOSE"] = [](ItemData& item) {
        OffBothDamageHooks(item, "HolyMantle");
        StopResetUseCount(item, "HolyMantle_onChangeRoom");
    };
    // Works the other way round from HolyMantle: the first hit in a room arrives in full and opens
    // the protection for the rest. Two hits of 5 in the same room become 5 and 2.
    pickUp["CANCER"] = [](ItemData& item, bool) {
        OnBothDamageHooks(
            item, "CANCER",
            [](ItemData& self, int32_t& damage, int32_t) {
                if (self.useCount > 0) damage = std::clamp(damage, 0, 2);
            },
            [](ItemData& self, int32_t& damage, int32_t) {
                if (self.useCount > 0) damage = std::clamp(damage, 0, 2);
                // Raised after the clamp, so the hit that opens the protection is not limited
                // itself.
                self.useCount += 1;
            });
        ResetUseCountEachRoom(item, "CANCER_onChangeRoom");
    };
    plain["CANCER_DISPOSE"] = [](ItemData& item) {
        OffBothDamageHooks(item, "CANCER");
        StopResetUseCount(item, "CANCER_onChangeRoom");
    };
    pickUp["THE_WATER"] = [](ItemData& item, bool) {
        // Any hit costs at most one point: 3 becomes 1, and 0 stays 0. The handler keeps no count,
        // so the same one can serve both hooks.
        const auto half = [](ItemData&, int32_t& damage, int32_t) { damage = std::clamp(damage, 0, 1); };
        OnBothDamageHooks(item, "THE_WATER", half, half);
    };
    plain["THE_WATER_DISPOSE"] = [](ItemData& item) { OffBothDamageHooks(item, "THE_WATER"); };
    pickUp["HOST_HAT"] = [](ItemData& item, bool) {
        const auto noBombs = [](ItemData&, int32_t& damage, int32_t type) {
            if (type == kDamageBomb) damage = 0;
        };
        // The survival test needs the same answer as the hit. Otherwise a bomb could be judged
        // deadly although its damage is then set to 0.
        OnBothDamageHooks(item, "HOST_HAT", noBombs, noBombs);
    };
    plain["HOST_HAT_DISPOSE"] = [](ItemData& item) { OffBothDamageHooks(item, "HOST_HAT"); };
    pickUp["PYROMANIAC"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        Subscribe(hero->beforeDamage, item, "PYROMANIAC_beforDamage",
                  [](ItemData& self, int32_t& damage, int32_t type) {
                      // The damage type alone decides. A bomb hit that an earlier handler already
                      // brought to 0 still heals one point.
                      if (type != kDamageBomb) return;
                      if (HeroData* h = self.heroData()) h->AddHp(1);
                      damage = 0;
                  });
    };
    plain["PYROMANIAC_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) Unsubscribe(hero->beforeDamage, item, "PYROMANIAC_beforDamage");
    };
    pickUp["SCAPULAR"] = [](ItemData& item, bool flag) {
        // Cleared only at a true pick-up, so applying the item again after a load does not give a
        // second use in the same room.
        if (flag) item.useCount = 0;
        HeroData* hero = item.heroData();
        if (!hero) return;
        Subscribe(hero->afterDamage, item, "SCAPULAR_afterDamage",
                  [](ItemData& self, int32_t damage, int32_t) {
                      HeroData* h = self.heroData();
                      Room* room = CurRoom();
                      // A room that is already passed gives no armour. No current room at all does
                      // not block it.
                      if (!h || !h->hp() || (room && room->passed)) return;
                      // Runs after the hit has been taken, so hp is what was left: 3 hp and a hit
                      // of 2 leave 1 and bring two points of armour. A hit that leaves 0 or 2 does
                      // nothing, and neither does a second one in the same room.
                      if (damage > 0 && self.useCount <= 0 && h->hp()->Current() == 1) {
                          h->AddArmour(2);
                          self.useCount += 1;
                      }
                  });
        ResetUseCountEachRoom(item, "SCAPULAR_onChangeRoom");
    };
    plain["SCAPULAR_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) Unsubscribe(hero->afterDamage, item, "SCAPULAR_afterDamage");
        StopResetUseCount(item, "SCAPULAR_onChangeRoom");
    };

    // ---- revive sources ----
    pickUp["GUPPYS_COLLAR"] = [](ItemData& item, bool) {
        // Each death gets a fresh draw, and no use is counted, so the source stays registered
        // after it has worked. For the same reason its life goes to the random counter. A failed
        // draw returns false before any stat is touched.
        AddRevive(
            item, "GUPPYS_COLLAR",
            [](ItemData& self) {
                if (!(U() < 0.5f)) return false;
                framework::FluidStat* hp = Hp(self);
                if (!hp) return false;
                AtLeastOneHeart(*hp);
                // Written after the base has been made at least 2, so the single point has a
                // container.
                hp->SetCurrent(1);
                return true;
            },
            [](ItemData&) { LifeCount(true) += 1; });
    };
    plain["GUPPYS_COLLAR_DISPOSE"] = [](ItemData& item) { RemoveRevive(item, "GUPPYS_COLLAR"); };

    // The once-only sources: a used one registers nothing again after a load.
    struct Once {
        // stem is both the item's name and the start of its handler names. revive only writes the
        // stats; counting the use and taking the source off are left to the loop below.
        const char* stem;
        std::function<void(ItemData&)> revive;
    };
    // Two of the sources take the red heart base down to 0 and set armour instead, to 4 or 6.
    // ONE_UP keeps the hearts and fills them.
    const Once once[] = {
        {"JUDAS_SHADOW",
         [](ItemData& self) {
             SetArmour(self, 4);
             if (framework::FluidStat* hp = Hp(self)) hp->SetBase(0);
         }},
        {"ANKH",
         [](ItemData& self) {
             if (framework::FluidStat* hp = Hp(self)) hp->SetBase(0);
             SetArmour(self, 6);
         }},
        {"ONE_UP",
         [](ItemData& self) {
             framework::FluidStat* hp = Hp(self);
             if (!hp) return;
             AtLeastOneHeart(*hp);
             // Max is read after the base may have been raised, so a hero without containers comes
             // back with the one just given.
             hp->SetCurrent(hp->Max());
         }},
    };
    for (const Once& o : once) {
        // Both values are copied because the lambdas stay in the tables after the local array is
        // gone.
        const std::string stem = o.stem;
        const auto revive = o.revive;
        pickUp[stem] = [stem, revive](ItemData& item, bool) {
            if (item.useCount > 0) return;
            AddRevive(
                item, stem,
                [stem, revive](ItemData& self) {
                    if (self.useCount > 0) return false;
                    revive(self);
                    // The use is counted before RemoveRevive, which refreshes the life display: by
                    // then this source no longer counts as a life.
                    self.useCount += 1;
                    RemoveRevive(self, stem);
                    return true;
                },
                [](ItemData& self) {
                    if (self.useCount <= 0) LifeCount(false) += 1;
                });
        };
        // A source that was used has already taken itself off, so for it this call finds nothing
        // left to remove and just refreshes the display.
        plain[stem + "_DISPOSE"] = [stem](ItemData& item) { RemoveRevive(item, stem); };
    }

    // Gives nine revives, counted by useCount from 0 to 8. The display shows 9 - useCount: nine
    // lives at first, and one when useCount is 8. A true pick-up also sets the base to a single
    // container, whatever it was before.
    pickUp["DEAD_CAT"] = [](ItemData& item, bool flag) {
        if (flag)
            if (framework::FluidStat* hp = Hp(item)) hp->SetBase(2);
        if (item.useCount > 8) return;
        AddRevive(
            item, "DEAD_CAT",
            [](ItemData& self) {
                if (self.useCount > 8) return false;
                if (framework::FluidStat* hp = Hp(self)) {
                    hp->SetBase(2);
                    hp->SetCurrent(2);
                }
                self.useCount += 1;
                // The source stays registered through the first eight revives. The ninth raises
                // useCount to 9, takes it off, and later calls with this record register nothing.
                if (self.useCount > 8) RemoveRevive(self, "DEAD_CAT");
                return true;
            },
            [](ItemData& self) {
                if (self.useCount <= 8) LifeCount(false) += 9 - self.useCount;
            });
    };
    plain["DEAD_CAT_DISPOSE"] = [](ItemData& item) { RemoveRevive(item, "DEAD_CAT"); };
}

}  // namespace Tamble
