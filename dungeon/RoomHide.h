#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of the chapter's hidden room.
class RoomHide : public Room {
public:
    static constexpr int32_t kSaveSubtype = 106;

    RoomHide() = default;
    RoomHide(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) : Room(pos, roomID, chapter, SCENE_TYPE_HIDE) {
        TAMBLE_PATCH_CTOR("Tamble.RoomHide.RoomHide", this, pos, roomID, chapter);
        locked = true;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomHide.sceneType", this);
        return SCENE_TYPE_HIDE;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomHide.saveSubtype", this);
        return kSaveSubtype;
    }
};

}  // namespace Tamble
