#pragma once

#include "dungeon/Room.h"

namespace Tamble {

// The record of an empty cell of the grid.
class RoomNull : public Room {
public:
    static constexpr int32_t kSaveSubtype = 100;

    RoomNull() = default;
    RoomNull(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) : Room(pos, roomID, chapter, SCENE_TYPE_INVALID) {
        locked = true;
    }

    SceneType sceneType() const override { return SCENE_TYPE_INVALID; }
    int32_t saveSubtype() const override { return kSaveSubtype; }
};

}  // namespace Tamble
