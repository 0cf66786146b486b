#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of a boss challenge room.
class RoomBossChallenge : public Room {
public:
    static constexpr int32_t kSaveSubtype = 109;

    RoomBossChallenge() = default;
    RoomBossChallenge(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_BOSS_CHALLENGE) {
        TAMBLE_PATCH_CTOR("Tamble.RoomBossChallenge.RoomBossChallenge", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomBossChallenge.sceneType", this);
        return SCENE_TYPE_BOSS_CHALLENGE;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomBossChallenge.saveSubtype", this);
        return kSaveSubtype;
    }
};

}  // namespace Tamble
