// Passive items on drops, currencies, bombs, drop weights and the minimap.
#include <algorithm>
#include <array>

#include "app/Game.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/Room.h"
#include "dungeon/SceneEntityManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "items/ItemEffectLinks.h"
#include "items/ItemEffectUtil.h"
#include "items/ItemPoolManager.h"
#include "items/ItemUi.h"
#include "monsters/MonsterData.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"

namespace Tamble {

using namespace effects;

namespace {

// The four small bombs of a scattered bomb, as (x, z) steps of 0.5.
constexpr std::array<glm::vec3, 4> kScatter{glm::vec3(0.5f, 0.f, 0.5f), glm::vec3(0.5f, 0.f, -0.5f),
                                            glm::vec3(-0.5f, 0.f, -0.5f), glm::vec3(-0.5f, 0.f, 0.5f)};

// The item and the name together identify the subscription, so OffHurt has to be given the same
// pair. Without a hero nothing is bound, and fn is dropped.
void OnHurt(ItemData& item, const std::string& name, std::function<void(ItemData&, int32_t, int32_t)> fn) {
    if (HeroData* hero = item.heroData()) Subscribe(hero->afterDamage, item, name, std::move(fn));
}

void OffHurt(ItemData& item, const std::string& name) {
    if (HeroData* hero = item.heroData()) Unsubscribe(hero->afterDamage, item, name);
}

// An item without the parameter never succeeds and uses up no random draw. A value of 25 succeeds
// when the draw is at most 0.25.
bool Chance(const std::optional<int32_t>& percent) {
    return percent && U() <= static_cast<float>(*percent) * 0.01f;
}

// The hook changes count through its reference, and only for the chosen kind. Two items that
// double the same kind therefore multiply: a count of 1 becomes 2, then 4.
void AddDropCount(ItemData& item, const std::string& name, int32_t kind) {
    HeroData* hero = item.heroData();
    if (!hero) return;
    hero->dropItemCountFuncList.Add(
        &item, name, Bind<int32_t&, int32_t>(item, [kind](ItemData&, int32_t& count, int32_t type) {
            if (type == kind) count *= 2;
        }));
}

void RemoveDropCount(ItemData& item, const std::string& name) {
    if (HeroData* hero = item.heroData()) hero->dropItemCountFuncList.RemoveFirst(&item, name);
}

// Price tags are redrawn only while the item's current room is a shop. Callers change the discount
// first and call this afterwards, so that the tags show the new price.
void RefreshTagsInShop(ItemData& item) {
    Room* room = item.curRoom();
    if (room && room->sceneType() == Room::SCENE_TYPE_SHOP) ItemUi::Get().RefreshPriceTags();
}

// Both bomb handlers belong to no item: one subscription serves every copy.
const void* const kStaticOwner = &kScatter;

// Distance plays no part: the bomb and its position are ignored, and each enemy with a live avatar
// takes 30 points of bomb damage.
void ButtBombs(RoomBomb*, glm::vec3) {
    for (MonsterData* m : Enemies())
        if (m && m->LiveAvatar()) m->MakeDamage(30, kDamageBomb, false);
}

void ScatterBombs(RoomBomb* bomb, glm::vec3 position) {
    HeroData* hero = CurHero();
    // Only bombs whose creator is the current hero's avatar scatter; those of monsters or of no
    // one are left alone.
    if (!bomb || !hero || !hero->avatar || bomb->creator() != hero->avatar) return;
    // The small bombs' creator is the exploding bomb, so they never scatter again.
    auto* creator = dynamic_cast<framework::AvatarBase*>(bomb);
    // A bomb exploding at (2, 0, 3) leaves small ones at (2.5, 0, 3.5), (2.5, 0, 2.5), (1.5, 0,
    // 2.5) and (1.5, 0, 3.5), each at half scale.
    for (const glm::vec3& offset : kScatter)
        BombAvatar::Create(position + offset, creator,
                           [](BombAvatar* small) { small->transform()->SetLocalScale(glm::vec3(0.5f)); });
}

// Places one bomb at the hero and, when the level has spawn positions, five more, so six in all.
// Without a level or spawn positions the hero's own bomb is the only one. A hit that did no damage
// places none.
void CurseBombs(int32_t damage) {
    if (damage <= 0) return;
    std::vector<glm::vec3> at{HeroPos(CurHero())};
    framework::Level* level = framework::Level::Instance.get();
    if (level && !level->spawnPosList.empty()) {
        // count is the upper bound for the draw, and the result is used directly as an index, so
        // this relies on Range leaving its upper bound out.
        const int count = static_cast<int>(level->spawnPosList.size());
        // The same spot may come twice: five independent draws.
        for (int i = 0; i < 5; ++i)
            at.push_back(level->spawnPosList[static_cast<size_t>(engine::Random::Range(0, count))]);
    }
    SceneEntityManager* scene = SceneEntityManager::Instance();
    if (!scene) return;
    for (const glm::vec3& p : at) scene->createBomb(p, nullptr, 1, 0.15f, nullptr);
}

}  // namespace

// Extra weight that lifts the kind's share of all consumable weight by p0 percent, in single precision.
std::optional<int32_t> effects::WeightLift(int32_t kind, int32_t p0) {
    TAMBLE_PATCH(std::optional<int32_t>, "Tamble.WeightLift", kind, p0);
    const float b = static_cast<float>(ItemPoolManager::getWeight(kind));
    const float c = static_cast<float>(ItemPoolManager::getTotalWeight());
    // With no weight at all there is no share to lift, and the division below would be by zero.
    if (c <= 0.f) return std::nullopt;
    const float s = b / c;
    // The cap of 0.99 keeps 1 - k above zero for the last division. A share of 1 could not be
    // reached by any finite extra weight.
    const float k = std::clamp(static_cast<float>(p0) * 0.01f + s, 0.f, 0.99f);
    // Nothing is lifted when p0 is zero or negative, or when the share already stands at the cap.
    if (!(s < k)) return std::nullopt;
    // Solves (b + x) / (c + x) = k for x, since the extra weight raises the total as well as the
    // kind. With b = 10, c = 100 and p0 = 10, the target k is 0.2 and x is (20 - 10) / 0.8 = 12.5,
    // cut to 12. The new share is 22 / 112, just under 0.2.
    return static_cast<int32_t>((c * k - b) / (1.f - k));
}

// Fills two tables: pickUp, keyed by the item's name, and plain, where the same name with _DISPOSE
// undoes the binding. Gifts such as bombs are given only when the flag is true, while
// subscriptions are made for either value. The handler names given to Add and Remove must stay
// identical, or the handler outlives its item.
void RegisterPassiveDropEffects(ItemData::Handlers& table) {
    TAMBLE_PATCH(void, "Tamble.RegisterPassiveDropEffects", table);
    auto& pickUp = table.pickUp;
    auto& plain = table.plain;

    // The damage amount is not looked at, so any hit that reaches afterDamage gets its chance,
    // unlike PiggyBank below, which wants real damage.
    pickUp["FannyPack"] = [](ItemData& item, bool) {
        OnHurt(item, "FannyPack_afterDamage", [](ItemData& self, int32_t, int32_t) {
            if (!Chance(P0(self))) return;
            ItemPoolManager::DropConsumable_All_Expect(
                HeroPos(self.heroData()), ItemDraw(self),
                {static_cast<int32_t>(kCoin), static_cast<int32_t>(kGreenCrystal),
                 static_cast<int32_t>(kBattery), static_cast<int32_t>(kBomb)});
        });
    };
    plain["FannyPack_DISPOSE"] = [](ItemData& item) { OffHurt(item, "FannyPack_afterDamage"); };
    pickUp["PiggyBank"] = [](ItemData& item, bool) {
        OnHurt(item, "PiggyBank_afterDamage", [](ItemData& self, int32_t damage, int32_t) {
            // Damage is tested first, so a harmless hit spends no random draw.
            if (damage > 0 && Chance(P0(self))) DropAtHero(self.heroData(), kCoin);
        });
    };
    plain["PiggyBank_DISPOSE"] = [](ItemData& item) { OffHurt(item, "PiggyBank_afterDamage"); };
    pickUp["HEAD_OF_THE_KEEPER"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        Subscribe(hero->onKillAvatar, item, "HEAD_OF_THE_KEEPER_onKillAvatar",
                  [](ItemData& self, AvatarData* killed) {
                      if (!Chance(P0(self))) return;
                      // The origin is the drop point when the killed one has no avatar or
                      // transform left to ask.
                      glm::vec3 at(0.f);
                      if (killed && killed->avatar && killed->avatar->transform())
                          at = killed->avatar->transform()->position();
                      DropAt(kCoin, at);
                  });
    };
    plain["HEAD_OF_THE_KEEPER_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->onKillAvatar, item, "HEAD_OF_THE_KEEPER_onKillAvatar");
    };
    pickUp["GIMPY"] = [](ItemData& item, bool) {
        OnHurt(item, "GIMPY_afterDamage", [](ItemData& self, int32_t damage, int32_t) {
            HeroData* h = self.heroData();
            if (!h || damage <= 0 || !h->luck()) return;
            // Each point of luck is worth half a percent: luck 10 needs a draw below 0.05. The
            // comparison is strict, so a draw equal to the limit fails.
            if (U() < static_cast<float>(h->luck()->Current()) * 0.005f) DropAtHero(h, kGrayHeart);
        });
    };
    plain["GIMPY_DISPOSE"] = [](ItemData& item) { OffHurt(item, "GIMPY_afterDamage"); };
    pickUp["BOX"] = [](ItemData& item, bool flag) {
        // The contents come out once, at a true pick-up. Nothing is subscribed, so there is no
        // DISPOSE entry.
        if (!flag) return;
        HeroData* hero = item.heroData();
        for (uint32_t id : {kRedHeart, kGreenCrystal, kBomb, kCoin}) DropAtHero(hero, id);
        ItemPoolManager::DropConsumable_Card(HeroPos(hero), ItemDraw(item), false);
        ItemPoolManager::DropItem_Trinket(HeroPos(hero));
    };
    pickUp["BOGO_BOMBS"] = [](ItemData& item, bool) {
        AddDropCount(item, "BOGO_BOMBS_addDropItemCountFunc", kBomb);
    };
    plain["BOGO_BOMBS_DISPOSE"] = [](ItemData& item) {
        RemoveDropCount(item, "BOGO_BOMBS_addDropItemCountFunc");
    };
    pickUp["HUMBLEING_BUNDLE"] = [](ItemData& item, bool) {
        AddDropCount(item, "HUMBLEING_BUNDLE_addDropItemCountFunc", kCoin);
    };
    plain["HUMBLEING_BUNDLE_DISPOSE"] = [](ItemData& item) {
        RemoveDropCount(item, "HUMBLEING_BUNDLE_addDropItemCountFunc");
    };
    pickUp["PASSIVE_31805"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        // id is a reference, so the swap takes effect before the drop is made. Whole and half
        // hearts of the red and gray kinds turn into a coin, and an id without a table row passes
        // unchanged. kCoin serves here as an item id, although the tests above it compare kinds.
        Subscribe(hero->beforeDropItem, item, "PASSIVE_31805_beforeDropItem", [](ItemData&, uint32_t& id) {
            const Table::ITEM* row = ItemTableManager::Instance().TryGetValue(id, false);
            if (!row) return;
            const int32_t t = row->item_type();
            if (t == static_cast<int32_t>(kGrayHeart) || t == static_cast<int32_t>(kGrayHeartHalf) ||
                t == static_cast<int32_t>(kRedHeart) || t == static_cast<int32_t>(kRedHeartHalf))
                id = kCoin;
        });
    };
    plain["PASSIVE_31805_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData())
            Unsubscribe(hero->beforeDropItem, item, "PASSIVE_31805_beforeDropItem");
    };
    pickUp["STEAM_SALE"] = [](ItemData& item, bool) {
        HeroData* hero = item.heroData();
        if (!hero) return;
        // The discount is registered under the item, and the shop's tags are redrawn after it, so
        // they already show the price with the factor of 0.5 in place.
        hero->AddDiscount(&item, "STEAM_SALE_DiscountFunc",
                          BindR<float>(item, [](ItemData&) { return 0.5f; }));
        RefreshTagsInShop(item);
    };
    plain["STEAM_SALE_DISPOSE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) hero->RemoveDiscount(&item, "STEAM_SALE_DiscountFunc");
        RefreshTagsInShop(item);
    };
    pickUp["MATCH_STICK"] = [](ItemData& item, bool) {
        const auto p0 = P0(item);
        if (!p0) return;
        // The extra weights are not saved: lifted again at every call, from the weights of now.
        const auto lift = WeightLift(kBomb, *p0);
        if (!lift) return;
        // The exact amount added is kept on the item. DISPOSE must take away this number and not a
        // newly computed one, because other items may have changed the weights in between.
        item.tmpIntVal = *lift;
        if (item.tmpIntVal > 0) ItemPoolManager::addWeight(kBomb, item.tmpIntVal);
    };
    plain["MATCH_STICK_DISPOSE"] = [](ItemData& item) {
        if (item.tmpIntVal > 0) ItemPoolManager::removeWeight(kBomb, item.tmpIntVal);
    };
    // Doubles both gray heart weights by adding to each its present value: a weight of 8 gets 8
    // more and becomes 16. The two amounts are stored, so DISPOSE subtracts what was added even if
    // the weights have moved since.
    pickUp["PASSIVE_31802"] = [](ItemData& item, bool) {
        item.tmpIntVal = ItemPoolManager::getWeight(kGrayHeart);
        item.tmpIntVal1 = ItemPoolManager::getWeight(kGrayHeartHalf);
        ItemPoolManager::addWeight(kGrayHeart, item.tmpIntVal);
        ItemPoolManager::addWeight(kGrayHeartHalf, item.tmpIntVal1);
    };
    plain["PASSIVE_31802_DISPOSE"] = [](ItemData& item) {
        if (item.tmpIntVal > 0) ItemPoolManager::removeWeight(kGrayHeart, item.tmpIntVal);
        if (item.tmpIntVal1 > 0) ItemPoolManager::removeWeight(kGrayHeartHalf, item.tmpIntVal1);
    };
    // The 99 bombs are a one-time gift, so a call with false gives none, and nothing has to be
    // undone later.
    pickUp["PYRO"] = [](ItemData& item, bool flag) {
        if (HeroData* hero = item.heroData(); hero && flag) hero->ChangeBomb(ActionType::PickUpBomb, 99);
    };
    pickUp["BUTT_BOMBS"] = [](ItemData& item, bool flag) {
        if (HeroData* hero = item.heroData(); hero && flag) hero->ChangeBomb(ActionType::PickUpBomb, 5);
        // The handler is taken off before it is added, so a second copy or a repeated call leaves
        // one subscription. Otherwise one explosion would deal the 30 points more than once.
        ItemEffectLinks::onBombLater.Remove(kStaticOwner, "BUTTBOMBS_onBombLater");
        ItemEffectLinks::onBombLater.Add(kStaticOwner, "BUTTBOMBS_onBombLater", ButtBombs);
    };
    plain["BUTT_BOMBS_DISPOSE"] = [](ItemData&) {
        ItemEffectLinks::onBombLater.Remove(kStaticOwner, "BUTTBOMBS_onBombLater");
    };
    pickUp["SCATTER_BOMBS"] = [](ItemData& item, bool flag) {
        if (HeroData* hero = item.heroData(); hero && flag) hero->ChangeBomb(ActionType::PickUpBomb, 5);
        ItemEffectLinks::onBombLater.Remove(kStaticOwner, "SCATTER_BOMBS_onBombLater");
        ItemEffectLinks::onBombLater.Add(kStaticOwner, "SCATTER_BOMBS_onBombLater", ScatterBombs);
    };
    plain["SCATTER_BOMBS_DISPOSE"] = [](ItemData&) {
        ItemEffectLinks::onBombLater.Remove(kStaticOwner, "SCATTER_BOMBS_onBombLater");
    };
    // The handler name is spelled without the underscores of the table key. What matters is that
    // this entry and its DISPOSE use the same spelling.
    pickUp["CURSE_OF_THE_TOWER"] = [](ItemData& item, bool) {
        OnHurt(item, "CURSEOFTHETOWER_afterDamage",
               [](ItemData&, int32_t damage, int32_t) { CurseBombs(damage); });
    };
    plain["CURSE_OF_THE_TOWER_DISPOSE"] = [](ItemData& item) {
        OffHurt(item, "CURSEOFTHETOWER_afterDamage");
    };

    // One row per item that reveals something on the map: the item's name, the ending of its
    // handler name and the hook list it answers. The items differ in nothing else, so one loop
    // registers them all.
    struct Reveal {
        const char* stem;
        const char* suffix;
        framework::HookList<bool()>* list;
    };
    const Reveal reveals[] = {
        {"THE_COMPASS", "_ShowAllSpecRoomIcon", &ItemEffectLinks::showAllSpecRoomIconFuncs},
        {"TREASURE_MAP", "_ShowLayout", &ItemEffectLinks::showLayoutFuncs},
        {"BLUE_MAP", "_ShowHideRoom", &ItemEffectLinks::showHideRoomFuncs},
    };
    for (const Reveal& r : reveals) {
        // The strings are copied into the lambdas, which outlive this loop and its local table.
        // THE_COMPASS, for example, gives the handler THE_COMPASS_ShowAllSpecRoomIcon and the
        // plain key THE_COMPASS_DISPOSE.
        const std::string stem = r.stem, name = stem + r.suffix;
        framework::HookList<bool()>* list = r.list;
        pickUp[stem] = [name, list](ItemData& item, bool) {
            list->Add(&item, name, BindR<bool>(item, [](ItemData&) { return true; }));
            // The map is refreshed after the list has changed, here and in the DISPOSE below, so
            // that the refresh meets the new state.
            RefreshMap();
        };
        plain[stem + "_DISPOSE"] = [name, list](ItemData& item) {
            list->RemoveFirst(&item, name);
            RefreshMap();
        };
    }
}

}  // namespace Tamble
