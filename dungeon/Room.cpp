/*
 * Runs one dungeon room from the draw of its scene row to its clearing: it drops and records
 * pickups, tracks breakable props, loads monsters and decides when the room passes. On a visit
 * OnLevelLoadRes rebuilds the recorded pickups and props, OnLoadEnd then marks the room entered
 * and saves, and OnExit adds up the time spent. Monster deaths and ended rolls both lead to
 * OnLevelPassed, once enemyDataList is empty and no rolled monster is still loading. The static
 * drop and removal calls act on the game's current room. Several draws come from the room's or a
 * prop's own random stream, so their number and order are part of the behaviour.
 */
#include "dungeon/Room.h"

#include <algorithm>
#include <optional>
#include <typeindex>

#include "app/Game.h"
#include "app/services/SDKMgr.h"
#include "dungeon/BreakableFragment.h"
#include "dungeon/Chapter.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/Gate.h"
#include "dungeon/RoomPickups.h"
#include "dungeon/random/BreakableRandom.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/CoroutineManager.h"
#include "framework/scene/Level.h"
#include "items/ItemPoolManager.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "monsters/MonsterSpawn.h"
#include "monsters/MovementTasks.h"
#include "monsters/Pet.h"
#include "table.pb.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"

namespace Tamble {

// Without an owner the chapter number is 0 and difficulty keeps its default; when the draw finds
// no row, the scene ID and its row are left unset.
Room::Room(Vec p, int32_t id, const std::shared_ptr<Chapter>& owner, SceneType kind)
    : pos(p), roomID(id), chapter(owner) {
    TAMBLE_PATCH_CTOR("Tamble.Room.Room", this, p, id, owner, kind);
    // Has to come before the draw, which passes difficulty on, as does each redraw in set_sceneID.
    if (owner) difficulty = owner->difficulty();
    // The scene-row draw comes before the room's stream is seeded; kept so saved runs replay.
    const Table::SCENE* row =
        SceneTableManager::Instance().GetRandomSceneTable(ChapterNumber(), kind, difficulty);
    if (row) set_sceneID(SceneTableManager::RowKey(*row));
}

// The chapter is held weakly, so a room whose chapter is gone answers 0 here instead of failing.
int32_t Room::ChapterNumber() const {
    TAMBLE_PATCH(int32_t, "Tamble.Room.ChapterNumber", this);
    const auto owner = chapter.lock();
    return owner ? owner->chapterID() : 0;
}

// Stores the key and looks up its row, so that _sceneID and _sTbl change together. Key 0 means no
// scene and clears the row; a key missing from the table is replaced by a drawn one.
void Room::set_sceneID(int64_t key) {
    TAMBLE_PATCH(void, "Tamble.Room.set_sceneID", this, key);
    auto& scenes = SceneTableManager::Instance();
    _sceneID = key;
    // A stale key that keeps drawing stale rows cannot happen (drawn rows are in the table), but
    // the loop is bounded all the same.
    for (int guard = 0; guard < 1024; ++guard) {
        if (_sceneID == 0) {
            _sTbl = nullptr;
            return;
        }
        if ((_sTbl = scenes.TryGetValue(_sceneID, false))) return;
        // The tables changed since the save was written: a fresh row of the same kind.
        _sTbl = scenes.GetRandomSceneTable(ChapterNumber(), sceneType(), difficulty);
        if (_sTbl == nullptr) return;  // the stale key stays stored
        // Goes round again instead of returning, so the row in use comes from the same lookup as
        // for a key that was valid at once.
        _sceneID = SceneTableManager::RowKey(*_sTbl);
    }
}

// Builds the full key from the room's own chapter, kind and difficulty, so these must be set
// before the call. An ID with no row under them ends in the redraw of set_sceneID.
void Room::SetTableID(uint32_t id) {
    TAMBLE_PATCH(void, "Tamble.Room.SetTableID", this, id);
    set_sceneID(SceneTableManager::MakeKey(ChapterNumber(), sceneType(), difficulty, id));
}

// Maps an item type to the name of its pickup component. Some types share one: half hearts use the
// component of the whole heart, and weapons, actives, passives, trinkets and cards are all a plain
// Item.
std::string Room::PickupComponent(int32_t itemType) {
    TAMBLE_PATCH(std::string, "Tamble.Room.PickupComponent", itemType);
    switch (itemType) {
        case Table::ITEM_TYPE_WEAPON:
        case Table::ITEM_TYPE_ACTIVE:
        case Table::ITEM_TYPE_PASSIVE:
        case Table::ITEM_TYPE_TRINKET:
        case Table::ITEM_TYPE_CARD:
            return "Item";
        case Table::ITEM_TYPE_COIN:
            return "ItemCoin";
        case Table::ITEM_TYPE_GREEN_CRYSTAL:
            return "ItemCrystalGreen";
        case Table::ITEM_TYPE_BATTERY:
            return "ItemBattery";
        case Table::ITEM_TYPE_BOMB:
            return "ItemBomb";
        case Table::ITEM_TYPE_COIN5:
            return "ItemCoin5";
        case Table::ITEM_TYPE_RED_HEART:
        case Table::ITEM_TYPE_RED_HEART_HALF:
            return "ItemRedHeart";
        case Table::ITEM_TYPE_GRAY_HEART:
        case Table::ITEM_TYPE_GRAY_HEART_HALF:
            return "ItemGrayHeart";
        case Table::ITEM_TYPE_CHEST_NORMAL:
            return "ItemChestNormal";
        case Table::ITEM_TYPE_CHEST_BRONZE:
            return "ItemChestBronze";
        case Table::ITEM_TYPE_CHEST_SILVER:
            return "ItemChestSilver";
        case Table::ITEM_TYPE_CHEST_GOLD:
            return "ItemChestGold";
        case Table::ITEM_TYPE_MACHINE_BOMB:
            return "ItemMachineBomb";
        case Table::ITEM_TYPE_MACHINE_HEART:
            return "ItemMachineHeart";
        case Table::ITEM_TYPE_MACHINE_COIN:
            return "ItemMachineCoin";
        case Table::ITEM_TYPE_MACHINE_GREEN_CRYSTAL:
            return "ItemMachineGreenCrystal";
        case Table::ITEM_TYPE_GOLD:
            return "ItemGold";
        case Table::ITEM_TYPE_SHOP_ADS:
            return "ItemShopAds";
        case Table::ITEM_TYPE_HOT_WAX:
            return "ItemHotWax";
        default:
            break;
    }
    if (itemType >= 1003 && itemType <= 1007) return "ItemSlice";  // the five fragment kinds
    // The empty name makes DropInto refuse the drop before a record is made.
    return {};
}

// nullopt means there is no current room or the drop was refused; an empty list means the drop ran
// but made nothing, as with a count of 0.
std::optional<std::vector<std::shared_ptr<ItemData>>> Room::DropItem(int32_t count, uint32_t id,
                                                                     glm::vec3 startPos, bool goods,
                                                                     std::optional<int32_t> param,
                                                                     bool forceStartPos) {
    TAMBLE_PATCH(std::optional<std::vector<std::shared_ptr<ItemData>>>, "Tamble.Room.DropItem", count, id,
                 startPos, goods, param, forceStartPos);
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    if (room == nullptr) return std::nullopt;
    return room->DropInto(count, id, startPos, goods, param, forceStartPos);
}

// Folds both outcomes without a record, nullopt and the empty list, into null. Should the drop
// make several records, the first is returned and the others are still listed in the room.
std::shared_ptr<ItemData> Room::DropItem(uint32_t id, glm::vec3 startPos, bool goods,
                                         std::optional<int32_t> param, bool forceStartPos) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.Room.DropItem", id, startPos, goods, param,
                 forceStartPos);
    const auto list = DropItem(1, id, startPos, goods, param, forceStartPos);
    return list && !list->empty() ? list->front() : nullptr;
}

