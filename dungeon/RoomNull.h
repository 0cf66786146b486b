/*
 * Adds no loading or clearing to Room: an empty cell differs only in its invalid scene type, its
 * save subtype and its lock.
 */
#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of an empty cell of the grid.
class RoomNull : public Room {
public:
    // Differs from the subtypes of the other room classes here: 101, 103, 104 and 105.
    static constexpr int32_t kSaveSubtype = 100;

    RoomNull() = default;
    RoomNull(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) : Room(pos, roomID, chapter, SCENE_TYPE_INVALID) {
        TAMBLE_PATCH_CTOR("Tamble.RoomNull.RoomNull", this, pos, roomID, chapter);
        // Set by this constructor only; a default-constructed record keeps Room's own value.
        locked = true;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomNull.sceneType", this);
        return SCENE_TYPE_INVALID;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomNull.saveSubtype", this);
        return kSaveSubtype;
    }
};

}  // namespace Tamble
