#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Event.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/HookList.h"

namespace Tamble {

class RoomBomb;

// What item effects share with the parts beside and above them: the explosions they hear and the
// minimap's reveal predicates they add. (The hero, rooms and bombs they call directly; the windows
// through items/ItemUi.h.)
struct ItemEffectLinks {
    // BombAvatar::onBombLater: the bomb raises it with its position when it explodes or is cleared
    // away by a state switch.
    static inline engine::Event<RoomBomb*, glm::vec3> onBombLater;

    // ---- the minimap ----
    // Map::AddShowLayoutFunc, AddShowAllSpecRoomIconFunc, AddShowHideRoomFunc: the minimap reveals
    // when any predicate answers true. Kept here so effects can add to them before a minimap exists.
    static inline framework::HookList<bool()> showLayoutFuncs, showAllSpecRoomIconFuncs, showHideRoomFuncs;

    static bool MapShows(const framework::HookList<bool()>& list) {
        TAMBLE_PATCH(bool, "Tamble.ItemEffectLinks.MapShows", list);
        for (const auto& e : list.Snapshot())
            if (e.fn && e.fn()) return true;
        return false;
    }
};

}  // namespace Tamble