// The type's number serves directly as the item ID, so the item table needs a row under that
// number; without one DropInto logs an error and the result is null.
std::shared_ptr<ItemData> Room::DropItem(Table::ItemType type, glm::vec3 startPos, bool goods,
                                         std::optional<int32_t> param, bool forceStartPos) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.Room.DropItem", type, startPos, goods, param,
                 forceStartPos);
    return DropItem(static_cast<uint32_t>(type), startPos, goods, param, forceStartPos);
}

// Records the drop in this room, whichever room is current, with no parameter and no forced start
// position.
std::shared_ptr<ItemData> Room::DropItem(uint32_t id, glm::vec3 position, bool goods) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.Room.DropItem", this, id, position, goods);
    const auto list = DropInto(1, id, position, goods, std::nullopt, false);
    return list && !list->empty() ? list->front() : nullptr;
}

// Common end of all the drop calls: it checks the item, picks the component, and lets RoomPickups
// place each piece while the record is made here.
std::optional<std::vector<std::shared_ptr<ItemData>>> Room::DropInto(int32_t count, uint32_t id,
                                                                     glm::vec3 startPos, bool goods,
                                                                     std::optional<int32_t> param,
                                                                     bool forceStartPos) {
    TAMBLE_PATCH(std::optional<std::vector<std::shared_ptr<ItemData>>>, "Tamble.Room.DropInto", this, count,
                 id, startPos, goods, param, forceStartPos);
    HeroData* hero = Game::curHeroData();
    // The hero is told before any check, so also of drops that are refused further down.
    if (hero) hero->BeforeDropItem(id);
    const auto& game = Game::current();
    // Gold needs a running game with a chapter index above 0. The test stands before the table
    // lookup, so this refusal logs nothing.
    if (id == Table::ITEM_TYPE_GOLD && (!game || game->curChapterIndex <= 0)) return std::nullopt;
    const Table::ITEM* row = ItemTableManager::Instance().TryGetValue(id, false);
    if (row == nullptr) {
        engine::Log::Error("Drop Failed ID: " + std::to_string(id));
        return std::nullopt;
    }
    std::string component = kGoodsComponent;
    // Goods for sale share one component whatever their type, so they skip the type check as well
    // as the hero's processing of the count.
    if (!goods) {
        component = PickupComponent(row->item_type());
        if (component.empty()) return std::nullopt;
        if (hero) hero->ProcessDropItemCount(count, row->item_type());
    }
    std::vector<std::shared_ptr<ItemData>> made;
    for (int32_t i = 0; i < count; ++i) {
        std::shared_ptr<ItemData> record;
        // RoomPickups supplies the position when it calls back, so the record is made, and joins
        // itemDataList, only at that moment. The reference capture is good only for this round of
        // the loop.
        auto makeRecord = [&](glm::vec3 at) {
            record = CreateItemData(*row, at, param);
            record->sellingGoods = goods;
            return record;
        };
        // One refused piece ends the whole drop with nullopt; pieces placed in earlier rounds stay
        // in the room.
        if (!RoomPickups::Get().Drop(*row, component, startPos, forceStartPos, makeRecord))
            return std::nullopt;
        // Covers a Drop that succeeds without having called makeRecord.
        if (record) made.push_back(record);
    }
    DungeonWindows::Get().RefreshMap(false);
    return made;
}

