/*
 * Chooses what drops and hands it to the current room. For consumables a table pool is merged with
 * the extra weights, drawn by weight on a stream passed in as a DrawFn, adjusted to what the
 * player may receive, and dropped with the picked type as its item id. Equipment ids come from the
 * run's entity pools or the room kind's own stream. The extra weights and merged list are static,
 * while the card, weapon and fragment pools belong to the hero's manager and are filled by Init.
 * Seeded results depend on the number and order of draws, so a change to either alters replays.
 */
#include "items/ItemPoolManager.h"

#include <algorithm>

#include "app/Game.h"
#include "dungeon/ChapterRandom.h"
#include "dungeon/Room.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "engine/script/PatchSlot.h"
#include "framework/gameplay/random/ChestSilverEntityPool.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/gameplay/random/RoomStreams.h"
#include "items/ItemData.h"
#include "framework/random/Extension.h"
#include "hero/HeroData.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"

namespace Tamble {

// The extra weights and the merged draw list live for the process; tests start them afresh.
TAMBLE_REGISTER_RESET("items.consumablePools", [] { ItemPoolManager::ResetStatics(); });

namespace {

// Tells "no record" (nullopt) apart from a recorded count of 0. The search is linear and stops at
// the first entry with the id.
std::optional<int32_t> FragmentCount(const Game& game, uint32_t id) {
    if (!game.achievementData) return std::nullopt;
    for (const auto& s : game.achievementData->itemSliceDataList)
        if (s && s->id == id) return s->count;
    return std::nullopt;
}

// A fragment without a record means locked, even for a row that needs 0 fragments. Callers
// therefore test for a zero unlock count themselves before asking here.
bool Unlocked(const Game& game, const Table::ITEM& row, uint32_t fragmentId) {
    const std::optional<int32_t> count = FragmentCount(game, fragmentId);
    return count && *count >= row.unlock_slice_count();
}

// The static drop methods reach the per-hero pools through this. It gives null between runs, when
// there is no hero, so each caller has to check.
ItemPoolManager* CurrentManager() {
    HeroData* hero = Game::curHeroData();
    return hero ? hero->itemPoolManager.get() : nullptr;
}

// Copies type and weight out of the table rows, so later weight changes work on plain values and
// leave the loaded tables alone.
std::vector<ItemPoolManager::ValueAndWeight> Rows(const std::vector<Table::CONSUMABLE_POOL*>& pool) {
    std::vector<ItemPoolManager::ValueAndWeight> rows;
    for (const Table::CONSUMABLE_POOL* r : pool)
        if (r) rows.push_back({r->item_type(), r->item_weight()});
    return rows;
}

// Gives 0 for a type that has no extra entry, so the result can be added to a row's weight without
// a check.
int32_t ExtraWeight(int32_t type) {
    int32_t sum = 0;
    for (const auto& e : ItemPoolManager::additionConsumablePool)
        if (e.val == type) sum += e.weight;
    return sum;
}

}  // namespace

// Fills the pools from the item tables against the player's fragment counts at this moment. It
// appends to the lists, and the extra weights of an earlier run are dropped at the end.
void ItemPoolManager::Init(const Game& game) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.Init", this, game);
    auto& items = ItemTableManager::Instance();
    uint32_t highest = 0;
    for (const Table::ITEM* row : items.itemEquipList) {
        if (row->random_pool() == 0) continue;
        // The entry is made before the lock test below, so a pool whose weapons are all locked
        // still exists and still counts in the size check after the loop.
        std::vector<uint32_t>& pool = equipPoolDic[row->random_pool()];
        highest = std::max(highest, row->random_pool());
        if (row->unlock_slice_count() > 0 && !Unlocked(game, *row, row->id() + ItemTableManager::sliceItemIDAdd))
            continue;
        pool.push_back(row->id());
    }
    // Pool ids are expected to run from 1 without gaps, so their number equals the highest id: 1,
    // 2, 3 gives 3 and 3, while 1, 2, 4 gives 3 against 4 and is logged. Filling carries on
    // regardless.
    if (equipPoolDic.size() != highest) engine::Log::Error("武器随机池ID有问题");
    // The highest pool's weapons never drop from the pools in this run. With no pool at all there is
    // nothing to empty.
    if (std::vector<uint32_t>* top = equipPoolDic.Find(highest)) top->clear();

