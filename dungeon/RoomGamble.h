#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of a gambling room.
class RoomGamble : public Room {
public:
    static constexpr int32_t kSaveSubtype = 110;

    RoomGamble() = default;
    RoomGamble(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_ROLLING) {
        TAMBLE_PATCH_CTOR("Tamble.RoomGamble.RoomGamble", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomGamble.sceneType", this);
        return SCENE_TYPE_ROLLING;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomGamble.saveSubtype", this);
        return kSaveSubtype;
    }
    // The machine row of the design row (first visit only): slots at 0, +2, -2, +4, -4 from the centre.
    void LoadLevelConfig() override;
    // Passes on its first load.
    engine::Routine OnLevelLoadRes() override;
    // The x offset of slot n (from 1).
    static float SlotOffset(int32_t n);
};

}  // namespace Tamble
