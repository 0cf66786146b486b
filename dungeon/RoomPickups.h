#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/InterfaceSlot.h"

namespace Table {
class ITEM;
}

namespace Tamble {

class ItemData;

// The scene side of the room's item records: the pickup objects, which the items folder builds.
class IRoomPickups {
public:
    using MakeRecord = std::function<std::shared_ptr<ItemData>(glm::vec3 at)>;
    virtual ~IRoomPickups() = default;
    // The pickup of a record kept in the room (moving the record to the spot found near a start); false
    // when the item's kind has no pickup, and then the record is not kept.
    virtual bool Place(ItemData& record, std::optional<glm::vec3> startPos, const std::string& component) = 0;
    // A new drop: makes the pickup object of `component`, finds its spot from `startPos` (unless forced),
    // asks `makeRecord(spot)` for the record and throws the pickup there. False when nothing could be
    // made (the record is then not made either).
    virtual bool Drop(const Table::ITEM& row, const std::string& component, glm::vec3 startPos,
                      bool forceStartPos, const MakeRecord& makeRecord) = 0;
};

// Without pickups (no room scene): a kept record stays unplaced, a new one is made at its start.
class NullRoomPickups : public IRoomPickups {
public:
    bool Place(ItemData& record, std::optional<glm::vec3> startPos, const std::string& component) override;
    bool Drop(const Table::ITEM& row, const std::string& component, glm::vec3 startPos, bool forceStartPos,
              const MakeRecord& makeRecord) override;
};

using RoomPickups = framework::InterfaceSlot<IRoomPickups, NullRoomPickups>;

}  // namespace Tamble
