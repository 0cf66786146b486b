#pragma once

#include <array>
#include <glm/vec3.hpp>

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of the chapter's hidden room.
class RoomHide : public Room {
public:
    static constexpr int32_t kSaveSubtype = 106;
    // Offsets from the level centre of the listed items; only the first 14 are used.
    static constexpr std::array<glm::vec3, 15> itemPost{{
        {0, 0, 0},   {0, 0, 2.5f},  {0, 0, -2.5f},  {1, 0, 0},  {1, 0, 2.5f},
        {1, 0, -2.5f}, {-1, 0, 0},  {-1, 0, 2.5f},  {-1, 0, -2.5f}, {2, 0, 0},
        {2, 0, 2.5f},  {2, 0, -2.5f}, {-2, 0, 0},   {-2, 0, 2.5f}, {-2, 0, -2.5f},
    }};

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
    // The design row's items around the centre (first visit only).
    void LoadLevelConfig() override;
    // Passes on its first load.
    engine::Routine OnLevelLoadRes() override;
};

}  // namespace Tamble
