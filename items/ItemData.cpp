/*
 * Gives an item record its working parts: a random stream on creation, its table row on demand,
 * and effects found by name. The handler maps are filled once; pick-up, use, drop and dispose look
 * up the row's effect name, with a suffix in some cases, and run the handler if there is one.
 * Pick-up, use and drop first call Refresh, so that the handler sees the current hero and room
 * instead of cached ones. A missing row or handler is an ordinary case and ends the step quietly.
 */
#include "items/ItemData.h"

#include <exception>

#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"
#include "engine/core/GameObject.h"
#include "dungeon/random/RoomStreams.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "items/ItemEffectUtil.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "engine/core/Reach.h"

namespace Tamble {

// The table is built on the first call, so it does not depend on the order of static
// initialisation. The Register functions must fill the table they are given and not call
// handlers(), which would enter the unfinished initialisation again.
ItemData::Handlers& ItemData::handlers() {
    TAMBLE_PATCH(ItemData::Handlers&, "Tamble.ItemData.handlers");
    static Handlers table = [] {
        Handlers t;
        RegisterActiveItemEffects(t);
        RegisterCardEffects(t);
        RegisterPassiveHeartEffects(t);
        RegisterPassiveStatEffects(t);
        RegisterPassiveDropEffects(t);
        RegisterTrinketEffects(t);
        RegisterWeaponAffixEffects(t);
        return t;
    }();
    return table;
}

ItemData::ItemData(uint32_t tableId, glm::vec3 position) : pos(position), _tableID(tableId) {
    TAMBLE_PATCH_CTOR("Tamble.ItemData.ItemData", this, tableId, position);
    framework::RoomRandom* room = framework::RoomRandom::current;
    // Without a room stream the record gets neither a new id nor a stream here; ItemRandom makes a
    // stream when one is first asked for.
    if (room == nullptr) return;
    // Unique id first, then the stream (one draw of the room's item list); the order in which a
    // room makes its items decides every item stream, so saved runs depend on it.
    UniquteId = room->ItemUniqueId();
    const Table::ITEM* row = iTbl();
    // Machines get stream types of their own. A record whose row is missing counts as type 0 and
    // still gets the ordinary stream.
    switch (row ? row->item_type() : 0) {
        case Table::ITEM_TYPE_MACHINE_COIN:
            _itemRandom = room->AddChild_Item<framework::CoinMachinEntityRandom>(UniquteId);
            break;
        case Table::ITEM_TYPE_MACHINE_HEART:
            _itemRandom = room->AddChild_Item<framework::HeartMachineEntityRandom>(UniquteId);
            break;
        case Table::ITEM_TYPE_MACHINE_GREEN_CRYSTAL:
            _itemRandom = room->AddChild_Item<framework::GreenCrystalMachineEntityRandom>(UniquteId);
            break;
        case Table::ITEM_TYPE_MACHINE_BOMB:
            _itemRandom = room->AddChild_Item<BombMachineEntityRandom>(UniquteId);
            break;
        default:
            _itemRandom = room->AddChild_Item<framework::ItemEntityRandom>(UniquteId);
            break;
    }
}

// Looked up on each call and not cached. The result can be null for an unknown id, so callers test
// it.
const Table::ITEM* ItemData::iTbl() const {
    TAMBLE_PATCH(const Table::ITEM*, "Tamble.ItemData.iTbl", this);
    return ItemTableManager::Instance().TryGetValue(_tableID, false);
}

// Gives the id from the row, not the stored one: an id without a row reads as 0.
uint32_t ItemData::tableID() const {
    TAMBLE_PATCH(uint32_t, "Tamble.ItemData.tableID", this);
    const Table::ITEM* row = iTbl();
    return row ? row->id() : 0;
}

std::string ItemData::EffectFunc() const {
    TAMBLE_PATCH(std::string, "Tamble.ItemData.EffectFunc", this);
    const Table::ITEM* row = iTbl();
    return row ? row->effect_func() : std::string();
}

// Fetched once and then kept, even if the current hero changes, until Refresh replaces it. curRoom
// works the same way.
HeroData* ItemData::heroData() {
    TAMBLE_PATCH(HeroData*, "Tamble.ItemData.heroData", this);
    if (_heroData == nullptr) _heroData = Game::curHeroData();
    return _heroData;
}

Room* ItemData::curRoom() {
    TAMBLE_PATCH(Room*, "Tamble.ItemData.curRoom", this);
    if (_curRoom == nullptr && Game::current()) _curRoom = Game::current()->curRoom();
    return _curRoom;
}

// Overwrites both caches, with null too when there is no current hero or room.
void ItemData::Refresh() {
    TAMBLE_PATCH(void, "Tamble.ItemData.Refresh", this);
    _heroData = Game::curHeroData();
    _curRoom = Game::current() ? Game::current()->curRoom() : nullptr;
}

framework::ItemEntityRandom* ItemData::ItemRandom() {
    TAMBLE_PATCH(framework::ItemEntityRandom*, "Tamble.ItemData.ItemRandom", this);
    // The first stream found or made stays for the record's life, so one made outside a room is
    // kept after a room begins. The record shares ownership, and the returned pointer is good
    // while the record lives.
    if (_itemRandom) return _itemRandom.get();
    framework::RoomRandom* room = framework::RoomRandom::current;
    if (room == nullptr) {
        // Outside any room stream (home, tests): a fresh stream of its own, never registered, so
        // callers always have one to draw on.
        _itemRandom = std::make_shared<framework::ItemEntityRandom>();
        return _itemRandom.get();
    }
    _itemRandom = room->GetItemRandom(UniquteId);
    // Not found (an item made before its room had a stream): a stream of its own, not registered.
    if (!_itemRandom) _itemRandom = std::make_shared<framework::ItemEntityRandom>(100, room);
    return _itemRandom.get();
}

void ItemData::OnPickUp(bool pickUp) {
    TAMBLE_PATCH(void, "Tamble.ItemData.OnPickUp", this, pickUp);
    const Table::ITEM* row = iTbl();
    if (row == nullptr) return;
    const int32_t type = row->item_type();
    const bool suffixed =
        type == Table::ITEM_TYPE_WEAPON || type == Table::ITEM_TYPE_ACTIVE || type == Table::ITEM_TYPE_CARD;
    // Weapons, active items and cards look up their name with the suffix, other types the bare
    // name: "Foo" becomes "Foo_PICKUP" for a card and stays "Foo" for a passive.
    const std::string name = suffixed ? row->effect_func() + "_PICKUP" : row->effect_func();
    auto& table = handlers().pickUp;
    auto it = table.find(name);
    // Leaving here also skips the passive count below, so only passives with a handler are
    // counted.
    if (it == table.end()) return;
    Refresh();
    if (engine::Reach::enabled()) engine::Reach::Note("itemEffect", name);
    try {
        it->second(*this, pickUp);
    } catch (const std::exception&) {
        // An effect that fails still counts as picked up.
    }
    // The handler runs for either value of `pickUp`, but the count rises only when it is true.
    if (pickUp && type == Table::ITEM_TYPE_PASSIVE) {
        const auto& game = Game::current();
        if (game && game->achievementData) game->achievementData->CurGameGetPassiveNumber += 1;
        HeroServices::Achievement(HeroServices::GET_PASSIVE_NUMBER, 1);
    }
}

void ItemData::OnDrop() {
    TAMBLE_PATCH(void, "Tamble.ItemData.OnDrop", this);
    auto& table = handlers().plain;
    auto it = table.find(EffectFunc() + "_ONDROP");
    if (it == table.end()) return;
    Refresh();
    it->second(*this);  // a failing drop handler reaches the caller
}

// False covers three cases: no handler, a handler that declines, and one that throws. Callers then
// spend no charge and count nothing.
bool ItemData::RunUse(const std::string& name) {
    TAMBLE_PATCH(bool, "Tamble.ItemData.RunUse", this, name);
    auto& table = handlers().use;
    auto it = table.find(name);
    if (it == table.end()) return false;
    if (engine::Reach::enabled()) engine::Reach::Note("itemEffect", name);
    try {
        return it->second(*this);
    } catch (const std::exception&) {
        return false;
    }
}

// Runs the effect without looking at the charge; OnActive is the way in that tests and spends it.
bool ItemData::OnUse() {
    TAMBLE_PATCH(bool, "Tamble.ItemData.OnUse", this);
    Refresh();
    if (!RunUse(EffectFunc())) return false;
    const Table::ITEM* row = iTbl();
    if (row && row->item_type() == Table::ITEM_TYPE_CARD) HeroServices::Achievement(HeroServices::USE_CARD_SKILL, 1);
    return true;
}

bool ItemData::OnActive() {
    TAMBLE_PATCH(bool, "Tamble.ItemData.OnActive", this);
    HeroData* hero = Game::curHeroData();
    const int32_t emptyUses = hero ? hero->emptyChargeUseActiveItemCount : 0;
    // A charge of 2 out of 4 is refused unless the hero has an empty-charge use left. An item
    // without an energy record is not held back.
    if (energy && energy->Current() < energy->Max() && emptyUses <= 0) return false;
    Refresh();
    if (!RunUse(EffectFunc())) return false;
    // The counter is read again because the effect that just ran may have changed it. With one use
    // left and charge 2 of 4, the counter drops to 0 and the charge stays 2; with none left, a
    // full charge goes to 0.
    if (hero && hero->emptyChargeUseActiveItemCount > 0) {
        // An empty-charge use is spent even when the charge was full, and the charge stays.
        hero->emptyChargeUseActiveItemCount -= 1;
    } else if (energy) {
        energy->SetCurrent(0);
    }
    const Table::ITEM* row = iTbl();
    const auto& game = Game::current();
    if (row && row->item_type() == Table::ITEM_TYPE_ACTIVE && game && game->achievementData)
        game->achievementData->CurGameUseActiveItemNumber += 1;
    return true;
}

void ItemData::CreatSceneItem() {
    TAMBLE_PATCH(void, "Tamble.ItemData.CreatSceneItem", this);
    const std::shared_ptr<ItemData> self = weak_from_this().lock();
    if (!self) return;  // a record nobody holds has no room to lie in
    // Goods on sale name their component so that they come back as goods and not as free pickups.
    Room::ReDropItem(self, std::nullopt, sellingGoods ? Room::kGoodsComponent : std::string());
}

void ItemData::Dispose() {
    TAMBLE_PATCH(void, "Tamble.ItemData.Dispose", this);
    // Effects subscribe to these with the record as owner; whatever else they bound is their
    // dispose handler's to undo.
    if (const auto& game = Game::current()) game->onChangeRoom.RemoveOwner(this);
    // Never made here: a record disposed outside a scene has nothing bound to the manager.
    if (engine::GameObject* go = engine::GameObject::Find("GameStateManager")) {
        if (auto* states = go->GetComponent<GameStateManager>()) {
            states->onStateExit.RemoveOwner(this);
            states->onLoadEnd.RemoveOwner(this);
        }
    }
    // No Refresh here: the handler sees the hero and room cached earlier, if any, which are the
    // ones its effect was working with.
    auto& table = handlers().plain;
    auto it = table.find(EffectFunc() + "_DISPOSE");
    if (it == table.end()) return;
    try {
        it->second(*this);
    } catch (const std::exception&) {
    }
}

// The discount is a fraction: a price of 15 at 0.5 gives 7.5, cut to 7, and the random discount
// halves that to 3. Each step rounds down by itself, so their order matters. A missing row costs
// 0.
int32_t ItemData::Price() {
    TAMBLE_PATCH(int32_t, "Tamble.ItemData.Price", this);
    const Table::ITEM* row = iTbl();
    const int32_t price = row ? row->price() : 0;
    HeroData* hero = heroData();
    const float discount = hero ? hero->ShopDiscount() : 0.f;
    // Single precision and truncation, as the prices players saw were computed.
    int32_t value = static_cast<int32_t>(static_cast<float>(price) * (1.f - discount));
    if (randomDiscountFlag == 1) value /= 2;
    return value;
}

// Both ranges include their ends, and 105 to 110 lie outside them. A new consumable type outside
// these ranges has to be added here.
bool ItemData::isConsumable(int32_t t) {
    TAMBLE_PATCH(bool, "Tamble.ItemData.isConsumable", t);
    return (t >= 101 && t <= 104) || (t >= 111 && t <= 114) || t == Table::ITEM_TYPE_CARD;
}

}  // namespace Tamble
