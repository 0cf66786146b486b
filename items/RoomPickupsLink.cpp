/*
 * Builds the scene object for a room item, adds the pickup component chosen by name, settles where
 * it lands and starts it through Init, destroying the object again when that component can't be
 * added.
 */
#include "items/RoomPickupsLink.h"

#include "dungeon/Room.h"
#include "dungeon/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "table.pb.h"

namespace Tamble {

bool RoomPickupsLink::Drop(const Table::ITEM& row, const std::string& component, glm::vec3 startPos,
                           bool forceStartPos, const MakeRecord& makeRecord) {
    TAMBLE_PATCH(bool, "Tamble.RoomPickupsLink.Drop", this, row, component, startPos, forceStartPos,
                 makeRecord);
    engine::GameObject* go = SceneManager::NewSceneObject("Item_" + std::to_string(row.id()));
    ItemBase* pickup = ItemBase::AddKind(go, component);
    if (!pickup) {
        engine::Destroy(go);
        return false;
    }
    // The pickup has to exist before the record, because it finds the landing spot that makeRecord
    // receives; a failed AddKind therefore makes no record.
    const glm::vec3 at = forceStartPos ? startPos : pickup->FindDropPos(startPos);
    const std::shared_ptr<ItemData> record = makeRecord(at);
    pickup->Init(record, startPos, 0.7f);
    return true;
}

bool RoomPickupsLink::Place(ItemData& record, std::optional<glm::vec3> startPos,
                            const std::string& component) {
    TAMBLE_PATCH(bool, "Tamble.RoomPickupsLink.Place", this, record, startPos, component);
    const Table::ITEM* row = record.iTbl();
    // A record whose row went missing stays in the room but shows nothing.
    if (!row) return true;
    const std::string kind = component.empty() ? Room::PickupComponent(row->item_type()) : component;
    // Tested before the object is created, so there is nothing to destroy.
    if (kind.empty()) return false;
    engine::GameObject* go = SceneManager::NewSceneObject("Item_" + std::to_string(row->id()));
    ItemBase* pickup = ItemBase::AddKind(go, kind);
    if (!pickup) {
        engine::Destroy(go);
        return false;
    }
    // Without a start position the record keeps its own, which Init then also gets as the start.
    if (startPos) record.pos = pickup->FindDropPos(*startPos);
    // Needs a record already owned by a shared_ptr; otherwise this throws std::bad_weak_ptr.
    const std::shared_ptr<ItemData> shared = record.shared_from_this();
    pickup->Init(shared, startPos.value_or(record.pos), 0.3f);
    return true;
}

}  // namespace Tamble
