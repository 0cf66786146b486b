#pragma once

#include "dungeon/Room.h"

namespace Tamble {

// The record of a sacrifice room.
class RoomHotWax : public Room {
public:
    static constexpr int32_t kSaveSubtype = 107;

    RoomHotWax() = default;
    RoomHotWax(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_HOT_WAX) {
        locked = false;
    }

    SceneType sceneType() const override { return SCENE_TYPE_HOT_WAX; }
    int32_t saveSubtype() const override { return kSaveSubtype; }
};

}  // namespace Tamble
