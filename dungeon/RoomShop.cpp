#include "dungeon/RoomShop.h"

#include "app/Game.h"

namespace Tamble {

bool RoomShop::TryToUnlock(bool free) {
    return UnlockForGreenCrystal(static_cast<int32_t>(ActionType::UnlockRoomShop), free);
}

}  // namespace Tamble