    // Shared by both card pools. Cards that need no fragments go in directly; the rest must be
    // unlocked, and their fragment's id is the card's own id plus sliceItemIDAdd.
    const auto cards = [&](const std::vector<Table::ITEM*>& list, std::vector<uint32_t>& pool) {
        for (const Table::ITEM* row : list)
            if (row->unlock_slice_count() == 0 || Unlocked(game, *row, row->id() + ItemTableManager::sliceItemIDAdd))
                pool.push_back(row->id());
    };
    cards(items.itemCardList, cardItemPool);
    cards(items.itemSkillCardList, skillCardItemPool);

    for (const auto& [chapter, rows] : items.chapterToItemSliceList) {
        for (const Table::ITEM* row : rows) {
            if (row->unlock_slice_count() == 0) continue;
            // These rows are the fragments themselves, so the id is used without sliceItemIDAdd,
            // unlike the weapon and card tests above.
            if (Unlocked(game, *row, row->id())) continue;  // its item is unlocked already
            chapterToItemSliceList[chapter].push_back(row->id());
        }
    }
    additionConsumablePool.clear();
    // The old merged list is not emptied here; the cleared flag makes DrawList do it on the first
    // draw that has extra weights.
    CacheInit = false;
}

int32_t ItemPoolManager::passiveItemCount() const {
    TAMBLE_PATCH(int32_t, "Tamble.ItemPoolManager.passiveItemCount", this);
    framework::GameRandom* run = framework::GameRandom::current;
    return run && run->PassiveEntityPool ? static_cast<int32_t>(run->PassiveEntityPool->listEntityPool.size()) : 0;
}

// Adds to the type's entry or creates it, so repeated calls sum up: 5 and then 3 for one type
// leave a single entry of 8.
void ItemPoolManager::addWeight(int32_t type, int32_t weight) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.addWeight", type, weight);
    bool found = false;
    for (ValueAndWeight& e : additionConsumablePool) {
        if (e.val != type) continue;
        e.weight += weight;
        found = true;
    }
    if (!found) additionConsumablePool.push_back({type, weight});
}

// Takes weight off an existing entry and ignores a type that has none. The entry stays even at 0,
// so the list is not empty again and DrawList keeps to its merged path.
void ItemPoolManager::removeWeight(int32_t type, int32_t weight) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.removeWeight", type, weight);
    for (ValueAndWeight& e : additionConsumablePool)
        if (e.val == type) e.weight -= weight;
}

// The type's weight in the normal-room pool plus its extras. Not to be confused with GetWeight,
// which adds the chapter's favoured bonus during a draw; that bonus is not counted here.
int32_t ItemPoolManager::getWeight(int32_t type) {
    TAMBLE_PATCH(int32_t, "Tamble.ItemPoolManager.getWeight", type);
    int32_t sum = ExtraWeight(type);
    for (const Table::CONSUMABLE_POOL* row :
         ConsumablePoolTableManager::Instance().GetConsumablePool(Table::HOARDER_TYPE_NORMAL))
        if (row && row->item_type() == type) sum += row->item_weight();
    return sum;
}

// Sums the normal-room pool and the extras of all types, including those the pool does not list.
int32_t ItemPoolManager::getTotalWeight() {
    TAMBLE_PATCH(int32_t, "Tamble.ItemPoolManager.getTotalWeight");
    int32_t sum = 0;
    for (const Table::CONSUMABLE_POOL* row :
         ConsumablePoolTableManager::Instance().GetConsumablePool(Table::HOARDER_TYPE_NORMAL))
        if (row) sum += row->item_weight();
    for (const ValueAndWeight& e : additionConsumablePool) sum += e.weight;
    return sum;
}

// Answers what share, in percent, a type would have if `weight` more were added to it. The
// addition goes into both halves of the fraction: with 20 of 100 now and 25 added, it is 45 / 125,
// or 36.
float ItemPoolManager::getWeightPercent(int32_t type, int32_t weight) {
    TAMBLE_PATCH(float, "Tamble.ItemPoolManager.getWeightPercent", type, weight);
    // Single precision, as the chances players saw were computed.
    const float total = static_cast<float>(weight + getTotalWeight());
    // Guards the division when the pool is empty and nothing is added.
    if (total == 0.f) return 0.f;
    const float share = static_cast<float>(weight + getWeight(type)) / total;
    // Negative weights can push the share outside 0 to 1, so it is clamped before scaling.
    return std::clamp(share, 0.f, 1.f) * 100.f;
}

