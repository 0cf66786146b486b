#pragma once

#include "dungeon/Room.h"

namespace Tamble {

// The record of a shop.
class RoomShop : public Room {
public:
    static constexpr int32_t kSaveSubtype = 104;

    RoomShop() = default;
    RoomShop(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) : Room(pos, roomID, chapter, SCENE_TYPE_SHOP) {
        locked = true;
    }

    SceneType sceneType() const override { return SCENE_TYPE_SHOP; }
    int32_t saveSubtype() const override { return kSaveSubtype; }
    // Unless free, one green crystal; none left refuses.
    bool TryToUnlock(bool free) override;
};

}  // namespace Tamble
