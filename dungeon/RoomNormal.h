#pragma once

#include "dungeon/Room.h"

namespace Tamble {

// The record of a room of monsters.
class RoomNormal : public Room {
public:
    static constexpr int32_t kSaveSubtype = 101;

    RoomNormal() = default;
    RoomNormal(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_NORMAL) {
        locked = false;
    }

    SceneType sceneType() const override { return SCENE_TYPE_NORMAL; }
    int32_t saveSubtype() const override { return kSaveSubtype; }
};

}  // namespace Tamble