// Used for the weighted draw: the type the chapter favours gets a flat 15 on top. A row of 10
// becomes 25, and a merged row standing at 0 becomes 15 and can be drawn. A favoured value of 0
// means there is none.
int32_t ItemPoolManager::GetWeight(int32_t itemType, int32_t itemWeight) {
    TAMBLE_PATCH(int32_t, "Tamble.ItemPoolManager.GetWeight", itemType, itemWeight);
    const ChapterRandom* chapter = ChapterRandom::current;
    const int32_t favoured = chapter ? chapter->GetAddtionConsumableWeight() : 0;
    return itemWeight + (favoured != 0 && itemType == favoured ? 15 : 0);
}

// Returns the picked type, or 0 when the weighted pick yields nothing; DropConsumable reads that 0
// as "no drop".
int32_t ItemPoolManager::PickType(const std::vector<ValueAndWeight>& rows, const DrawFn& draw) {
    TAMBLE_PATCH(int32_t, "Tamble.ItemPoolManager.PickType", rows, draw);
    const ValueAndWeight* choice = framework::Extension::Random(
        [&] {
            // Pointers into `rows` spare copies and let "no choice" be null. They hold because
            // `rows` is not touched before the value is read.
            std::vector<const ValueAndWeight*> ptrs;
            for (const auto& r : rows) ptrs.push_back(&r);
            return ptrs;
        }(),
        [](const ValueAndWeight* r) { return GetWeight(r->val, r->weight); }, draw);
    return choice ? choice->val : 0;
}

// Merges a pool with the extra weights. The result refers either to `rows` or to the shared static
// list, so the caller must keep `rows` alive and use the result before the next merge. With an
// extra of 5 on type A, a pool of A 10 and B 20 gives A 15 and B 20; a following pool of only B 30
// gives A 5 and B 30.
const std::vector<ItemPoolManager::ValueAndWeight>& ItemPoolManager::DrawList(
    const std::vector<ValueAndWeight>& rows) {
    TAMBLE_PATCH(const std::vector<ItemPoolManager::ValueAndWeight>&, "Tamble.ItemPoolManager.DrawList",
                 rows);
    if (additionConsumablePool.empty()) return rows;
    // First merge since Init or ResetStatics: whatever an earlier run left in the list is dropped
    // here.
    if (!CacheInit) {
        CacheConsumablePool.clear();
        CacheInit = true;
    }
    // The merged list lives for the run: a type an earlier draw brought in stays, at weight 0 plus
    // its extras, and can be drawn from a pool that does not list it. Kept so saved runs replay.
    for (ValueAndWeight& merged : CacheConsumablePool) {
        const bool listed = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.val == merged.val; });
        if (!listed) merged.weight = 0;
    }
    // Weights are overwritten and not added to, so extras applied by the previous merge do not
    // pile up. New types go to the end, which keeps the order of the existing ones.
    for (const ValueAndWeight& row : rows) {
        auto it = std::find_if(CacheConsumablePool.begin(), CacheConsumablePool.end(),
                               [&](const auto& m) { return m.val == row.val; });
        if (it != CacheConsumablePool.end())
            it->weight = row.weight;
        else
            CacheConsumablePool.push_back(row);
    }
    // Extras raise only types already in the merged list. An extra for a type that no pool has
    // brought in yet has no effect on this draw.
    for (const ValueAndWeight& extra : additionConsumablePool) {
        auto it = std::find_if(CacheConsumablePool.begin(), CacheConsumablePool.end(),
                               [&](const auto& m) { return m.val == extra.val; });
        if (it != CacheConsumablePool.end()) it->weight += extra.weight;
    }
    return CacheConsumablePool;
}

// Swaps types the player should not get yet for half a red heart. A battery on the floor needs a
// tryCount of at least 4, so 3 gives the heart and 4 the battery; shop goods are exempt from that
// rule. With no game both rules substitute.
int32_t ItemPoolManager::Substitute(int32_t type, bool goods) {
    TAMBLE_PATCH(int32_t, "Tamble.ItemPoolManager.Substitute", type, goods);
    const auto& game = Game::current();
    if (!goods && type == Table::ITEM_TYPE_BATTERY && (!game || game->tryCount < 4))
        type = Table::ITEM_TYPE_RED_HEART_HALF;
    // Here a set lockBomb lets bombs through and an unset one replaces them. Unlike the battery
    // rule, this one covers shop goods too.
    if (type == Table::ITEM_TYPE_BOMB && !(game && game->lockBomb)) type = Table::ITEM_TYPE_RED_HEART_HALF;
    return type;
}

