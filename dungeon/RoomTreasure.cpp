#include "dungeon/RoomTreasure.h"

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

RoomTreasure::RoomTreasure(Vec p, int32_t id, const std::shared_ptr<Chapter>& owner) : Room(p, id, owner, SCENE_TYPE_TREASURE) {
    TAMBLE_PATCH_CTOR("Tamble.RoomTreasure.RoomTreasure", this, p, id, owner);
    locked = owner && owner->chapterID() > 1;
}

bool RoomTreasure::TryToUnlock(bool free) {
    TAMBLE_PATCH(bool, "Tamble.RoomTreasure.TryToUnlock", this, free);
    return UnlockForGreenCrystal(static_cast<int32_t>(ActionType::UnlockRoomTreasure), free);
}

}  // namespace Tamble
