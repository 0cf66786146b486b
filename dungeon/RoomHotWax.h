#pragma once

#include <glm/vec3.hpp>

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The sacrifice room: passed on its first load, it holds a hot-wax puddle; every hurt it deals counts one
// of twelve layers, fills the bar and may pay that layer's award beside the puddle.
class RoomHotWax : public Room {
public:
    static constexpr int32_t kSaveSubtype = 107;
    static constexpr int32_t m_LayerTotal = 12;
    static constexpr glm::vec3 m_HotWaxOffset{4.0f, 0.0f, 0.0f};
    static constexpr uint32_t kHotWaxId = 160;
    static constexpr int32_t kDamageTypeHotWax = 5;
    static constexpr int32_t kAchievementHotWaxRoom = 11;  // HOTWAX_ROOM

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
    bool showMapOnLoaded() const override {
        TAMBLE_PATCH(bool, "Tamble.RoomHotWax.showMapOnLoaded", this);
        return hotWaxHurtCount >= m_LayerTotal;
    }
    engine::Routine OnLevelLoadRes() override;
    void OnLevelPassed() override;
    void OnExit() override;

    void AfterHeroDamage(int32_t damage, int32_t type);
    // The award of layer `idx` (1 to 12); every layer takes its draw, paying or not.
    void DropAward(int32_t idx);
};

}  // namespace Tamble