// Makes the record and lists it in the room at once, so callers must not add it again. Bronze,
// silver and gold chests also get their key type here.
std::shared_ptr<ItemData> Room::CreateItemData(const Table::ITEM& iTbl, glm::vec3 at,
                                               std::optional<int32_t> param) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.Room.CreateItemData", this, iTbl, at, param);
    auto item = std::make_shared<ItemData>(iTbl.id(), at);
    itemDataList.push_back(item);
    const int32_t type = iTbl.item_type();
    if (type == Table::ITEM_TYPE_CHEST_BRONZE || type == Table::ITEM_TYPE_CHEST_SILVER ||
        type == Table::ITEM_TYPE_CHEST_GOLD) {
        // Drawn even when the parameter decides the key, so the room stream moves the same way.
        int32_t index = 0;
        if (framework::RoomRandom* rr = framework::RoomRandom::current) index = rr->Next(0, 2);
        // The clamp keeps the index within 0 to 2 whatever the stream returns. Without a current
        // stream the index is 0, the first entry of the pool.
        item->chestKeyType = chestKeyPool[std::clamp(index, 0, 2)];
        if (param) item->chestKeyType = *param;
        // Runs after the parameter is applied, so a bronze chest that was given a red or gray
        // heart as its parameter is changed to green crystal too.
        if (type == Table::ITEM_TYPE_CHEST_BRONZE && (item->chestKeyType == Table::ITEM_TYPE_RED_HEART ||
                                                      item->chestKeyType == Table::ITEM_TYPE_GRAY_HEART))
            item->chestKeyType = Table::ITEM_TYPE_GREEN_CRYSTAL;
    }
    return item;
}

// Puts an existing record back into the current room instead of making a new one. The pickup is
// placed first; if that is refused, the list and the map stay as they were.
void Room::ReDropItem(const std::shared_ptr<ItemData>& data, std::optional<glm::vec3> startPos,
                      const std::string& component) {
    TAMBLE_PATCH(void, "Tamble.Room.ReDropItem", data, startPos, component);
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    if (room == nullptr || !data) return;
    if (!RoomPickups::Get().Place(*data, startPos, component)) return;
    auto& list = room->itemDataList;
    // The record may still be listed. A second entry would have OnLevelLoadRes build the same
    // pickup twice on the next visit.
    if (std::find(list.begin(), list.end(), data) == list.end()) list.push_back(data);
    DungeonWindows::Get().RefreshMap(true);
}

// Takes the record out of the list but does not touch its scene object, which is why Reroll calls
// the item's own delegate afterwards. A record that is not listed is no error.
void Room::RemoveItem(const std::shared_ptr<ItemData>& data) {
    TAMBLE_PATCH(void, "Tamble.Room.RemoveItem", data);
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    if (room == nullptr) return;
    auto& list = room->itemDataList;
    if (auto it = std::find(list.begin(), list.end(), data); it != list.end()) list.erase(it);
    DungeonWindows::Get().RefreshMap(true);
}

namespace {

// An item without a table row counts as type 0.
int32_t KindOf(const ItemData& item) {
    const Table::ITEM* row = item.iTbl();
    return row ? static_cast<int32_t>(row->item_type()) : 0;
}

// The matching records are collected first: the replacements join the same list.
void Reroll(Room& room, const std::function<bool(const ItemData&)>& match,
            const std::function<void(const ItemData&)>& replace) {
    // Shared ownership keeps each picked record alive after RemoveItem has dropped it from the
    // room, so its delegate can still be called.
    std::vector<std::shared_ptr<ItemData>> picked;
    for (const auto& item : room.itemDataList)
        if (item && match(*item)) picked.push_back(item);
    for (const auto& item : picked) {
        replace(*item);
        // RemoveItem works on the current room, so a reroll expects the room it was given to be
        // the current one.
        Room::RemoveItem(item);
        if (item->destoryItemDelegate) item->destoryItemDelegate(nullptr);
    }
}

}  // namespace