// The common last step of most drops. It returns null when there is no game or no current room,
// and by then any random draw for the id has already been made.
std::shared_ptr<ItemData> ItemPoolManager::Drop(uint32_t id, glm::vec3 position, bool goods) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.Drop", id, position, goods);
    Room* room = Game::current() ? Game::current()->curRoom() : nullptr;
    if (room == nullptr) return nullptr;
    return room->DropItem(id, position, goods);
}

// The path shared by the consumable drops: merge, pick, branch off for cards, substitute, drop.
// The random steps come before any test of the room, so the stream moves on even if nothing can be
// placed.
std::shared_ptr<ItemData> ItemPoolManager::DropConsumable(glm::vec3 position,
                                                          const std::vector<Table::CONSUMABLE_POOL*>* pool,
                                                          const DrawFn& draw, bool goods) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable", position, pool, draw,
                 goods);
    if (pool == nullptr || pool->empty()) return nullptr;  // nothing is drawn
    // Kept in a named local because DrawList may return a reference to it.
    const std::vector<ValueAndWeight> rows = Rows(*pool);
    int32_t type = PickType(DrawList(rows), draw);
    if (type == 0) return nullptr;
    // A card is a category rather than an item id, so it needs a second choice from the card
    // pools. It leaves before Substitute, which has no rule for cards.
    if (type == Table::ITEM_TYPE_CARD) return DropConsumable_Card(position, draw, goods);
    type = Substitute(type, goods);
    // For consumables the type number doubles as the item id, hence the cast.
    auto dropped = Drop(static_cast<uint32_t>(type), position, goods);
    // Tested after substitution, so the statistic follows the type that was handed to Drop and not
    // the one first drawn.
    if (type == Table::ITEM_TYPE_GRAY_HEART || type == Table::ITEM_TYPE_GRAY_HEART_HALF) {
        const auto& game = Game::current();
        if (game && game->achievementData) game->achievementData->CurGameDropGoaldHeart += 1;
    }
    return dropped;
}

// Takes two draws, the pool and then the index. With a stream that falls back to its lower bound
// the first gives 0, which selects the plain card pool, and the second gives 0, its first card.
std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_Card(glm::vec3 position, const DrawFn& draw, bool good) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_Card", position, draw,
                 good);
    ItemPoolManager* manager = CurrentManager();
    static const std::vector<uint32_t> kNone;
    // 0..100 inclusive: 50 and above is the skill-card pool.
    const bool skill = draw(0, 100) >= 50;
    // Without a hero an empty list stands in, so both draws are still made and the method ends at
    // the check below.
    const std::vector<uint32_t>& pool = manager ? (skill ? manager->skillCardItemPool : manager->cardItemPool) : kNone;
    // Drawn even over an empty pool (the step is taken), so later draws stay where a seed puts them.
    const int32_t index = draw(0, static_cast<int32_t>(pool.size()) - 1);
    // For an empty pool the draw above was asked for 0 to -1, so its result is not a usable index;
    // the bounds are tested before the access.
    if (pool.empty() || index < 0 || static_cast<size_t>(index) >= pool.size()) return nullptr;
    return Drop(pool[static_cast<size_t>(index)], position, good);  // the id stays: cards may repeat
}

// Draws from the full pool minus the given types. Types that the pool does not contain are passed
// over, and if nothing is left, DropConsumable returns null without a draw.
std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_All(glm::vec3 position, const DrawFn& draw,
                                                              const std::vector<int32_t>& exceptTypes) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_All", position, draw,
                 exceptTypes);
    // A copy of the pointer list, so erasing from it does not remove rows from the table manager.
    std::vector<Table::CONSUMABLE_POOL*> rows =
        ConsumablePoolTableManager::Instance().GetConsumablePool(Table::HOARDER_TYPE_INVALID);
    for (int32_t type : exceptTypes) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto* r) { return r->item_type() == type; });
        if (it != rows.end()) rows.erase(it);
    }
    // `copies` owns the altered rows and `list` holds the plain pointers DropConsumable expects.
    // Both must live until that call returns.
    std::vector<std::unique_ptr<Table::CONSUMABLE_POOL>> copies;
    std::vector<Table::CONSUMABLE_POOL*> list;
    for (const auto* r : rows) {
        // The row itself is duplicated because the pointer still leads to the shared table, whose
        // weight must not change. With a row of 10 and an extra of 5 the copy holds 15, and the
        // merge then makes it 20.
        copies.push_back(std::make_unique<Table::CONSUMABLE_POOL>(*r));
        // Counted again by the merge inside DropConsumable; kept so saved runs replay.
        copies.back()->set_item_weight(r->item_weight() + ExtraWeight(r->item_type()));
        list.push_back(copies.back().get());
    }
    return DropConsumable(position, &list, draw, false);
}

