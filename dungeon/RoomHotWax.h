#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of a sacrifice room.
class RoomHotWax : public Room {
public:
    static constexpr int32_t kSaveSubtype = 107;

    RoomHotWax() = default;
    RoomHotWax(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_HOT_WAX) {
        TAMBLE_PATCH_CTOR("Tamble.RoomHotWax.RoomHotWax", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomHotWax.sceneType", this);
        return SCENE_TYPE_HOT_WAX;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomHotWax.saveSubtype", this);
        return kSaveSubtype;
    }
};

}  // namespace Tamble
