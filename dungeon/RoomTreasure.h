#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of a treasure room.
class RoomTreasure : public Room {
public:
    static constexpr int32_t kSaveSubtype = 103;

    RoomTreasure() = default;
    RoomTreasure(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter);

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomTreasure.sceneType", this);
        return SCENE_TYPE_TREASURE;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomTreasure.saveSubtype", this);
        return kSaveSubtype;
    }
    // Unless free, one green crystal; none left refuses (the record shows its tip).
    bool TryToUnlock(bool free) override;
    // Passed on its first load: one active-item charge and the treasure item.
    engine::Routine OnLevelLoadRes() override;
    // With the hidden-room seed, taking the item blows up the walls before the hidden rooms.
    void PickUpItem() override;
    static constexpr int32_t kHiddenRoomSeed = 520131;
};

}  // namespace Tamble