// The counterpart of the exclusion: only the given types go into the list, in the order of
// `expectedTypes` and not of the table. A type without a row is skipped, and an empty result means
// no draw and no drop.
std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_All_Expect(glm::vec3 position, const DrawFn& draw,
                                                                     const std::vector<int32_t>& expectedTypes) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_All_Expect", position,
                 draw, expectedTypes);
    const std::vector<Table::CONSUMABLE_POOL*>& all =
        ConsumablePoolTableManager::Instance().GetConsumablePool(Table::HOARDER_TYPE_INVALID);
    std::vector<std::unique_ptr<Table::CONSUMABLE_POOL>> copies;
    std::vector<Table::CONSUMABLE_POOL*> list;
    for (int32_t type : expectedTypes) {
        auto it = std::find_if(all.begin(), all.end(), [&](const auto* r) { return r->item_type() == type; });
        if (it == all.end()) continue;
        copies.push_back(std::make_unique<Table::CONSUMABLE_POOL>(**it));
        copies.back()->set_item_weight((*it)->item_weight() + ExtraWeight(type));
        list.push_back(copies.back().get());
    }
    return DropConsumable(position, &list, draw, false);
}

namespace {

// Bounded draws of the named streams, both ends included.
ItemPoolManager::DrawFn RoomDraw() {
    // The room stream is looked up at each draw and not when the function is made, so it follows
    // the current room. Without one the lower bound is returned, which keeps the result in range.
    return [](int32_t min, int32_t max) {
        framework::RoomRandom* rr = framework::RoomRandom::current;
        return rr ? rr->Next(min, max) : min;
    };
}
ItemPoolManager::DrawFn LevelDropDraw() {
    return [](int32_t min, int32_t max) {
        framework::RoomRandom* rr = framework::RoomRandom::current;
        return rr ? rr->GetLevelDropConsumableRandom(min, max) : min;
    };
}
ItemPoolManager::DrawFn ItemDraw(ItemData& item) {
    // Held by the record, which outlives the draw.
    framework::ItemEntityRandom* stream = item.ItemRandom();
    // The stream pointer is captured once, unlike in RoomDraw, so the draws stay on this item's
    // stream even if the current room changes. The function must not be kept longer than the
    // record.
    return [stream](int32_t min, int32_t max) { return stream ? stream->Next(min, max) : min; };
}
const std::vector<Table::CONSUMABLE_POOL*>* Pool(Table::HoarderType type) {
    // The address of the manager's own list, not of a copy, so it stays usable after this helper
    // returns and is not null.
    return &ConsumablePoolTableManager::Instance().GetConsumablePool(type);
}
framework::GameRandom* Run() {
    return framework::GameRandom::current;
}
// T names the stream of one room kind. Asking outside such a room finds no stream, which is logged
// and drops nothing.
template <class T>
std::shared_ptr<ItemData> DropRoomKindItem(glm::vec3 position) {
    T* stream = framework::RoomRandom::GetTypeRoomRandom<T>();
    if (stream == nullptr) {
        engine::Log::Error("drop of a room kind outside its room");
        return nullptr;
    }
    // The id is requested before the room is checked, so the stream is used in the same way
    // whether or not the item can be placed.
    const uint32_t id = stream->GetItemId();
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    return room ? room->DropItem(id, position, false) : nullptr;
}

}  // namespace

// Runs the crystal lesson or the normal pool, not both. The lesson passes a fixed id to Drop, so
// neither the extra weights nor Substitute affect it.
void ItemPoolManager::DropConsumable_NormalRoom(glm::vec3 position) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.DropConsumable_NormalRoom", position);
    const auto& game = Game::current();
    if (game && !game->pickUpFirstGreenCrystal) {
        // Once per player record, before any draw: the first cleared room teaches the crystal.
        game->pickUpFirstGreenCrystal = true;
        Drop(Table::ITEM_TYPE_GREEN_CRYSTAL, position, false);
        return;
    }
    DropConsumable(position, Pool(Table::HOARDER_TYPE_NORMAL), RoomDraw(), false);
}

