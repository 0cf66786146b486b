#pragma once

#include "dungeon/Room.h"

namespace Tamble {

// The record of a challenge room.
class RoomChallenge : public Room {
public:
    static constexpr int32_t kSaveSubtype = 108;

    RoomChallenge() = default;
    RoomChallenge(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_CHALLENGE) {
        locked = false;
    }

    SceneType sceneType() const override { return SCENE_TYPE_CHALLENGE; }
    int32_t saveSubtype() const override { return kSaveSubtype; }
};

}  // namespace Tamble
