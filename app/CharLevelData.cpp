/*
 * Finds the table row for a talent node's level and reads its effect.
 */
#include "app/CharLevelData.h"

#include "engine/script/PatchSlot.h"
#include "tables/OtherTableManagers.h"

namespace Tamble {

void AttrNodeData::RefreshLevTable() {
    TAMBLE_PATCH(void, "Tamble.AttrNodeData.RefreshLevTable", this);
    auto& rows = AttrNodeLevTableManager::Instance();
    auto type = static_cast<Table::AttrNodeType>(id);
    levTbl = rows.TryGetValue(AttrNodeLevTableManager::MakeKey(type, lev), false);
    // Lowers the stored level itself: with lev 5 and rows only up to 3, lev ends at 3. Without a
    // row at 0 either, levTbl stays null.
    while (!levTbl && lev > 0) {
        --lev;
        levTbl = rows.TryGetValue(AttrNodeLevTableManager::MakeKey(type, lev), false);
    }
}

int32_t AttrNodeData::LevelEffect() const {
    TAMBLE_PATCH(int32_t, "Tamble.AttrNodeData.LevelEffect", this);
    return levTbl ? levTbl->effect() : 0;
}

}  // namespace Tamble
