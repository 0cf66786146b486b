// Cards: one use from the card slot; true empties the slot, false keeps the card.
#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "engine/core/Random.h"
#include "engine/script/PatchSlot.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "hero/HeroData.h"
#include "items/ItemEffectLinks.h"
#include "items/ItemEffectUtil.h"
#include "items/ItemPoolManager.h"
#include "table.pb.h"

namespace Tamble {

using namespace effects;

namespace {

// Table ids that XIV_TEMPERANCE and XX_JUDGEMENT below hand to DropAtHero, one drop per use.
constexpr uint32_t kHeartMachine = 131, kCoinMachine = 132;

// A missing room counts as not of the kind, so a card used without a current room gets past its
// "already there" or "not in a shop" check.
bool InKind(Room* room, int32_t kind) {
    return room && room->sceneType() == kind;
}

bool Busy() {
    return Room::CurRoomBusy();
}

// A cell a teleport may go to: a room with a scene row that is not the current one.
bool Eligible(const std::shared_ptr<Room>& room, Vec cell, Vec current) {
    return room && room->sTbl() != nullptr && room->sceneID() != 0 && cell != current;
}

// The first room of `kind` in scan order (x outer, y inner).
bool TeleportToFirst(int32_t kind) {
    const auto& game = Game::current();
    Chapter* chapter = game ? game->curChapter() : nullptr;
    // Without a game, a chapter or a room grid the card is kept: this false travels back through
    // the use handler.
    if (!chapter || !chapter->roomArray) return false;
    for (int32_t x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x)
        for (int32_t y = 0; y < Chapter::ROOM_ROW_COUNT; ++y) {
            const auto& room = (*chapter->roomArray)[Vec(x, y)];
            // The result of ChangeRoom becomes the card's own result, so a false from it leaves
            // the card in its slot.
            if (room && room->sceneType() == kind) return game->ChangeRoom(Vec(x, y));
        }
    // No substitute is sought here, unlike in TeleportSearch: a chapter without such a room leaves
    // the card unused.
    return false;
}

// A room of `kind`, else another room, each later one taking the fallback's place at 30 %.
bool TeleportSearch(int32_t kind) {
    const auto& game = Game::current();
    Chapter* chapter = game ? game->curChapter() : nullptr;
    if (!chapter || !chapter->roomArray) return false;
    const Vec current = game->curPos;
    // The current cell doubles as the mark for "no fallback yet". That works because Eligible
    // refuses the current cell, so a real candidate can never equal it.
    Vec fallback = current;
    for (int32_t x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x)
        for (int32_t y = 0; y < Chapter::ROOM_ROW_COUNT; ++y) {
            const Vec cell(x, y);
            const auto& room = (*chapter->roomArray)[cell];
            if (!Eligible(room, cell, current)) continue;
            // A match ends the scan at once, even when a fallback was already held and rolls were
            // drawn for it.
            if (room->sceneType() == kind) return game->ChangeRoom(cell);
            // The roll is drawn only once a fallback exists, as replays expect.
            if (fallback == current)
                fallback = cell;
            else if (engine::Random::value() < 0.3f)
                fallback = cell;
        }
    // Still the mark, so no other usable room exists and the card stays in its slot.
    if (fallback == current) return false;
    // With candidates A, B and C in scan order and no match, A survives both rolls at 0.7 x 0.7 =
    // 49 %, B is kept at 0.3 x 0.7 = 21 % and C at 30 %, so the choice is not an even one.
    return game->ChangeRoom(fallback);
}

// Shared body of the shop, treasure and hidden room cards. The place check runs before the busy
// check, so the tip appears even while the room is busy; a busy room refuses without a tip.
bool TeleportCard(ItemData& item, int32_t kind, const char* here) {
    if (InKind(item.curRoom(), kind)) {
        Tip(here);
        return false;
    }
    if (Busy()) return false;
    return TeleportSearch(kind);
}

// Doubles a currency: +2 from none.
int32_t Doubled(int32_t current) {
    // The result is the amount to add, not the new total: 5 gives +5 and ends at 10, while 0 gives
    // +2.
    return current <= 0 ? 2 : current;
}

// Rerolls in one pass per listed type, then the consumables if asked. Without a room nothing
// happens, yet the callers still return true, so the card is spent.
void RollRoom(ItemData& item, std::initializer_list<int32_t> types, bool consumables) {
    Room* room = item.curRoom();
    if (!room) return;
    for (int32_t t : types) room->RollItemByType(t);
    if (consumables) room->RollConsumableItem(item);
}

// The chapter-long minimap reveal of a card: its predicates stay until the next chapter change.
void RevealUntilChapterEnds(ItemData& item, const std::string& stem, bool layout, bool icons, bool hidden) {
    // The predicates hold no condition of their own: an entry means yes for as long as it stays in
    // its list, so ending the reveal means removing the entry.
    const auto yes = [](ItemData&) { return true; };
    // The keys are built from the stem, and the removal below must spell them the same way or the
    // reveal outlives the chapter.
    if (layout) ItemEffectLinks::showLayoutFuncs.Add(&item, stem + "_ShowLayout", BindR<bool>(item, yes));
    if (icons)
        ItemEffectLinks::showAllSpecRoomIconFuncs.Add(&item, stem + "_ShowAllSpecRoomIcon",
                                                      BindR<bool>(item, yes));
    if (hidden) ItemEffectLinks::showHideRoomFuncs.Add(&item, stem + "_ShowHideRoom", BindR<bool>(item, yes));
    // Refreshed after the lists change, here and in the handler, so that the map is drawn from the
    // new state.
    RefreshMap();
    const std::string handler = stem + "_onChangeChapter";
    if (const auto& game = Game::current())
        SubscribeEvent(game->onChangeChapter, item, handler, [=](ItemData& self) {
            // The handler takes itself off the event, so one use of the card answers one chapter
            // change and does not remove entries again later.
            if (const auto& g = Game::current()) g->onChangeChapter.Remove(&self, handler);
            // One occurrence each: a second card of the kind keeps its own.
            if (layout) ItemEffectLinks::showLayoutFuncs.RemoveFirst(&self, stem + "_ShowLayout");
            if (icons)
                ItemEffectLinks::showAllSpecRoomIconFuncs.RemoveFirst(&self, stem + "_ShowAllSpecRoomIcon");
            if (hidden) ItemEffectLinks::showHideRoomFuncs.RemoveFirst(&self, stem + "_ShowHideRoom");
            RefreshMap();
        });
}

// Serves both as the room change handler and as the card's DISPOSE entry, so flight ends at
// whichever comes first. The two names must match those given when the card was used.
void EndHangedMan(ItemData& item) {
    if (const auto& game = Game::current())
        game->onChangeRoom.Remove(&item, "XII_THE_HANGED_MAN_onChangeRoom");
    if (HeroData* hero = item.heroData()) hero->RemoveFlyAbility(&item, "XII_THE_HANGED_MAN_flyFunc");
}

// Undoes the three subscriptions of CREDIT_CARD, the one that calls this included, so free prices
// last until the first room change after the use.
void EndCreditCard(ItemData& item) {
    if (HeroData* hero = item.heroData()) {
        Unsubscribe(hero->beforePurchase, item, "CREDIT_CARD_beforePurchase");
        Unsubscribe(hero->beforePurchaseArmour, item, "CREDIT_CARD_beforePurchaseArmour");
    }
    if (const auto& game = Game::current()) game->onChangeRoom.Remove(&item, "CREDIT_CARD_onChangeRoom");
}

}  // namespace

// Fills the handler tables by effect name. The bool of a use handler decides whether the card is
// spent: several return true even with no hero at hand, while others, such as CREDIT_CARD, test
// for the hero first and keep the card.
void RegisterCardEffects(ItemData::Handlers& table) {
    TAMBLE_PATCH(void, "Tamble.RegisterCardEffects", table);
    auto& use = table.use;
    auto& plain = table.plain;

    use["V_THE_HIEROPHANT"] = [](ItemData& item) {
        DropAtHero(item.heroData(), kGrayHeart);
        DropAtHero(item.heroData(), kGrayHeart);
        return true;
    };
    use["VI_THE_LOVERS"] = [](ItemData& item) {
        DropAtHero(item.heroData(), kRedHeart);
        DropAtHero(item.heroData(), kRedHeart);
        return true;
    };
    use["VIII_JUSTICE"] = [](ItemData& item) {
        for (uint32_t id : {kBomb, kGreenCrystal, kGrayHeart, kRedHeart}) DropAtHero(item.heroData(), id);
        return true;
    };
    use["IV_THE_EMPEROR"] = [](ItemData& item) {
        // TeleportToFirst does not skip the current cell, so this check is what stops a jump from
        // the boss room into itself.
        if (InKind(item.curRoom(), Room::SCENE_TYPE_BOSS)) {
            Tip("现在已经在Boss房");
            return false;
        }
        if (Busy()) return false;
        return TeleportToFirst(Room::SCENE_TYPE_BOSS);
    };
    use["O_THE_FOOL"] = [](ItemData& item) {
        if (InKind(item.curRoom(), Room::SCENE_TYPE_START)) {
            Tip("现在已经在初始房间");
            return false;
        }
        if (Busy()) return false;
        return TeleportToFirst(Room::SCENE_TYPE_START);
    };
    use["_2_OF_CLUBS"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (hero) hero->ChangeBomb(ActionType::None, Doubled(hero->bomb));
        return true;
    };
    use["_2_OF_DIAMONDS"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (hero) hero->ChangeCoin(ActionType::None, Doubled(hero->coin()));
        return true;
    };
    use["_2_OF_SPADES"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (hero) hero->ChangeGreenCrystal(ActionType::None, Doubled(hero->greenCrystal));
        return true;
    };
    use["_2_OF_HEARTS"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (hero && hero->hp()) {
            const int32_t hp = hero->hp()->Current();
            // Health is set to a total here, not changed by an amount: 0 becomes 4 and 1 becomes
            // 5, while from 2 up it doubles, so 3 becomes 6.
            hero->hp()->SetCurrent(hp < 2 ? hp + 4 : hp + hp);
        }
        return true;
    };
    use["RUNE_OF_PERTHRO"] = [](ItemData& item) {
        if (InKind(item.curRoom(), Room::SCENE_TYPE_SHOP)) {
            Tip("该道具不能在商店使用");
            return false;
        }
        RollRoom(item, {Table::ITEM_TYPE_ACTIVE, Table::ITEM_TYPE_PASSIVE}, false);
        return true;
    };
    use["DICE_SHARD"] = [](ItemData& item) {
        if (InKind(item.curRoom(), Room::SCENE_TYPE_SHOP)) {
            Tip("该道具不能在商店使用");
            return false;
        }
        // Reaches further than RUNE_OF_PERTHRO: trinkets are rerolled too, and the final true adds
        // the consumables.
        RollRoom(item, {Table::ITEM_TYPE_ACTIVE, Table::ITEM_TYPE_PASSIVE, Table::ITEM_TYPE_TRINKET}, true);
        return true;
    };
    use["XII_THE_HANGED_MAN"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero) return false;
        // The predicate is the table's own handler, so a patch of that name changes the flight.
        hero->AddFlyAbilityNoRepeat(
            &item, "XII_THE_HANGED_MAN_flyFunc",
            BindR<bool>(item, [](ItemData& self) { return self.RunUse("XII_THE_HANGED_MAN_flyFunc"); }));
        // Flight lasts until the next room change. Without a game there is no event to subscribe
        // to, and the DISPOSE entry is left to end it.
        if (const auto& game = Game::current())
            SubscribeEvent(game->onChangeRoom, item, "XII_THE_HANGED_MAN_onChangeRoom", EndHangedMan);
        return true;
    };
    // Not a card: it sits in the use table so that RunUse can find it by name as the flight
    // predicate.
    use["XII_THE_HANGED_MAN_flyFunc"] = [](ItemData&) { return true; };
    plain["XII_THE_HANGED_MAN_DISPOSE"] = EndHangedMan;
    use["RUNE_OF_ALGIZ"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        // E0 may hold no value; the card is then still spent, but no buff is added.
        const auto e0 = E0(item);
        if (hero && e0) hero->addBuff(static_cast<uint32_t>(*e0));
        if (const auto& game = Game::current())
            SubscribeEvent(game->onChangeRoom, item, "RUNE_OF_ALGIZ_onChangeRoom", [](ItemData& self) {
                if (const auto& g = Game::current())
                    g->onChangeRoom.Remove(&self, "RUNE_OF_ALGIZ_onChangeRoom");
                HeroData* h = self.heroData();
                // The buff id is read from the record again instead of being captured, so it has
                // to give the same value as at the time of use for the right buff to go.
                if (const auto buff = E0(self); h && buff) h->removeBuff(static_cast<uint32_t>(*buff));
            });
        return true;
    };
    use["QUESTION_CARD"] = [](ItemData& item) {
        if (HeroData* hero = item.heroData()) hero->emptyChargeUseActiveItemCount += 1;
        return true;
    };
    use["IX_THE_HERMIT"] = [](ItemData& item) {
        return TeleportCard(item, Room::SCENE_TYPE_SHOP, "现在已经在商店");
    };
    use["XVII_THE_STARS"] = [](ItemData& item) {
        return TeleportCard(item, Room::SCENE_TYPE_TREASURE, "现在已经在宝物房");
    };
    use["XVIII_THE_MOON"] = [](ItemData& item) {
        return TeleportCard(item, Room::SCENE_TYPE_HIDE, "现在已经在隐藏房");
    };
    use["XIV_TEMPERANCE"] = [](ItemData& item) {
        DropAtHero(item.heroData(), kHeartMachine);
        return true;
    };
    use["XX_JUDGEMENT"] = [](ItemData& item) {
        DropAtHero(item.heroData(), kCoinMachine);
        return true;
    };
    use["XIX_THE_SUN"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        // Health goes to its Base value whatever it was before. The reveal that follows leaves
        // hidden rooms out, since its last flag is false.
        if (hero && hero->hp()) hero->hp()->SetCurrent(hero->hp()->Base());
        RevealUntilChapterEnds(item, "XIX_THE_SUN", true, true, false);
        return true;
    };
    use["XXI_THE_WORLD"] = [](ItemData& item) {
        RevealUntilChapterEnds(item, "XXI_THE_WORLD", true, true, false);
        return true;
    };
    use["RUNE_OF_ANSUZ"] = [](ItemData& item) {
        // The opposite choice to the two cards above: hidden rooms without the layout or the
        // icons.
        RevealUntilChapterEnds(item, "RUNE_OF_ANSUZ", false, false, true);
        return true;
    };
    use["GET_OUT_OF_JAIL_FREE_CARD"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero) return false;
        // A counter, not a flag, so two cards in force together add one each and take one back
        // each at the chapter change. It goes up before the room retries its gates, so that the
        // retry runs with the ability in place.
        hero->abilityOfOpenGreenCrystalGate += 1;
        if (Room* room = item.curRoom()) room->TryAutoUnlockGates();
        if (const auto& game = Game::current())
            SubscribeEvent(
                game->onChangeChapter, item, "GET_OUT_OF_JAIL_FREE_CARD_onChangeChapter", [](ItemData& self) {
                    if (const auto& g = Game::current())
                        g->onChangeChapter.Remove(&self, "GET_OUT_OF_JAIL_FREE_CARD_onChangeChapter");
                    if (HeroData* h = self.heroData()) h->abilityOfOpenGreenCrystalGate -= 1;
                });
        return true;
    };
    use["CREDIT_CARD"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero) return false;
        // The price arrives by reference, so writing 0 changes the value the purchase event works
        // with. One handler serves both events.
        const auto free = [](ItemData&, int32_t& price) { price = 0; };
        Subscribe(hero->beforePurchase, item, "CREDIT_CARD_beforePurchase", free);
        Subscribe(hero->beforePurchaseArmour, item, "CREDIT_CARD_beforePurchaseArmour", free);
        if (const auto& game = Game::current())
            SubscribeEvent(game->onChangeRoom, item, "CREDIT_CARD_onChangeRoom", EndCreditCard);
        return true;
    };
    use["SUICIDE_KING"] = [](ItemData& item) {
        HeroData* hero = item.heroData();
        if (!hero) return false;
        if (hero->armour()) hero->armour()->SetCurrent(0);
        if (hero->hp()) hero->hp()->SetCurrent(0);
        framework::ItemEntityRandom* stream = item.ItemRandom();
        // Without a stream a roll gives its lower bound: n becomes 0 and the card makes ten
        // consumable drops and no item drops.
        const auto next = [stream](int32_t lo, int32_t hi) { return stream ? stream->Next(lo, hi) : lo; };
        // The drop calls add up to ten, n items and 10 - n consumables: n = 3 gives three items
        // and seven consumables.
        const int32_t n = next(0, 4);
        for (int32_t i = 0; i < n; ++i) {
            const glm::vec3 at = HeroPos(hero);
            // One more roll per item picks the pool: 6 or more means active, 5 or less passive.
            // Adding or moving a draw changes what the rest of the stream yields.
            if (next(0, 10) > 5) {
                ItemPoolManager::DropItem_Active(at);
            } else {
                DropAt(ItemPoolManager::DropItem_Passive(), at);
            }
        }
        for (int32_t i = 0; i < 10 - n; ++i) ItemPoolManager::DropConsumable_All(HeroPos(hero), item);
        return true;
    };
    use["SKILL"] = [](ItemData& item) {
        // Without an E0 value no skill is tried and the card is kept; otherwise TryUseSkill
        // decides.
        const auto e0 = E0(item);
        return e0 && TryUseSkill(static_cast<uint32_t>(*e0));
    };
}

}  // namespace Tamble
