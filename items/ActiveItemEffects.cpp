// Active items: used from the HUD slot; true spends the charge, false keeps it.
#include "app/Game.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/avatar/BombData.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "hero/SkillBase.h"
#include "items/ItemEffectUtil.h"
#include "items/ItemPoolManager.h"
#include "monsters/MonsterData.h"
#include "table.pb.h"

namespace Tamble {

using namespace effects;

namespace {

constexpr int32_t kBuffTypeProtect = 2;
constexpr uint32_t kGlassCannonSkill = 940003;

// No room counts as not being a shop, so callers go on; RollRoom and RollConsumables then skip the
// missing room themselves.
bool InShop(Room* room) {
    return room && room->sceneType() == Room::SCENE_TYPE_SHOP;
}

void DamageEach(int32_t damage) {
    for (MonsterData* m : Enemies())
        if (m) m->MakeDamage(damage, kDamageNormal, false);
}

void BuffEach(uint32_t buff) {
    for (MonsterData* m : Enemies())
        if (m) m->addBuff(buff);
}

void RollRoom(Room* room, std::initializer_list<int32_t> types) {
    if (!room) return;
    for (int32_t t : types) room->RollItemByType(t);
}

void RollConsumables(Room* room, ItemData& item) {
    if (room) room->RollConsumableItem(item);
}

// Picks the stat that carries a room-long bonus. The casts give both branches one common type. The
// crit flag must be the same when a bonus is added and when it is ended, or the wrong stat is
// cleared.
framework::StatBase* BonusStat(HeroData* hero, bool crit) {
    if (!hero) return nullptr;
    return crit ? static_cast<framework::StatBase*>(hero->crit())
                : static_cast<framework::StatBase*>(hero->atk());
}

// Ends a room-long bonus: the whole bonus under the item's key goes.
void EndRoomLongBonus(ItemData& item, const std::string& handler, bool crit) {
    // This also runs from inside onChangeRoom, so the handler takes itself off while the event is
    // being raised. Setting the bonus to 0 clears every use at once: two uses of 3 add up to 6,
    // and one call removes all 6.
    if (const auto& game = Game::current()) game->onChangeRoom.Remove(&item, handler);
    if (framework::StatBase* s = BonusStat(item.heroData(), crit)) s->SetBonus(Key(item), 0);
}

// A bonus that lasts until the next room change; a second use in the room adds to it.
void RoomLongBonus(ItemData& item, bool crit, const std::string& handler) {
    if (const auto d0 = P0(item))
        if (framework::StatBase* s = BonusStat(item.heroData(), crit)) s->AddBonus(Key(item), *d0);
    // The subscription is made even when the item has no parameter and no bonus was added; ending
    // it then just sets 0.
    if (const auto& game = Game::current())
        SubscribeEvent(game->onChangeRoom, item, handler,
                       [handler, crit](ItemData& self) { EndRoomLongBonus(self, handler, crit); });
}

// Gives 5 bombs on an item's first pickup. The mark is set after the test, so the first pickup
// still pays out, and dropping the item and picking it up again gives nothing more.
void OneTimeBombs(ItemData& item, bool pickUp) {
    HeroData* hero = item.heroData();
    if (pickUp && !item.everPickedUp && hero) hero->ChangeBomb(ActionType::PickUpBomb, 5);
    item.everPickedUp = true;
}

}  // namespace

// Plays the hero's skill card as if it had been clicked and passes on the card's own answer. No
// hero, no such card or an empty entry all give false, which callers use to keep the charge.
bool effects::TryUseSkill(uint32_t skillId) {
    TAMBLE_PATCH(bool, "Tamble.TryUseSkill", skillId);
    Hero* hero = Hero::instance.get();
    if (!hero) return false;
    auto it = hero->skillCardDic.find(skillId);
    if (it == hero->skillCardDic.end() || !it->second) return false;
    return it->second->OnSkillCardClick();
}

// Fills three tables keyed by handler name: use handlers answer whether the charge is spent,
// pickUp handlers receive a flag, and plain handlers cover drop and dispose. Names are
// case-sensitive, so "SPIDER_BUTT" and "SpiderButt" are separate entries with different effects.
// Handlers get their item as an argument and hold no reference to it between calls.
void RegisterActiveItemEffects(ItemData::Handlers& table) {
    TAMBLE_PATCH(void, "Tamble.RegisterActiveItemEffects", table);
    auto& use = table.use;
    auto& pickUp = table.pickUp;
    auto& plain = table.plain;

    use["BLOOD_RIGHTS"] = [](ItemData& item) {
        const auto d0 = P0(item);
        if (!d0) return true;
        HeroData* hero = item.heroData();
        // The cost of 2 is waived while the hero has a buff of the protect type. Otherwise
        // TryMakeDamage is asked first, and a refusal leaves the hero, the enemies and the charge
        // untouched.
        if (hero && !hero->hasBuffByType(kBuffTypeProtect)) {
            if (!hero->TryMakeDamage(2, kDamageNormal)) {
                Tip("没有足够的[JX]或[HX]");
                return false;
            }
            hero->MakeDamage(2, kDamageNormal);
        }
        DamageEach(*d0);
        return true;
    };
    use["SPIDER_BUTT"] = [](ItemData& item) {
        const auto d0 = P0(item), e0 = E0(item);
        if (!d0 || !e0) return true;
        for (MonsterData* m : Enemies()) {
            if (!m) continue;
            // The buff goes on before the damage, so it is already there when the hit lands. Both
            // parameters must exist or neither step happens.
            m->addBuff(static_cast<uint32_t>(*e0));
            m->MakeDamage(*d0, kDamageNormal, false);
        }
        return true;
    };
    use["MOMS_BOX"] = [](ItemData& item) {
        ItemPoolManager::DropItem_Trinket(HeroPos(item.heroData()));
        return true;
    };
    use["MOMS_BOTTLE_OF_PILLS"] = [](ItemData& item) {
        ItemPoolManager::DropConsumable_Card(HeroPos(item.heroData()), ItemDraw(item), false);
        return true;
    };
    use["D10"] = [](ItemData& item) {
        // Nothing rolled (no monster missing or none to draw): the charge stays.
        Room* room = item.curRoom();
        return room && room->RollMonsters();
    };
    use["D20"] = [](ItemData& item) {
        // Tested before anything is rolled, so a refusal changes nothing in the shop and keeps the
        // charge.
        if (InShop(item.curRoom())) {
            Tip("该道具不能在商店使用");
            return false;
        }
        RollConsumables(item.curRoom(), item);
        return true;
    };
    use["GuppysPaw"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        // A base of exactly 2 is enough and falls to 0; a base of 6 falls to 4. Either way 6
        // armour is then offered.
        if (!hero || !hero->hp() || hero->hp()->Base() < 2) return false;
        // The container goes first, so the armour has room under the heart cap: at the cap the
        // trade still gives what it takes.
        hero->hp()->SetBase(hero->hp()->Base() - 2);
        hero->AddArmour(6);
        return true;
    };
    use["SpiderButt"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero || !hero->card) {
            Tip("当前没有装备卡牌");
            return false;
        }
        // The local shared pointer keeps the card alive through OnUse even if using it empties the
        // hero's card slot. The card's answer decides whether this item's charge is spent.
        const std::shared_ptr<ItemData> card = hero->card;
        return card->OnUse();
    };
    use["Converter"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero || !hero->armour() || !hero->hp()) return false;
        if (hero->armour()->Current() < 4) {
            Tip("没有足够的[JX]");
            return false;
        }
        // At the heart cap a container cannot be added: refused, so the armour is not paid for nothing.
        if (hero->hp()->Base() >= HeroData::MAX_HEART) return false;
        // Both refusals lie above this point, so payment and gain happen together: armour 5 and
        // base 6 become 1 and 8.
        hero->armour()->SetCurrent(hero->armour()->Current() - 4);
        hero->hp()->SetBase(hero->hp()->Base() + 2);
        return true;
    };
    use["BookOfRevelations"] = [](ItemData& item) {
        DropAtHero(item.heroData(), kGrayHeart);
        return true;
    };
    use["PortableSlot"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero || !hero->hp() || !hero->armour()) return false;
        const int32_t hp = hero->hp()->Current();
        // The last health point can be paid only if armour remains. Health 1 with armour 2 passes
        // and leaves health 0, while health 1 with armour 0 is refused.
        if (hp <= 0 || (hp == 1 && hero->armour()->Current() <= 0)) {
            Tip("[HX]不足");
            return false;
        }
        hero->hp()->SetCurrent(hp - 1);
        DropAtHero(hero, kCoin);
        return true;
    };
    use["MAGIC_FINGERS"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        // ChangeCoin is both the test and the payment: a false result means the coin was not
        // taken, so there is nothing to give back.
        if (!hero || !hero->ChangeCoin(ActionType::None, -1)) {
            Tip("[JB]不足");
            return false;
        }
        // Attack is read once before the loop, so all hits use the same value. An attack of 7
        // gives each enemy two separate hits of 7, not one of 14.
        const int32_t atk = hero->atk() ? hero->atk()->Current() : 0;
        for (MonsterData* m : Enemies()) {
            if (!m) continue;
            m->MakeDamage(atk, kDamageNormal, false);
            m->MakeDamage(atk, kDamageNormal, false);
        }
        return true;
    };
    use["REMOTE_DETONATOR"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        Room* room = Game::current() ? Game::current()->curRoom() : nullptr;
        if (!room || !hero) {
            Tip("当前没有[ZD]可引爆");
            return false;
        }
        const auto bombs = room->bombAvatarList;  // an exploding bomb leaves the list
        int set = 0;
        for (const auto& ref : bombs) {
            auto* bomb = dynamic_cast<RoomBomb*>(ref.get());
            // The check for a missing hero avatar matters: without it, a bomb with no creator
            // would compare equal to a hero with no avatar.
            if (!bomb || !hero->avatar || bomb->creator() != hero->avatar) continue;
            if (auto* avatar = dynamic_cast<BombAvatar*>(bomb)) avatar->BombNow();
            ++set;
        }
        if (set == 0) {
            Tip("当前没有[ZD]可引爆");
            return false;
        }
        return true;
    };
    pickUp["REMOTE_DETONATOR_PICKUP"] = [](ItemData& item, bool flag) {
        OneTimeBombs(item, flag);
        if (HeroData* hero = item.heroData()) hero->set_HasCtrBombAbility(true);
    };
    // One handler serves both drop and dispose. Running it twice does no harm, since it only sets
    // the ability to false.
    const auto releaseDetonation = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) hero->set_HasCtrBombAbility(false);
    };
    plain["REMOTE_DETONATOR_ONDROP"] = releaseDetonation;
    plain["REMOTE_DETONATOR_DISPOSE"] = releaseDetonation;
    use["MR_BOOM"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        const auto d0 = P0(item);
        // The callback holds its own copy of d0, so it does not depend on this handler's locals.
        // It doubles the bomb's scale and adds d0 to its base attack: base 10 with d0 of 40
        // becomes 50. Without d0 the bomb is only larger.
        BombAvatar::Create(HeroPos(hero), hero ? hero->avatar : nullptr, [d0](BombAvatar* avatar) {
            avatar->transform()->SetLocalScale(glm::vec3(2.f));
            BombData* bomb = avatar->record.get();
            if (bomb && d0 && bomb->atk()) bomb->atk()->SetBase(bomb->atk()->Base() + *d0);
        });
        return true;
    };
    pickUp["MR_BOOM_PICKUP"] = [](ItemData& item, bool flag) { OneTimeBombs(item, flag); };
    use["THE_BOOK_OF_SIN"] = [](ItemData& item) {
        ItemPoolManager::DropConsumable_All(HeroPos(item.heroData()), item);
        return true;
    };
    use["THE_HOURGLASS"] = [](ItemData& item) {
        if (const auto e0 = E0(item)) BuffEach(static_cast<uint32_t>(*e0));
        return true;
    };
    use["BOOK_OF_SHADOWS"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (const auto e0 = E0(item); e0 && hero) hero->addBuff(static_cast<uint32_t>(*e0));
        return true;
    };
    use["FEEL_MY_PAIN"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero || !hero->hp() || !hero->armour()) return false;
        // Health and armour together must be at least 3 so that paying 2 leaves 1. Health 1 with
        // armour 2 just passes.
        if (hero->hp()->Current() + hero->armour()->Current() < 3) {
            Tip("没有足够的[HX]或[JX]");
            return false;
        }
        hero->SubtractHPOrAramour(2);
        RoomLongBonus(item, true, "FEEL_MY_PAIN_onChangeRoom");
        return true;
    };
    plain["FEEL_MY_PAIN_ONDROP"] = [](ItemData& item) {
        // The name and the crit flag must match those given to RoomLongBonus in the use handler;
        // otherwise the subscription or the bonus would remain after the drop.
        EndRoomLongBonus(item, "FEEL_MY_PAIN_onChangeRoom", true);
    };
    use["WOODEN_NICKEL"] = [](ItemData& item) {
        // The upper bound is excluded, so rolls 0 to 49 out of 0 to 99 give nothing: an even
        // chance. The charge is spent either way.
        if (engine::Random::Range(0, 100) < 50)
            Tip("什么都没有发生~");
        else
            DropAtHero(item.heroData(), kCoin);
        return true;
    };
    use["THE_BOOK_OF_BELIAL"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero) return false;
        // Here the bonus goes to attack, since the crit flag is false. With a parameter of 2, two
        // uses in one room add 4 until the room changes.
        RoomLongBonus(item, false, "THE_BOOK_OF_BELIAL_onChangeRoom");
        return true;
    };
    plain["THE_BOOK_OF_BELIAL_ONDROP"] = [](ItemData& item) {
        EndRoomLongBonus(item, "THE_BOOK_OF_BELIAL_onChangeRoom", false);
    };
    use["YUM_HEART"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (hero && hero->hp()) hero->hp()->SetCurrent(hero->hp()->Current() + 2);
        return true;
    };
    use["THE_D6"] = [](ItemData& item) {
        if (InShop(item.curRoom())) {
            Tip("该道具不能在商店使用");
            return false;
        }
        RollRoom(item.curRoom(),
                 {Table::ITEM_TYPE_ACTIVE, Table::ITEM_TYPE_PASSIVE, Table::ITEM_TYPE_TRINKET});
        return true;
    };
    use["THE_SATANIC_BIBLE"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) hero->AddArmour(2);
        return true;
    };
    use["TELEPORT"] = [](ItemData& item) {
        (void)item;
        const auto& game = Game::current();
        Chapter* chapter = game ? game->curChapter() : nullptr;
        if (!chapter || !chapter->roomArray) return false;
        if (Room::CurRoomBusy()) return false;
        // Without another room the draw below would never end: refused, the charge stays.
        bool any = false;
        // This scan must accept exactly the cells that the draw loop accepts. If it were looser,
        // it could let the loop start with no cell able to end it.
        for (int32_t x = 0; x < Chapter::ROOM_COLUMN_COUNT && !any; ++x)
            for (int32_t y = 0; y < Chapter::ROOM_ROW_COUNT && !any; ++y) {
                const auto& r = (*chapter->roomArray)[Vec(x, y)];
                any = r && Vec(x, y) != game->curPos && r->sceneType() != Room::SCENE_TYPE_INVALID;
            }
        if (!any) return false;
        // Draws until a cell fits, so each acceptable room has the same chance on every draw. The
        // number of random values used therefore varies with the layout.
        for (;;) {
            // X before Y, upper bounds excluded, as the replayed teleports drew them.
            const int32_t x = engine::Random::Range(0, Chapter::ROOM_COLUMN_COUNT);
            const int32_t y = engine::Random::Range(0, Chapter::ROOM_ROW_COUNT);
            const Vec cell(x, y);
            if (cell == game->curPos) continue;
            const auto& r = (*chapter->roomArray)[cell];
            if (!r || r->sceneType() == Room::SCENE_TYPE_INVALID) continue;
            game->ChangeRoom(cell);
            return true;
        }
    };
    use["IV_BAG"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero || !hero->ChangeCoin(ActionType::None, -1)) {
            Tip("[JB]不足");
            return false;
        }
        framework::ItemEntityRandom* stream = item.ItemRandom();
        // Next(100) includes 100, so the chance is 30 in 101.
        const int32_t roll = stream ? stream->Next(100) : 100;
        if (roll < 30)
            ItemPoolManager::DropConsumable_All(HeroPos(hero), item);
        else
            Tip("运气不佳");
        return true;
    };
    use["D100"] = [](ItemData& item) {
        if (InShop(item.curRoom())) {
            Tip("该道具不能在商店使用");
            return false;
        }
        // The hero's passive items are rolled first, then the room's active and passive items,
        // then its consumables. Unlike THE_D6, trinkets are not in the list.
        if (HeroData* hero = item.heroData()) hero->RollPassiveItem();
        RollRoom(item.curRoom(), {Table::ITEM_TYPE_ACTIVE, Table::ITEM_TYPE_PASSIVE});
        RollConsumables(item.curRoom(), item);
        return true;
    };
    use["D4"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) hero->RollPassiveItem();
        return true;
    };
    use["GLASS_CANNON"] = [](ItemData& item) {
        // The skill goes first, so if it cannot be used, health and charge stay as they were.
        if (!TryUseSkill(kGlassCannonSkill)) return false;
        HeroData* hero = item.heroData();
        // Only health above 1 is cut, so the line never raises a hero who is at 0.
        if (hero && hero->hp() && hero->hp()->Current() > 1) hero->hp()->SetCurrent(1);
        return true;
    };
}

}  // namespace Tamble
