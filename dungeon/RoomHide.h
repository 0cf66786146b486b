#pragma once

#include "dungeon/Room.h"

namespace Tamble {

// The record of the chapter's hidden room.
class RoomHide : public Room {
public:
    static constexpr int32_t kSaveSubtype = 106;

    RoomHide() = default;
    RoomHide(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) : Room(pos, roomID, chapter, SCENE_TYPE_HIDE) {
        locked = true;
    }

    SceneType sceneType() const override { return SCENE_TYPE_HIDE; }
    int32_t saveSubtype() const override { return kSaveSubtype; }
};

}  // namespace Tamble
