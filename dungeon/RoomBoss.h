#pragma once

#include "dungeon/Room.h"

namespace Tamble {

// The record of the chapter's boss room.
class RoomBoss : public Room {
public:
    static constexpr int32_t kSaveSubtype = 102;

    RoomBoss() = default;
    RoomBoss(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) : Room(pos, roomID, chapter, SCENE_TYPE_BOSS) {
        locked = false;
    }

    SceneType sceneType() const override { return SCENE_TYPE_BOSS; }
    int32_t saveSubtype() const override { return kSaveSubtype; }
};

}  // namespace Tamble
