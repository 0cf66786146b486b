#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of a shop.
class RoomShop : public Room {
public:
    static constexpr int32_t kSaveSubtype = 104;

    RoomShop() = default;
    RoomShop(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) : Room(pos, roomID, chapter, SCENE_TYPE_SHOP) {
        TAMBLE_PATCH_CTOR("Tamble.RoomShop.RoomShop", this, pos, roomID, chapter);
        locked = true;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomShop.sceneType", this);
        return SCENE_TYPE_SHOP;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomShop.saveSubtype", this);
        return kSaveSubtype;
    }
    // Unless free, one green crystal; none left refuses.
    bool TryToUnlock(bool free) override;
    // Passes and lays out the goods on the first load; shows the price tags on every load.
    engine::Routine OnLevelLoadRes() override;
    // The goods, once, on the first pass.
    void CreatGoods();
    // The chance of the advertisement offer after `offersPlaced` earlier offers of the run.
    static float AdsOfferChance(int32_t offersPlaced);
};

}  // namespace Tamble
