#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of the chapter's start room.
class RoomStart : public Room {
public:
    static constexpr int32_t kSaveSubtype = 105;

    RoomStart() = default;
    RoomStart(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) : Room(pos, roomID, chapter, SCENE_TYPE_START) {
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
    // Cleared as soon as it loads: it holds no monsters, so its gates stay open.
    engine::Routine OnLevelLoadRes() override {
        TAMBLE_PATCH_CO("Tamble.RoomStart.OnLevelLoadRes", this);
        engine::Routine base = Room::OnLevelLoadRes();
        co_await std::move(base);
        if (!passed) SetPassed();
    }
};

}  // namespace Tamble
