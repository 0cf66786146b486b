#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of a challenge room.
class RoomChallenge : public Room {
public:
    static constexpr int32_t kSaveSubtype = 108;

    RoomChallenge() = default;
    RoomChallenge(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_CHALLENGE) {
        TAMBLE_PATCH_CTOR("Tamble.RoomChallenge.RoomChallenge", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomChallenge.sceneType", this);
        return SCENE_TYPE_CHALLENGE;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomChallenge.saveSubtype", this);
        return kSaveSubtype;
    }
};

}  // namespace Tamble
