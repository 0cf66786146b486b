#pragma once

#include <functional>

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace engine {
class GameObject;
}

namespace Tamble {

// The record of the chapter's start room.
class RoomStart : public Room {
public:
    static constexpr int32_t kSaveSubtype = 105;

    RoomStart() = default;
    RoomStart(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_START) {
        TAMBLE_PATCH_CTOR("Tamble.RoomStart.RoomStart", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomStart.sceneType", this);
        return SCENE_TYPE_START;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomStart.saveSubtype", this);
        return kSaveSubtype;
    }
    // Cleared as soon as it loads (it holds no monsters, so its gates stay open); chapter 1's start
    // room pays the talents' starting rewards once.
    engine::Routine OnLevelLoadRes() override;
    // Offers the pet at a marker: a still figure the hero may take.
    void LoadPet(engine::GameObject* spawPos);
};

}  // namespace Tamble