// Replaces each consumable lying in the room. The passed item is handed on to the drop call and is
// not exempt from the reroll itself.
void Room::RollConsumableItem(ItemData& itemData) {
    TAMBLE_PATCH(void, "Tamble.Room.RollConsumableItem", this, itemData);
    Reroll(
        *this, [](const ItemData& i) { return ItemData::isConsumable(KindOf(i)); },
        [&itemData](const ItemData& i) { ItemPoolManager::DropConsumable_All(i.pos, itemData); });
}

// The type only selects which items go; their replacements come from DropItem_Active.
void Room::RollItemByType(int32_t type) {
    TAMBLE_PATCH(void, "Tamble.Room.RollItemByType", this, type);
    Reroll(
        *this, [type](const ItemData& i) { return KindOf(i) == type; },
        [](const ItemData& i) { ItemPoolManager::DropItem_Active(i.pos); });
}

// Rerolls the items whose type is both rerollable and accepted by the predicate, each within its
// own kind. An empty predicate accepts nothing, so the room stays as it is.
void Room::RollItem(const std::function<bool(int32_t itemType)>& predicate) {
    TAMBLE_PATCH(void, "Tamble.Room.RollItem", this, predicate);
    auto rerolled = [](int32_t t) {
        // The range test relies on the type numbers from weapon to trinket being consecutive; a
        // type inserted between them would become rerollable too.
        return (t >= Table::ITEM_TYPE_WEAPON && t <= Table::ITEM_TYPE_TRINKET) || ItemData::isConsumable(t);
    };
    Reroll(
        *this, [&](const ItemData& i) { return rerolled(KindOf(i)) && predicate && predicate(KindOf(i)); },
        [](const ItemData& i) {
            switch (KindOf(i)) {
                case Table::ITEM_TYPE_WEAPON:
                    ItemPoolManager::DropItem_Weapon(i.pos);
                    break;
                case Table::ITEM_TYPE_ACTIVE:
                    ItemPoolManager::DropItem_Active(i.pos);
                    break;
                case Table::ITEM_TYPE_PASSIVE:
                    ItemPoolManager::DropItem_Passive(i.pos);
                    break;
                case Table::ITEM_TYPE_TRINKET:
                    ItemPoolManager::DropItem_Trinket(i.pos);
                    break;
                default:
                    ItemPoolManager::DropConsumable_NormalRoom(i.pos);
                    break;  // cards and consumables
            }
        });
}

// The counting and shattering happen on the first pass only. A passed room that RollMonsters fills
// again and the hero clears again is therefore not counted twice.
void Room::SetPassed() {
    TAMBLE_PATCH(void, "Tamble.Room.SetPassed", this);
    if (!passed) {
        const auto& game = Game::current();
        if (game && game->playDataStatistics) {
            const SceneType kind = sceneType();
            // Start and normal rooms go to the plain counter, every other kind to the special one.
            if (kind == SCENE_TYPE_START || kind == SCENE_TYPE_NORMAL)
                game->playDataStatistics->cleanRoomCnt += 1;
            else
                game->playDataStatistics->cleanSpecialRoomCnt += 1;
        }
        if (game && game->GetAttrNodeDataById(kAttrNodeRoomClean)) BreakableFragment::ShatterSkillProps();
    }
    pre_passed = true;
    passed = true;
}

// On the first visit each prop gets a record; on later visits a prop whose record is gone is
// removed. Which of the two happens hangs on entered, so this has to run before OnLoadEnd sets it.
void Room::RegisterBreakables() {
    TAMBLE_PATCH(void, "Tamble.Room.RegisterBreakables", this);
    framework::RoomRandom* rr = framework::RoomRandom::current;
    const auto props = BreakableFragment::breakableList();
    int32_t index = 0;
    for (const auto& prop : props) {
        // Gate blocks are neither recorded nor removed here and use up no index.
        if (!prop || prop->IsGateBlock()) continue;
        // Taking the handler off first keeps it single on a prop that already has it; otherwise
        // one explosion would call OnBreakableExplode twice.
        prop->onExplode.Remove(this, "Room.OnBreakableExplode");
        prop->onExplode.Add(this, "Room.OnBreakableExplode",
                            [this](BreakableFragment* bf) { OnBreakableExplode(bf); });
        if (!entered) {
            auto record = std::make_shared<ItemBreakableData>();
            record->id = prop->id;
            record->pos = prop->transform()->position();
            record->scale = prop->transform()->localScale();
            // The index ties the record to a random stream of its own, so the order in which props
            // are broken does not change what each of them draws.
            record->randIndex = index;
            if (rr) rr->AddChild_Breakable(index);
            breakableDataList.push_back(record);
            ++index;
        } else {
            const bool standing = std::any_of(breakableDataList.begin(), breakableDataList.end(),
                                              [&](const auto& r) { return r && r->id == prop->id; });
            if (!standing) engine::DestroyImmediate(prop->gameObject());  // broken on an earlier visit
        }
    }
}

