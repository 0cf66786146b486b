#pragma once

#include "dungeon/Room.h"

namespace Tamble {

// The record of a gambling room.
class RoomGamble : public Room {
public:
    static constexpr int32_t kSaveSubtype = 110;

    RoomGamble() = default;
    RoomGamble(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_ROLLING) {
        locked = false;
    }

    SceneType sceneType() const override { return SCENE_TYPE_ROLLING; }
    int32_t saveSubtype() const override { return kSaveSubtype; }
};

}  // namespace Tamble