// `goods` is true here, so Substitute leaves batteries in the stock whatever the tryCount, while
// bombs still depend on lockBomb.
void ItemPoolManager::DropConsumable_Shop(glm::vec3 position) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.DropConsumable_Shop", position);
    DropConsumable(position, Pool(Table::HOARDER_TYPE_SHOP), RoomDraw(), true);
}

// Draws through the level-drop method of the room stream instead of Next, so exchanging the draw
// function would change which items a seed gives.
std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_Level(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_Level", position);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_SCENE_ITEM), LevelDropDraw(), false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_BossRoom(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_BossRoom", position);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_BOSS), RoomDraw(), false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_BossChallenge(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_BossChallenge", position);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_BOSS_CHALLENGE), RoomDraw(), false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_Challenge(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_Challenge", position);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_CHALLENGE), RoomDraw(), false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_HotWaxRoom(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_HotWaxRoom", position);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_HOT_WAX), RoomDraw(), false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_HideRoom(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_HideRoom", position);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_HIDE), RoomDraw(), false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_Gamble(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_Gamble", position);
    return DropConsumable(position, Table::HOARDER_TYPE_ROLLING);
}

// Lets callers name a pool by its number. The cast is unchecked, so the value has to be one of
// Table::HoarderType.
std::shared_ptr<ItemData> ItemPoolManager::DropConsumable(glm::vec3 position, int32_t hoarderType) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable", position, hoarderType);
    return DropConsumable(position, Pool(static_cast<Table::HoarderType>(hoarderType)), RoomDraw(), false);
}

void ItemPoolManager::DropConsumable_NormalChest(glm::vec3 position, const DrawFn& draw) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.DropConsumable_NormalChest", position, draw);
    DropConsumable(position, Pool(Table::HOARDER_TYPE_CHEST_NORMAL), draw, false);
}

void ItemPoolManager::DropConsumable_BronzeChest(glm::vec3 position, const DrawFn& draw) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.DropConsumable_BronzeChest", position, draw);
    DropConsumable(position, Pool(Table::HOARDER_TYPE_CHEST_BRONZE), draw, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_MachineCoin(glm::vec3 position, const DrawFn& draw) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_MachineCoin", position, draw);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_MACHINE_COIN), draw, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_MachineHeart(glm::vec3 position, const DrawFn& draw) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_MachineHeart", position, draw);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_MACHINE_HEART), draw, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_MachineGreenCrystal(glm::vec3 position,
                                                                              const DrawFn& draw) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_MachineGreenCrystal", position,
                 draw);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_MACHINE_GREEN_CRYSTAL), draw, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_MachineBomb(glm::vec3 position, const DrawFn& draw) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_MachineBomb", position, draw);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_MACHINE_BOMB), draw, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_Breakable(glm::vec3 position, const DrawFn& draw) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_Breakable", position, draw);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_BREAKABLE), draw, false);
}

// Passes the full pool as it stands, so extra weights are added once, in the merge. With a row of
// 10 and an extra of 5 the weight is 15 here, against 20 through the overload with excluded types.
std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_All(glm::vec3 position, const DrawFn& draw) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_All", position, draw);
    return DropConsumable(position, Pool(Table::HOARDER_TYPE_INVALID), draw, false);
}

// The draws come from the item's own stream, so what it gives does not depend on how often the
// room's stream was used before.
std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_All(glm::vec3 position, ItemData& item) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_All", position, item);
    return DropConsumable_All(position, ItemDraw(item));
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_Card(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_Card", position);
    return DropConsumable_Card(position, RoomDraw(), false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropConsumable_Card(glm::vec3 position, ItemData& item) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropConsumable_Card", position, item);
    return DropConsumable_Card(position, ItemDraw(item), false);
}

// Takes the next id from a run pool. The id is requested before Drop looks for a room, and a null
// pool, as when no run is active, gives null without touching anything.
std::shared_ptr<ItemData> ItemPoolManager::DropItem(glm::vec3 position, framework::EntityPool* pool, bool goods) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem", position, pool, goods);
    if (pool == nullptr) return nullptr;
    return Drop(pool->GetNextItemId(), position, goods);
}

