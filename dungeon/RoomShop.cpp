#include "dungeon/RoomShop.h"

#include "app/Game.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

bool RoomShop::TryToUnlock(bool free) {
    TAMBLE_PATCH(bool, "Tamble.RoomShop.TryToUnlock", this, free);
    return UnlockForGreenCrystal(static_cast<int32_t>(ActionType::UnlockRoomShop), free);
}

}  // namespace Tamble