// Erases the broken prop's record, then draws its drop: a consumable, else a small chance of a
// slice. A prop without a record drops nothing, so a repeated explosion has no effect.
void Room::OnBreakableExplode(BreakableFragment* bf) {
    TAMBLE_PATCH(void, "Tamble.Room.OnBreakableExplode", this, bf);
    if (!bf) return;
    auto it = std::find_if(breakableDataList.begin(), breakableDataList.end(),
                           [&](const auto& r) { return r && r->id == bf->id; });
    if (it == breakableDataList.end()) return;
    framework::RoomRandom* rr = framework::RoomRandom::current;
    const std::shared_ptr<BreakableRandom> stream = rr ? rr->GetBreakableRandom((*it)->randIndex) : nullptr;
    if (!stream) return;  // a save from before the prop existed: it keeps its record
    // Erased before the chapter check, so the prop stays broken on the next visit even where
    // nothing may drop.
    breakableDataList.erase(it);
    const auto& game = Game::current();
    if (!game || game->curChapterIndex <= 0) return;
    const glm::vec3 at = bf->transform()->position();
    SDKMgr* sdk = SDKMgr::Instance();
    // The rate is a fraction. The fallback 0.02 times 100 gives 2, so the draws 0 and 1 yield a
    // consumable.
    const float rate = sdk ? sdk->RemoteSettings_BreakableDropConsumableRate : 0.02f;
    const int32_t a = stream->Next(0, 100);
    // Single precision on purpose: the rate times 100 as the remote setting gives it.
    if (static_cast<float>(a) < rate * 100.0f) {
        // The raw pointer is valid only while stream holds the object, so the drop call must use
        // the lambda before it returns and not keep it.
        BreakableRandom* s = stream.get();
        ItemPoolManager::DropConsumable_Breakable(
            at, [s](int32_t min, int32_t max) { return s->Next(min, max); });
    } else if (stream->Next(100) <= 1) {  // 0..100 inclusive: 2 in 101
        ItemPoolManager::RandomDropSlice(at);
    }
}

// Costs one green crystal unless free. Payment comes before the unlock, so a missing hero or a
// refused payment returns false and leaves the lock as it was.
bool Room::UnlockForGreenCrystal(int32_t cause, bool free) {
    TAMBLE_PATCH(bool, "Tamble.Room.UnlockForGreenCrystal", this, cause, free);
    if (!free) {
        HeroData* hero = Game::curHeroData();
        if (!hero || !hero->ChangeGreenCrystal(static_cast<ActionType>(cause), -1)) return false;
    }
    locked = false;
    return true;
}

// An entry whose holder is gone tests false and does not count, so a component that vanished
// without switching itself off cannot keep the room busy.
bool Room::Busy() const {
    TAMBLE_PATCH(bool, "Tamble.Room.Busy", this);
    for (const auto& holder : busyHolders)
        if (holder) return true;
    return false;
}

void Room::SetBusy(const engine::MonoBehaviour* holder, bool on) {
    TAMBLE_PATCH(void, "Tamble.Room.SetBusy", this, holder, on);
    // The holder's old entry is removed even when switching on. It is thus listed once at most,
    // and a single call with false clears it however often it was set. Dead entries are swept out
    // in the same pass.
    std::erase_if(busyHolders, [holder](const auto& h) { return !h || h.get() == holder; });
    // The cast only serves to store the reference; the code here merely compares it.
    if (on && holder) busyHolders.emplace_back(const_cast<engine::MonoBehaviour*>(holder));
}

// Answers false when there is no game or no current room.
bool Room::CurRoomBusy() {
    TAMBLE_PATCH(bool, "Tamble.Room.CurRoomBusy");
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    return room && room->Busy();
}

// The room's flag and the gates change together; calling Gate::ShowGates directly would leave
// m_IsGateShowed out of step.
void Room::ShowGates() {
    TAMBLE_PATCH(void, "Tamble.Room.ShowGates", this);
    m_IsGateShowed = true;
    Gate::ShowGates();
}

void Room::HideGates() {
    TAMBLE_PATCH(void, "Tamble.Room.HideGates", this);
    m_IsGateShowed = false;
    Gate::HideGates();
}

void Room::TryAutoUnlockGates() {
    TAMBLE_PATCH(void, "Tamble.Room.TryAutoUnlockGates", this);
    Gate::TryAutoUnlockGates();
}

// Common load steps of a visit. entered is still false throughout a first visit, and both
// RegisterBreakables and the level markers depend on that.
engine::Routine Room::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.Room.OnLevelLoadRes", this);
    // Every room opens on load; kinds that keep the hero in hide the gates again in their own steps.
    locked = false;
    TryAutoUnlockGates();
    ShowGates();
    lastMonsterPos = glm::vec3(0.0f);
    rollingLoads = 0;  // a roll cut short by leaving
    rolledAny = false;
    // Copy: rebuilding a pickup may move its record in the list.
    const std::vector<std::shared_ptr<ItemData>> items = itemDataList;
    for (const auto& item : items)
        if (item) item->CreatSceneItem();
    RegisterBreakables();
    // Comes after the rebuilding loop, so pickups that the markers drop on the first visit are not
    // built a second time.
    if (!entered) LoadLevelConfig();
    co_await engine::NextFrame{};
}

