#pragma once

#include "dungeon/RoomPickups.h"

namespace Tamble {

// The room's pickups as the item kinds build them.
class RoomPickupsLink : public IRoomPickups {
public:
    bool Place(ItemData& record, std::optional<glm::vec3> startPos, const std::string& component) override;
    bool Drop(const Table::ITEM& row, const std::string& component, glm::vec3 startPos, bool forceStartPos,
              const MakeRecord& makeRecord) override;
};

}  // namespace Tamble
