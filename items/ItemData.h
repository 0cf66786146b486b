#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/script/PatchSlot.h"
#include "framework/core/CoroutineManager.h"
#include "framework/stats/FluidStat.h"

namespace Table {
class ITEM;
}
namespace framework {
class ItemEntityRandom;
}

namespace Tamble {

class HeroData;
class Room;

// One item held by the hero, lying in a room or offered for sale, bound to one item-table row by
// its id. Its effect is a set of handlers found by name from the row's effect_func and a suffix.
class ItemData : public std::enable_shared_from_this<ItemData> {
public:
    // Handlers found by name. A pick-up handler gets the pick-up flag; use handlers answer whether
    // they acted; lifecycle handlers (drop, dispose) take nothing.
    using PickUpHandler = std::function<void(ItemData&, bool pickUp)>;
    using UseHandler = std::function<bool(ItemData&)>;
    using PlainHandler = std::function<void(ItemData&)>;
    struct Handlers {
        std::map<std::string, PickUpHandler> pickUp;
        std::map<std::string, UseHandler> use;
        std::map<std::string, PlainHandler> plain;
    };
    // The handler table the effect families fill in (process-wide, for the life of the process).
    static Handlers& handlers();

    // Empty record for loading.
    ItemData() = default;
    // The record of a new item: its row and position, then its stream from the current room stream.
    ItemData(uint32_t tableId, glm::vec3 position);
    ItemData(const ItemData&) = delete;
    ItemData& operator=(const ItemData&) = delete;
    virtual ~ItemData() = default;

    // The id of the item's row; 0 when no row has the stored id, so a save writes no item that the
    // tables cannot resolve.
    uint32_t tableID() const;
    void set_tableID(uint32_t id) {
        TAMBLE_PATCH(void, "Tamble.ItemData.set_tableID", this, id);
        _tableID = id;
    }
    // The design row of the id, looked up when first asked for; none while no row has the id.
    const Table::ITEM* iTbl() const;

    float PosX() const {
        TAMBLE_PATCH(float, "Tamble.ItemData.PosX", this);
        return pos.x;
    }
    float PosY() const {
        TAMBLE_PATCH(float, "Tamble.ItemData.PosY", this);
        return pos.y;
    }
    float PosZ() const {
        TAMBLE_PATCH(float, "Tamble.ItemData.PosZ", this);
        return pos.z;
    }
    void set_PosX(float v) {
        TAMBLE_PATCH(void, "Tamble.ItemData.set_PosX", this, v);
        pos.x = v;
    }
    void set_PosY(float v) {
        TAMBLE_PATCH(void, "Tamble.ItemData.set_PosY", this, v);
        pos.y = v;
    }
    void set_PosZ(float v) {
        TAMBLE_PATCH(void, "Tamble.ItemData.set_PosZ", this, v);
        pos.z = v;
    }

    // The hero record and room the effect acts on, taken from the current run when unset.
    HeroData* heroData();
    Room* curRoom();

    void OnPickUp(bool pickUp);
    void OnDrop();
    bool OnUse();
    bool OnActive();
    void Dispose();
    // Rebuilds the pickup of this stored room item when its room loads: goods as goods, anything
    // else with the pickup of its kind, lying where it lay.
    void CreatSceneItem();
    // Shop price after the hero's discount, halved when this goods record is the discounted one.
    int32_t Price();
    static bool isConsumable(int32_t itemType);
    // The item's stream: the registered one, else a new unregistered one off the current room.
    framework::ItemEntityRandom* ItemRandom();

    glm::vec3 pos{0.0f};
    bool sellingGoods = false;
    std::unique_ptr<framework::FluidStat> energy;
    std::unique_ptr<framework::FluidStat> durability;
    int32_t chestKeyType = 0;  // Table::ItemType
    int32_t killNum = 0;
    int32_t useCount = 0;
    bool everPickedUp = false;
    int32_t randomDiscountFlag = 0;
    int32_t tmpIntVal = 0;
    int32_t UniquteId = 0;
    float tmpFloatVal0 = 0.0f;
    float tmpFloatVal1 = 0.0f;
    int32_t tmpIntVal1 = 0;
    float weaponRemainCD = 0.0f;  // not saved
    // The running routine of a passive effect; not saved.
    std::shared_ptr<framework::CorTask> PLACENTA_corTask;
    // Runs the use handler of that name (the effect's own, or one of its helpers such as a flight
    // predicate); false when there is none.
    bool RunUse(const std::string& name);
    // Removes the pickup's scene object; installed by the pickup.
    std::function<void(std::function<void()>)> destoryItemDelegate;

private:
    std::string EffectFunc() const;
    void Refresh();

    uint32_t _tableID = 0;
    HeroData* _heroData = nullptr;
    Room* _curRoom = nullptr;
    std::shared_ptr<framework::ItemEntityRandom> _itemRandom;
};

}  // namespace Tamble
