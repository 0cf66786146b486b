// Trinkets: one slot, the held one's effect ends when the next replaces it. Most add their handler
// without a removal first, relying on being applied once per hero record.
#include "engine/script/PatchSlot.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemEffectUtil.h"
#include "items/ItemPoolManager.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"

namespace Tamble {

using namespace effects;

namespace {

// Table id that THE_LEFT_HAND writes over bronze and gold chest drops.
constexpr uint32_t kSilverChest = 122;

// True for the three chest unlocks only. Room unlocks are a separate matter, handled by STORE_KEY.
bool Chest(ActionType cause) {
    return cause == ActionType::UnlockBronzeChest || cause == ActionType::UnlockSilverChest ||
           cause == ActionType::UnlockGoldChest;
}

// Adds n to the current hearts through SetCurrent; without a hero or hearts it does nothing.
void Heal(ItemData& item, int32_t n) {
    HeroData* hero = item.heroData();
    if (hero && hero->hp()) hero->hp()->SetCurrent(hero->hp()->Current() + n);
}

// A penny: a coin pick-up may leave something beside it.
void Penny(ItemData::Handlers& table, const std::string& stem, uint32_t drop, bool subscribe) {
    // Built once and copied into both lambdas, so the name used for hooking and the one used for
    // removal cannot drift apart.
    const std::string name = stem + "_beforeChangeCoin";
    table.pickUp[stem] = [name, drop, subscribe](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        // The coin amount is left unnamed and untouched: the pick-up keeps its value and the drop
        // comes on top. The cause is tested before the roll, so other coin changes use up no
        // random number.
        const auto fn = [drop](ItemData& self, int32_t&, ActionType cause) {
            if (cause == ActionType::PickUpCoin && U() < 0.3f) DropAtHero(self.heroData(), drop);
        };
        // Chooses how the handler is hooked; the handler itself is the same either way. Of the
        // three callers only FLAT_PENNY passes true.
        if (subscribe)
            Subscribe(hero->beforeChangeCoin, item, name, fn);
        else
            AddTo(hero->beforeChangeCoin, item, name, fn);
    };
    table.plain[stem + "_ONDROP"] = [name](ItemData& item) {
        if (HeroData* hero = item.heroData()) Unsubscribe(hero->beforeChangeCoin, item, name);
    };
}

}  // namespace

// Each trinket has a pickUp entry and a plain entry with the suffix _ONDROP that undoes it. The
// pickUp flag is ignored throughout, so each call applies the effect in full. Handlers are removed
// by item and name, so the string in a pair must stay identical on both sides.
void RegisterTrinketEffects(ItemData::Handlers& table) {
    TAMBLE_PATCH(void, "Tamble.RegisterTrinketEffects", table);
    auto& pickUp = table.pickUp;
    auto& plain = table.plain;

    pickUp["PAPER_CLIP"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            AddTo(hero->beforeChangeGreenCrystal, item, "PAPER_CLIP_onChangeGreenCrystal",
                  [](ItemData&, int32_t& delta, ActionType cause) {
                      // The hook runs before the crystals change and gets the amount by reference,
                      // so writing 0 makes the chest cost nothing. Other causes keep their amount.
                      if (Chest(cause)) delta = 0;
                  });
    };
    plain["PAPER_CLIP_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->beforeChangeGreenCrystal, item, "PAPER_CLIP_onChangeGreenCrystal");
    };
    // The event carries no amount, so each time it fires it heals 1, however many crystals were
    // spent.
    pickUp["MOMS_LOCKET"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            AddTo(hero->afterConsumeGreenCrystal, item, "MOMS_LOCKET_afterConsumeGreenCrystal",
                  [](ItemData& self) { Heal(self, 1); });
    };
    plain["MOMS_LOCKET_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->afterConsumeGreenCrystal, item, "MOMS_LOCKET_afterConsumeGreenCrystal");
    };
    pickUp["AAA_BATTERY"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            Subscribe(hero->afterActiveItemRechage, item, "AAA_BATTERY_afterActiveItemRechage",
                      [](ItemData& self, ActionType cause) {
                          HeroData* h = self.heroData();
                          // Only the charge from a cleared room is topped up. The extra recharge
                          // below is made with cause None, so if it raises this event again the
                          // handler stops here and does not loop.
                          if (!h || cause != ActionType::PassRoom) return;
                          const auto& active = h->activeItem();
                          // The hero may hold no active item, or one without an energy stat.
                          if (!active || !active->energy) return;
                          // Acts when the room's charge has left the item exactly one short. With
                          // a maximum of 6, a current value of 5 gets one more recharge and 4 gets
                          // none.
                          if (active->energy->Max() == active->energy->Current() + 1)
                              h->RechargeActiveItem(false, ActionType::None);
                      });
    };
    plain["AAA_BATTERY_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->afterActiveItemRechage, item, "AAA_BATTERY_afterActiveItemRechage");
    };
    pickUp["ISAACS_FORK"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            AddTo(hero->afterAction, item, "ISAACS_FORK_afterAction", [](ItemData& self, ActionType type) {
                // The roll is made only for a cleared room, and the heart is added straight to the
                // hero instead of being dropped.
                if (type == ActionType::PassRoom && U() < 0.2f) Heal(self, 1);
            });
    };
    plain["ISAACS_FORK_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) Unsubscribe(hero->afterAction, item, "ISAACS_FORK_afterAction");
    };
    pickUp["CHILDS_HEART"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            AddTo(hero->afterAction, item, "CHILDS_HEART_afterAction", [](ItemData& self, ActionType type) {
                // Gold chests only; bronze and silver ones return before the roll.
                if (type == ActionType::UnlockGoldChest && U() < 0.5f) DropAtHero(self.heroData(), kRedHeart);
            });
    };
    plain["CHILDS_HEART_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->afterAction, item, "CHILDS_HEART_afterAction");
    };
    // Uses two lists: one attempts the rebirth, the other reports it to the life display. Both
    // entries belong to the same item and must be added and removed together, or the display would
    // count a life that cannot happen.
    pickUp["BROKEN_ANKH"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        hero->tryToRebornFuncList.Add(&item, "BROKEN_ANKH_Reborn", BindR<bool>(item, [](ItemData& self) {
            HeroData* h = self.heroData();
            // The roll comes last, so missing stats refuse the rebirth without using one.
            // Returning false reports that this trinket did not revive the hero.
            if (!h || !h->armour() || !h->hp() || !(U() < 0.2f)) return false;
            // Written directly: the hero is still marked dead.
            h->armour()->SetCurrent(h->armour()->Current() + 6);
            // The hero comes back on armour: 6 is added above, and the heart base is set to 0
            // here.
            h->hp()->SetBase(0);
            return true;
        }));
        hero->rebornCountFuncList.Add(&item, "BROKEN_ANKH_RebornCountFunc", Bind<>(item, [](ItemData&) {
            // The rebirth may fail its roll, so it goes into the random life count, raised through
            // the reference the HUD returns.
            if (IDungeonHud* hud = HudLink::hud()) hud->RandomLifeCount() += 1;
        }));
        // Called once the count function is in its list, so that the refresh can include it.
        RefreshLifeCount();
    };
    plain["BROKEN_ANKH_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) {
            hero->tryToRebornFuncList.RemoveFirst(&item, "BROKEN_ANKH_Reborn");
            hero->rebornCountFuncList.RemoveFirst(&item, "BROKEN_ANKH_RebornCountFunc");
        }
        // Placed after both removals so the recount leaves this trinket out; it runs even when
        // there is no hero.
        RefreshLifeCount();
    };
    pickUp["THE_LEFT_HAND"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            Subscribe(hero->beforeDropItem, item, "THE_LEFT_HAND_beforeDropItem",
                      [](ItemData&, uint32_t& id) {
                          // The id comes by reference and is rewritten before the drop happens. An
                          // id with no table row passes unchanged, and so does a silver chest,
                          // whose type is not among the two tested.
                          const Table::ITEM* row = ItemTableManager::Instance().TryGetValue(id, false);
                          if (row && (row->item_type() == Table::ITEM_TYPE_CHEST_BRONZE ||
                                      row->item_type() == Table::ITEM_TYPE_CHEST_GOLD))
                              id = kSilverChest;
                      });
    };
    plain["THE_LEFT_HAND_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->beforeDropItem, item, "THE_LEFT_HAND_beforeDropItem");
    };
    // Shares the event with PAPER_CLIP but answers only shop and treasure room unlocks, setting
    // their crystal cost to 0 in the same way.
    pickUp["STORE_KEY"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            AddTo(hero->beforeChangeGreenCrystal, item, "STORE_KEY_beforeChangeGreenCrystal",
                  [](ItemData&, int32_t& delta, ActionType cause) {
                      if (cause == ActionType::UnlockRoomShop || cause == ActionType::UnlockRoomTreasure)
                          delta = 0;
                  });
    };
    plain["STORE_KEY_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->beforeChangeGreenCrystal, item, "STORE_KEY_beforeChangeGreenCrystal");
    };
    pickUp["SWALLOWED_PENNY"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            AddTo(hero->afterDamage, item, "SWALLOWED_PENNY_afterDamage",
                  [](ItemData& self, int32_t damage, int32_t) {
                      const auto p0 = P0(self);
                      // P0 is a percentage: 30 lets rolls up to 0.3 through. One coin drops
                      // whatever the size of the hit, and a row without P0 drops none.
                      if (damage > 0 && p0 && U() <= static_cast<float>(*p0) * 0.01f)
                          DropAtHero(self.heroData(), kCoin);
                  });
    };
    plain["SWALLOWED_PENNY_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->afterDamage, item, "SWALLOWED_PENNY_afterDamage");
    };
    // These three differ only in what they drop and in how they are hooked; chance and trigger are
    // shared in Penny.
    Penny(table, "BLOODY_PENNY", kRedHeartHalf, false);
    Penny(table, "BURNT_PENNY", kGreenCrystal, false);
    Penny(table, "FLAT_PENNY", kBattery, true);
    // Pays directly instead of dropping something: a nested change adds 1 while the outer amount
    // stays as it is. Picking up 5 coins with a roll below 0.3 thus brings 6, if no other handler
    // alters the amount.
    pickUp["COUNTERFEIT_PENNY"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            AddTo(hero->beforeChangeCoin, item, "COUNTERFEIT_PENNY_beforeChangeCoin",
                  [](ItemData&, int32_t&, ActionType cause) {
                      // The nested change comes with cause None, which no penny answers.
                      if (cause == ActionType::PickUpCoin && U() < 0.3f)
                          if (HeroData* h = CurHero()) h->ChangeCoin(ActionType::None, 1);
                  });
    };
    plain["COUNTERFEIT_PENNY_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->beforeChangeCoin, item, "COUNTERFEIT_PENNY_beforeChangeCoin");
    };
    pickUp["WATCH_BATTERY"] = [](ItemData& item, bool) {
        if (HeroData* hero = item.heroData())
            AddTo(hero->afterAction, item, "WATCH_BATTERY_afterAction", [](ItemData& self, ActionType type) {
                HeroData* h = self.heroData();
                // Cause None also means that AAA_BATTERY, which answers only PassRoom, does not
                // react to this extra charge.
                if (h && type == ActionType::PassRoom && U() < 0.3f)
                    h->RechargeActiveItem(false, ActionType::None);
            });
    };
    plain["WATCH_BATTERY_ONDROP"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->afterAction, item, "WATCH_BATTERY_afterAction");
    };
    pickUp["BLACK_LIPSTICK"] = [](ItemData& item, bool) {
        const auto p0 = P0(item);
        if (!p0) return;
        const auto lift = WeightLift(kGrayHeart, *p0);
        if (!lift) return;
        // The lift is worked out from the whole heart's weight and P0, then used for the half
        // heart too. It is kept because the drop handler must take the same number from both.
        item.tmpIntVal = *lift;
        // A lift of zero or less is stored but not applied. The drop handler makes the same test,
        // so it never removes a weight that was not added.
        if (item.tmpIntVal <= 0) return;
        ItemPoolManager::addWeight(kGrayHeart, item.tmpIntVal);
        ItemPoolManager::addWeight(kGrayHeartHalf, item.tmpIntVal);
    };
    plain["BLACK_LIPSTICK_ONDROP"] = [](ItemData& item) {
        if (item.tmpIntVal <= 0) return;
        ItemPoolManager::removeWeight(kGrayHeart, item.tmpIntVal);
        ItemPoolManager::removeWeight(kGrayHeartHalf, item.tmpIntVal);
    };
}

}  // namespace Tamble