// Ends the load. entered turns true only after the steps that ask for a first visit, and before
// the save, so it is already set when the save runs.
void Room::OnLoadEnd() {
    TAMBLE_PATCH(void, "Tamble.Room.OnLoadEnd", this);
    enterTime = engine::Time::time();
    entered = true;
    Game::Save("Room.OnLoadEnd", true);
}

// enterTime doubles as the sign of a finished load. It is zeroed at the end, so a second exit adds
// nothing. The fraction is cut off: a stay of 12.9 adds 12.
void Room::OnExit() {
    TAMBLE_PATCH(void, "Tamble.Room.OnExit", this);
    if (enterTime == 0.0f) return;  // left before its load finished
    const auto& game = Game::current();
    if (game && game->playDataStatistics)
        game->playDataStatistics->gameTime += static_cast<int64_t>(engine::Time::time() - enterTime);
    enterTime = 0.0f;
}

}  // namespace Tamble

namespace Tamble {

engine::Routine Room::LoadMonsters() {
    TAMBLE_PATCH_CO("Tamble.Room.LoadMonsters", this);
    // Copy: a destroyed monster takes itself out of the list.
    const std::vector<MonsterData*> left = enemyDataList;
    for (MonsterData* md : left)
        if (framework::AvatarBase* av = md ? md->LiveAvatar() : nullptr) engine::Destroy(av->gameObject());
    // Records without a live avatar have no destroyed monster to take them out, and an entry left
    // behind would keep CheckMonstersAllDead from passing the room.
    enemyDataList.clear();
    // Bombs of an earlier visit went with its scene; their entries must not outlive it.
    bombAvatarList.clear();
    co_return;
}

// Weight falls with the square of the distance to the center: a point at distance 2 weighs 250000,
// one at distance 10 weighs 10000. Within 0.1 of the center a fixed 100000000 applies, the value
// the formula reaches at that distance, which also avoids dividing by zero.
int Room::GetSpawnPosWeight(glm::vec3 pos, glm::vec3 center) {
    TAMBLE_PATCH(int, "Tamble.Room.GetSpawnPosWeight", pos, center);
    const glm::vec3 d = pos - center;
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (d2 < 0.01f) return 100000000;
    return static_cast<int>(1000000.0f / d2);
}

// Picks a point by weight, favouring those near the center, and removes it so the next draw cannot
// give it again. The list must not be empty, since an element is read without a check.
glm::vec3 Room::DrawSpawnPos(std::vector<glm::vec3>& points, glm::vec3 center) {
    TAMBLE_PATCH(glm::vec3, "Tamble.Room.DrawSpawnPos", points, center);
    // One pass with a running total; the last point that wins its draw is taken.
    size_t chosen = 0;
    int total = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const int w = GetSpawnPosWeight(points[i], center);
        // Each point replaces the earlier choice with a chance of its weight over the total so
        // far. With weights 100 and 300 the second takes over when a draw from 0 to 400 lands on
        // 100 or above, about three times in four.
        if (engine::Random::Range(0, total + w) >= total) chosen = i;
        total += w;
    }
    const glm::vec3 p = points[chosen];
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(chosen));
    return p;
}

// Loads count monsters of one ID as a new group and ends when each load has reported back. With
// pos they land around it, otherwise on the level's spawn points.
engine::Routine Room::LoadMonster(uint32_t id, int32_t count, std::optional<glm::vec3> pos) {
    TAMBLE_PATCH_CO("Tamble.Room.LoadMonster", this, id, count, pos);
    const int group = monsterGroupIndex++;
    // Shared with the load callbacks, which count it down. A negative count is raised to 0, so the
    // wait below ends at once.
    auto pending = std::make_shared<int>(std::max(count, 0));
    for (int32_t i = 0; i < count; ++i) {
        // Placed before the record is bound, so the room's init handlers (reinforcements walking in
        // through a gate) see and may move the monster where it stands.
        framework::Level* level = framework::Level::Instance.get();
        glm::vec3 at = level ? level->centerPos() : glm::vec3(0.0f);
        if (pos) {
            // A point inside the unit circle, times 2, in the floor plane.
            glm::vec2 off;
            do {
                // Corners of the square are drawn again: (0.9, 0.9) has a square sum of 1.62 and
                // is rejected. After doubling, the monster stands at most 2 units from pos.
                off = {engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f)};
            } while (off.x * off.x + off.y * off.y > 1.0f);
            at = *pos + glm::vec3(off.x * 2.0f, 0.0f, off.y * 2.0f);
        } else if (level) {
            // Refilled with a copy of the level's points when used up. As each draw removes one,
            // no point is reused before all of them have been taken.
            if (spawnPosList.empty()) spawnPosList = level->spawnPosList;
            if (!spawnPosList.empty())
                at = DrawSpawnPos(spawnPosList, level->centerPos());
            else
                engine::Log::Error((sTbl() ? sTbl()->file_name() : level->gameObject()->name) +
                                   " spawnPosList.Count == 0");
        }
        Tamble::LoadMonster(id, at, this, [this, group, pending](Monster* m) {
            // Counted down before any check, so that a load that brought no monster, or one that
            // is refused, also lets the wait end.
            --*pending;
            if (!m) return;
            // A late load for a cleared boss room places nothing.
            if (RefusesNewMonsters()) {
                engine::Destroy(m->gameObject());
                return;
            }
            m->SetGroupIndex(group);
            // Set only for a monster that stays. OnRollEnded reads it to tell a fight that is
            // already over from a roll that brought nothing.
            if (rollingLoads > 0) rolledAny = true;
        });
    }
    std::function<bool()> placed = [pending] { return *pending <= 0; };
    engine::WaitUntil allPlaced{placed};
    co_await allPlaced;
}

