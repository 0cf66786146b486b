#pragma once

#include <cstdint>

#include "engine/script/PatchSlot.h"

namespace Table {
class ATTR_NODE_LEV;
}

namespace Tamble {

// One owned hero (or pet) and its level; a newly owned hero has level 0.
class CharLevelData {
public:
    CharLevelData() = default;
    explicit CharLevelData(uint32_t heroId) : id(heroId) {
        TAMBLE_PATCH_CTOR("Tamble.CharLevelData.CharLevelData", this, heroId);
    }

    uint32_t id = 0;
    int32_t level = 0;
};

// One unlocked talent node. `id` holds a Table::AttrNodeType value.
class AttrNodeData {
public:
    AttrNodeData() = default;
    AttrNodeData(int32_t nodeType, int32_t level) : id(nodeType), lev(level) {
        TAMBLE_PATCH_CTOR("Tamble.AttrNodeData.AttrNodeData", this, nodeType, level);
    }

    // Finds the level row, stepping the level down while no row exists. The
    // row lookup comes with the talent tables; until then the row stays absent.
    void RefreshLevTable();
    // The `effect` of the level row; 0 without one.
    int32_t LevelEffect() const;

    int32_t id = 0;
    int32_t lev = 0;
    const Table::ATTR_NODE_LEV* levTbl = nullptr;  // not saved
};

}  // namespace Tamble
