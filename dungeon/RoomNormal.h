#pragma once

#include "dungeon/Room.h"

namespace Tamble {

// The record of a room of monsters.
class RoomNormal : public Room {
public:
    static constexpr int32_t kSaveSubtype = 101;

    RoomNormal() = default;
    RoomNormal(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_NORMAL) {
        locked = false;
    }

    SceneType sceneType() const override { return SCENE_TYPE_NORMAL; }
    int32_t saveSubtype() const override { return kSaveSubtype; }
    // Monsters close the doors while they live; a room with none left is cleared at its load end.
    engine::Routine OnLevelLoadRes() override;
    void OnLoadEnd() override;
    void OnLevelPassed() override;
};

}  // namespace Tamble