// Handles a death in order: remember the place, drop the loot, take the record off the list, then
// check whether the room is passed. Avatars without MonsterData are logged and otherwise ignored.
void Room::OnMonsterDead(framework::AvatarBase* avatar) {
    TAMBLE_PATCH(void, "Tamble.Room.OnMonsterDead", this, avatar);
    if (!avatar) {
        engine::Log::Error("OnMonsterDead avatar == null");
        return;
    }
    auto* md = dynamic_cast<MonsterData*>(avatar->avatarData());
    if (!md) {
        engine::Log::Error("MonsterData is null " + avatar->gameObject()->name);
        return;
    }
    lastMonsterPos = avatar->transform()->position();
    const auto& game = Game::current();
    const int32_t ci = game ? game->curChapterIndex : 0;
    if (md->IsBoss()) {
        // With chapter index 6 the boss's loot falls at the level's center rather than where the
        // boss died.
        if (ci == 6 && framework::Level::Instance) lastMonsterPos = framework::Level::Instance->centerPos();
        // Single precision on purpose: chapter index 6 gives 15 pieces (14.000001), as runs replay.
        const float pieces = (static_cast<float>(ci) * 0.3f + 1.0f) * 5.0f;
        // A fraction rounds up to one more piece: chapter index 1 gives 6.5 and so 7 drops.
        for (int32_t k = 0; static_cast<float>(k) < pieces; ++k)
            DropItem(Table::ITEM_TYPE_GOLD, lastMonsterPos, false, std::nullopt, false);
        const SceneType kind = sceneType();
        if (kind == SCENE_TYPE_BOSS || kind == SCENE_TYPE_HOT_WAX) {
            if (framework::RoomRandom* rr = framework::RoomRandom::current) {
                const int32_t r = rr->Next(100);  // 0..100 inclusive
                // Out of 101 equally likely values each of the first three items gets 30, and the
                // last gets the 11 from 90 to 100.
                const uint32_t id = r < 30   ? ItemPoolManager::ADD_CRIT_ID
                                    : r < 60 ? ItemPoolManager::ADD_LUCKY_ID
                                    : r < 90 ? ItemPoolManager::ADD_ATTACK_ID
                                             : ItemPoolManager::BREACKFAST_ID;
                DropItem(id, lastMonsterPos, false, std::nullopt, false);
            }
        }
        if (IsBossDeadKillOtherMonster()) {
            // Each of these deaths runs this handler before the boss leaves the list, so the room
            // passes once, on the boss.
            const std::vector<MonsterData*> others = enemyDataList;
            for (MonsterData* other : others)
                if (other && other != md && !other->IsBoss() && other->hp) other->hp->SetCurrent(0);
        }
    } else {
        const int32_t a = engine::Random::Range(0, 100);
        // Gold chance in percent by chapter index: 20 for 1, 30 for 2, 50 for anything else. Index
        // 0 also lands on 50, but DropInto then refuses the gold.
        const int32_t chance = ci == 1 ? 20 : ci == 2 ? 30 : 50;
        if (a < chance)
            DropItem(engine::Random::Range(1, 3), Table::ITEM_TYPE_GOLD, lastMonsterPos, false, std::nullopt,
                     false);
    }
    // Has to precede the check, which passes the room only on an empty list.
    std::erase(enemyDataList, md);
    CheckMonstersAllDead();
}

void Room::CheckMonstersAllDead() {
    TAMBLE_PATCH(void, "Tamble.Room.CheckMonstersAllDead", this);
    // A roll still loading decides at its end.
    if (!enemyDataList.empty() || rollingLoads > 0) return;
    // Cleared so that OnRollEnded does not take this finished fight for the result of a later
    // roll.
    rolledAny = false;
    OnLevelPassed();
}

