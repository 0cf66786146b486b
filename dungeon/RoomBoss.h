#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of the chapter's boss room.
class RoomBoss : public Room {
public:
    static constexpr int32_t kSaveSubtype = 102;

    RoomBoss() = default;
    RoomBoss(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) : Room(pos, roomID, chapter, SCENE_TYPE_BOSS) {
        TAMBLE_PATCH_CTOR("Tamble.RoomBoss.RoomBoss", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomBoss.sceneType", this);
        return SCENE_TYPE_BOSS;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomBoss.saveSubtype", this);
        return kSaveSubtype;
    }
};

}  // namespace Tamble