// This and the following wrappers choose a run pool. `Run()` is tested first because there may be
// no run; the null pool is then dealt with in DropItem.
std::shared_ptr<ItemData> ItemPoolManager::DropItem_All(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_All", position);
    return DropItem(position, Run() ? Run()->AllItemPool.get() : nullptr, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_Level(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_Level", position);
    return DropItem_All(position);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_Active(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_Active", position);
    return DropItem(position, Run() ? Run()->ActiveEntityPool.get() : nullptr, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_Passive(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_Passive", position);
    return DropItem(position, Run() ? Run()->PassiveEntityPool.get() : nullptr, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_Trinket(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_Trinket", position);
    return DropItem(position, Run() ? Run()->TrinketEntityPool.get() : nullptr, false);
}

// Returns only an id and places nothing, so the caller decides what to do with it. Without a run
// or pool the fixed BREACKFAST_ID is returned, so the result is still an id and not 0.
uint32_t ItemPoolManager::DropItem_Trinket() {
    TAMBLE_PATCH(uint32_t, "Tamble.ItemPoolManager.DropItem_Trinket");
    framework::GameRandom* run = Run();
    return run && run->TrinketEntityPool ? run->TrinketEntityPool->GetNextItemId() : BREACKFAST_ID;
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_Weapon(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_Weapon", position);
    return DropItem(position, Run() ? Run()->WeaponEntityPool.get() : nullptr, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropEquip_ChestSilver(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropEquip_ChestSilver", position);
    return DropItem(position, Run() ? Run()->ChestSilverEntityPool.get() : nullptr, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_ChestGold(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_ChestGold", position);
    return DropItem(position, Run() ? Run()->ChestGoldEntityPool.get() : nullptr, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_MachinBomb(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_MachinBomb", position);
    return DropItem(position, Run() ? Run()->MachineBombEntityPool.get() : nullptr, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_MachineCoin(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_MachineCoin", position);
    return DropItem(position, Run() ? Run()->MachineCoinEntityPool.get() : nullptr, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_MachineHeart(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_MachineHeart", position);
    return DropItem(position, Run() ? Run()->MachineHeartEntityPool.get() : nullptr, false);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_MachineGreenCrystal(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_MachineGreenCrystal", position);
    return DropItem(position, Run() ? Run()->MachineGreenCrystalEntityPool.get() : nullptr, false);
}

// The machine's own stream names the prize, so the id comes from there and not from a run pool.
std::shared_ptr<ItemData> ItemPoolManager::DropItem_Machine(glm::vec3 position, framework::MachineEntityRandom& machine) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_Machine", position, machine);
    return Drop(machine.Bomb(), position, false);
}

// Puts one equipment item on sale. The roll is made first on the room stream: 24 goes to the
// equipment pool, 25 to the shop's own stream. A roll below 25 does not fall through to the shop
// stream if the run has no pool.
void ItemPoolManager::DropItem_Shop(glm::vec3 position) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.DropItem_Shop", position);
    framework::RoomRandom* rr = framework::RoomRandom::current;
    if (rr == nullptr) return;
    // 0..100 inclusive: below 25 a weapon from the equipment pools.
    if (rr->Next(100) < 25) {
        DropItem(position, Run() ? Run()->ChestSilverEntityPool.get() : nullptr, true);
        return;
    }
    // Present only while the current room has a shop stream; elsewhere nothing is offered, though
    // the roll above has been made.
    auto* shop = framework::RoomRandom::GetTypeRoomRandom<framework::ShopRoomRandom>();
    if (shop == nullptr) return;
    Drop(shop->GetItemId(), position, true);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_BossRoom(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_BossRoom", position);
    return DropRoomKindItem<BossRoomRandom>(position);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_BossChallenge(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_BossChallenge", position);
    return DropRoomKindItem<BossChallengeRoomRandom>(position);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_Challenge(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_Challenge", position);
    return DropRoomKindItem<ChallengeRoomRandom>(position);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_HotWaxRoom(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_HotWaxRoom", position);
    return DropRoomKindItem<framework::HotWaxRoomRandom>(position);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_TreasureRoom(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_TreasureRoom", position);
    return DropRoomKindItem<framework::TreasureRoomRandom>(position);
}

std::shared_ptr<ItemData> ItemPoolManager::DropItem_HideRoom(glm::vec3 position) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.ItemPoolManager.DropItem_HideRoom", position);
    return DropRoomKindItem<framework::HideRoomRandom>(position);
}

uint32_t ItemPoolManager::DropItem_Passive() {
    TAMBLE_PATCH(uint32_t, "Tamble.ItemPoolManager.DropItem_Passive");
    framework::GameRandom* run = framework::GameRandom::current;
    return run && run->PassiveEntityPool ? run->PassiveEntityPool->GetNextItemId() : BREACKFAST_ID;
}

// The 100 values do not split evenly: remainder 0 comes up 34 times (0, 3, up to 99) and the
// others 33 times each, so attack is slightly likelier.
uint32_t ItemPoolManager::DropItem_Attribute() {
    TAMBLE_PATCH(uint32_t, "Tamble.ItemPoolManager.DropItem_Attribute");
    // Unseeded: 0..99, then by its remainder of 3.
    switch (engine::Random::Range(0, 100) % 3) {
        case 0: return ADD_ATTACK_ID;
        case 1: return ADD_CRIT_ID;
        default: return ADD_LUCKY_ID;
    }
}

// Picks a fragment still listed for the current chapter, with equal chances and outside the seeded
// streams. It returns 0 for "none", and the list is left as it is, so the same fragment can come
// again.
uint32_t ItemPoolManager::RandomSlice() {
    TAMBLE_PATCH(uint32_t, "Tamble.ItemPoolManager.RandomSlice");
    ItemPoolManager* manager = CurrentManager();
    const auto& game = Game::current();
    if (manager == nullptr || !game) return 0;
    const std::vector<uint32_t>* list = manager->chapterToItemSliceList.Find(game->curChapterIndex);
    if (list == nullptr || list->empty()) return 0;
    // The upper bound of this Range is exclusive, so the size itself can be passed; the emptiness
    // check above keeps the range from being 0 to 0.
    return (*list)[static_cast<size_t>(engine::Random::Range(0, static_cast<int32_t>(list->size())))];
}

void ItemPoolManager::RandomDropSlice(glm::vec3 position) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.RandomDropSlice", position);
    const uint32_t id = RandomSlice();
    // 0 is RandomSlice's "none" and not an item id.
    if (id != 0) Drop(id, position, false);
}

// Uses the same weighted pick as PickType but on the plain weights: no extras, no favoured bonus
// and no draw function. It returns 0 if nothing is chosen.
int32_t ItemPoolManager::RandomShopAdsAwards() {
    TAMBLE_PATCH(int32_t, "Tamble.ItemPoolManager.RandomShopAdsAwards");
    const ValueAndWeight* choice = framework::Extension::Random(
        [] {
            std::vector<const ValueAndWeight*> ptrs;
            for (const auto& r : shopAdsAwardsPool) ptrs.push_back(&r);
            return ptrs;
        }(),
        [](const ValueAndWeight* r) { return r->weight; });
    return choice ? choice->val : 0;
}

// Chooses a starting weapon from pool 1 and takes it out, so a second call cannot return that
// entry. Init must have run, otherwise the pool is missing and the fallback id is returned.
uint32_t ItemPoolManager::GetStartWeaponId() {
    TAMBLE_PATCH(uint32_t, "Tamble.ItemPoolManager.GetStartWeaponId", this);
    std::vector<uint32_t>* pool = equipPoolDic.Find(1);
    if (pool == nullptr || pool->empty()) return kStartWeaponFallback;
    std::vector<uint32_t> candidates;
    for (uint32_t id : *pool) {
        // Only weapons whose row lists at least one active_satk skill qualify. An id without a row
        // is passed over.
        const Table::ITEM* row = ItemTableManager::Instance().TryGetValue(id, false);
        if (row && row->active_satk_skill_list_size() > 0) candidates.push_back(id);
    }
    if (candidates.empty()) return kStartWeaponFallback;
    const uint32_t id = candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int32_t>(candidates.size())))];
    // The id was copied from this same pool, so the search finds it and erase gets a valid
    // position. The fallback ids above remove nothing.
    pool->erase(std::find(pool->begin(), pool->end(), id));
    return id;
}

// Empties the static lists together with the flag, so the next merge starts from nothing. The
// pools inside a hero's manager are not affected.
void ItemPoolManager::ResetStatics() {
    TAMBLE_PATCH(void, "Tamble.ItemPoolManager.ResetStatics");
    additionConsumablePool.clear();
    CacheConsumablePool.clear();
    CacheInit = false;
}

}  // namespace Tamble