// Keeps the blink on an avatar during a skill of damage level 2: added on entering the Skill
// state, removed on leaving Skill or SkillReset.
void Room::OnChangeState(framework::PlayerStateManager* psm, framework::PlayerState state) {
    TAMBLE_PATCH(void, "Tamble.Room.OnChangeState", this, psm, state);
    using framework::PlayerState;
    engine::GameObject* go = psm ? psm->gameObject() : nullptr;
    if (!go) return;
    // The blink lives in the UI; it is reached by its registered name. Its type is learnt once: a
    // registered name keeps its type for the whole process.
    static constexpr const char* kBlink = "OutLineBlink";
    auto& registry = engine::ComponentRegistry::Instance();
    static std::optional<std::type_index> blinkType;
    if (!blinkType)
        if (const auto probe = registry.Create(kBlink)) blinkType.emplace(typeid(*probe));
    if (!blinkType) return;
    const auto removeBlink = [&] {
        for (const auto& c : go->components())
            if (c && !c->IsDestroying() && std::type_index(typeid(*c)) == *blinkType)
                engine::Destroy(c.get());
    };
    const PlayerState left = psm->LastStateType();
    if (left == PlayerState::Skill || left == PlayerState::SkillReset) removeBlink();
    const framework::SkillInfo* skill = psm->skillCur();
    if (state == PlayerState::Skill && skill && skill->DamageLev() == 2) {
        // Also needed when the state left was not a skill, so that two blinks never sit on the
        // object at once.
        removeBlink();
        if (auto blink = registry.Create(kBlink)) go->AddComponentInstance(std::move(blink));
    }
}

void Room::SetAIRunning(bool v) {
    TAMBLE_PATCH(void, "Tamble.Room.SetAIRunning", this, v);
    aiRunning = v;
    // The loop runs over a copy, so it stays valid if enemyDataList changes during the calls.
    const std::vector<MonsterData*> live = enemyDataList;
    for (MonsterData* md : live)
        if (framework::AvatarBase* av = md ? md->LiveAvatar() : nullptr) av->SetAIRunning(v);
    // The pet also reads aiRunning when it comes back (a revive), so it never stays stopped in a room
    // whose AI runs.
    Pet::SetAI(v);
}

// Does nothing for a record without a live avatar, an avatar that is not a Monster, or a monster
// without a tree.
void Room::PreEnableBehaviorTree(MonsterData* md) {
    TAMBLE_PATCH(void, "Tamble.Room.PreEnableBehaviorTree", this, md);
    auto* monster = md ? dynamic_cast<Monster*>(md->LiveAvatar()) : nullptr;
    if (monster && monster->behaviorTree) monster->behaviorTree->EnableBehavior();
}

// Adds up the counts of the scene row's monster list, or gives 0 without a row. RollMonsters uses
// the sum as the number to fill up to.
int32_t Room::MonsterCount() const {
    TAMBLE_PATCH(int32_t, "Tamble.Room.MonsterCount", this);
    int32_t n = 0;
    if (const Table::SCENE* row = sTbl())
        for (const Table::MonsterInfo& info : row->monster_list()) n += static_cast<int32_t>(info.count());
    return n;
}

// Fills the room up to its table's count with random monsters of the chapter: with 8 in the table
// and 5 present, 3 are drawn. True means at least one load was started and the gates are hidden.
bool Room::RollMonsters() {
    TAMBLE_PATCH(bool, "Tamble.Room.RollMonsters", this);
    const int32_t missing = MonsterCount() - EnemyDataCount();
    if (missing <= 0) return false;
    // Drawn first: a draw that finds no monster is skipped, and with none the gates stay as they are.
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < missing; ++i)
        if (const Table::MonsterInfo* info =
                SceneTableManager::Instance().GetRandomMonster(ChapterNumber(), difficulty))
            ids.push_back(info->id());
    if (ids.empty()) return false;
    HideGates();
    // Raised for all loads before the first one starts, so a load that ends at once cannot bring
    // the counter to 0 while others are still to come.
    rollingLoads += static_cast<int32_t>(ids.size());
    for (uint32_t id : ids) {
        // One task per monster, so each gets a group index of its own and reports its end
        // separately.
        auto task = std::make_shared<framework::CorTask>(LoadMonster(id, 1), true, [this](bool) {
            const auto& game = Game::current();
            if (!game || game->curRoom() != this) return;  // the room was left meanwhile
            --rollingLoads;
            OnRollEnded();
        });
        (void)task;  // runs on to its end unheld
    }
    return true;
}

// Acts after the last load, and only if no monster is left standing; with survivors, the later
// deaths decide through CheckMonstersAllDead.
void Room::OnRollEnded() {
    TAMBLE_PATCH(void, "Tamble.Room.OnRollEnded", this);
    if (rollingLoads > 0 || !enemyDataList.empty()) return;
    if (rolledAny) {
        rolledAny = false;
        OnLevelPassed();  // what was rolled died before the last load ended
    } else {
        ShowGates();  // nothing came: the room stays passed, only its gates come back
    }
}

// The zero vector means no death yet on this visit, as OnLevelLoadRes resets it; the level's
// center then stands in. Without a level the zero vector itself is returned.
glm::vec3 Room::LastMonsterPos() const {
    TAMBLE_PATCH(glm::vec3, "Tamble.Room.LastMonsterPos", this);
    if (lastMonsterPos == glm::vec3(0.0f) && framework::Level::Instance)
        return framework::Level::Instance->centerPos();
    return lastMonsterPos;
}

}  // namespace Tamble
