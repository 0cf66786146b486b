/*
 * Answers both pickup calls with success after reporting them to NullCalled, so item records are
 * kept although no pickup object exists.
 */
#include "dungeon/RoomPickups.h"

#include "engine/script/PatchSlot.h"
#include "items/ItemData.h"
#include "table.pb.h"

namespace Tamble {

bool NullRoomPickups::Place(ItemData& record, std::optional<glm::vec3> startPos,
                            const std::string& component) {
    TAMBLE_PATCH(bool, "Tamble.NullRoomPickups.Place", this, record, startPos, component);
    framework::NullCalled("IRoomPickups::Place");
    return true;
}

bool NullRoomPickups::Drop(const Table::ITEM& row, const std::string& component, glm::vec3 startPos,
                           bool forceStartPos, const MakeRecord& makeRecord) {
    TAMBLE_PATCH(bool, "Tamble.NullRoomPickups.Drop", this, row, component, startPos, forceStartPos,
                 makeRecord);
    framework::NullCalled("IRoomPickups::Drop");
    // The returned pointer is dropped here, so the new record lives on only if makeRecord stores
    // it elsewhere itself.
    makeRecord(startPos);
    return true;
}

}  // namespace Tamble
