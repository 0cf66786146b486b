#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>

#include "framework/stats/FluidStat.h"

namespace Table {
class ITEM;
}

namespace Tamble {

// One item held by the hero, lying in a room or offered for sale, bound to one
// item-table row by its id. Effect dispatch comes with the item effects.
class ItemData {
public:
    // Empty record for loading.
    ItemData() = default;
    ItemData(uint32_t tableId, glm::vec3 position) : pos(position), _tableID(tableId) {}

    // The row id. It is kept even while no table row resolves it, so an item
    // never loses its identity across a save.
    uint32_t tableID() const { return _tableID; }
    void set_tableID(uint32_t id) { _tableID = id; }
    // The design row of the id, looked up when first asked for; none while no row has the id.
    const Table::ITEM* iTbl() const;

    float PosX() const { return pos.x; }
    float PosY() const { return pos.y; }
    float PosZ() const { return pos.z; }
    void set_PosX(float v) { pos.x = v; }
    void set_PosY(float v) { pos.y = v; }
    void set_PosZ(float v) { pos.z = v; }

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

private:
    uint32_t _tableID = 0;
};

}  // namespace Tamble
