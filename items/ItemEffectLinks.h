#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Event.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/HookList.h"

namespace engine {
class GameObject;
}
namespace framework {
class AvatarBase;
}

namespace Tamble {

class AvatarData;
class ItemData;
class Room;
class RoomBomb;

// What item effects ask of parts that live beside or above the items: the hero's damage rules, the
// room's re-rolls, bombs, the minimap and the price tags. Each owner installs its calls when it exists;
// an unset call answers as written beside it (refusing where an answer is asked for), so effects run
// headless and in tests. docs/items.md lists who fills what.
struct ItemEffectLinks {
    // ---- the hero's damage rules ----
    // HeroData::TryMakeDamage: whether the hit leaves the hero alive. Unset: false.
    static inline std::function<bool(int32_t damage, int32_t damageType)> tryMakeDamage;
    // HeroData::MakeDamage, SubtractHPOrAramour (hearts first), SubtractAramourOrHP (armour first).
    // Unset: nothing.
    static inline std::function<void(int32_t damage, int32_t damageType)> makeDamage;
    static inline std::function<void(int32_t amount)> subtractHPOrAramour;
    static inline std::function<void(int32_t amount)> subtractAramourOrHP;

    // ---- the room ----
    // Room::RollItemByType, RollConsumableItem (with the using item's stream), RollMonsters (false when
    // nothing was rolled, so the item keeps its charge). Unset: nothing is re-rolled.
    static inline std::function<void(Room& room, int32_t itemType)> rollItemByType;
    static inline std::function<void(Room& room, ItemData& user)> rollConsumableItem;
    static inline std::function<bool(Room& room)> rollMonsters;
    // The room is busy (a chest, machine or purchase in progress): teleports are refused. Unset: never.
    static inline std::function<bool()> roomBusy;
    // ItemPoolManager::DropItem_Trinket and DropItem_Active: the next item of the run's pool, dropped
    // into the current room. Unset: nothing drops.
    static inline std::function<void(glm::vec3 position)> dropItemTrinket, dropItemActive;

    // ---- bombs ----
    // BombAvatar::Create; onCreate gets the bomb's object and its logic record. Unset: nothing.
    static inline std::function<void(glm::vec3 position, framework::AvatarBase* creator,
                                     std::function<void(engine::GameObject*, AvatarData*)> onCreate)>
        createBomb;
    // SceneEntityManager::createBomb: `count` bombs with no creator after `delay`. Unset: nothing.
    static inline std::function<void(glm::vec3 position, int32_t count, float delay)> createSceneBomb;
    // BombAvatar::BombNow. Unset: nothing.
    static inline std::function<void(RoomBomb& bomb)> bombNow;
    // BombAvatar::onBombLater: the bomb raises it with its position when it explodes or is cleared
    // away by a state switch.
    static inline engine::Event<RoomBomb*, glm::vec3> onBombLater;

    // ---- the minimap ----
    // Map::AddShowLayoutFunc, AddShowAllSpecRoomIconFunc, AddShowHideRoomFunc: the minimap reveals
    // when any predicate answers true. Kept here so effects can add to them before a minimap exists.
    static inline framework::HookList<bool()> showLayoutFuncs, showAllSpecRoomIconFuncs, showHideRoomFuncs;

    // ---- the shop ----
    // PayInfo hidden and shown again, so the price tags show new prices. Unset: nothing.
    static inline std::function<void()> refreshPriceTags;

    // ClientUtil::ItemTypeToIconText: the inline icon of an item kind. Unset: the red heart's token.
    static inline std::function<std::string(int32_t itemType, int32_t size)> itemIconText;
    static std::string ItemIconText(int32_t itemType, int32_t size) {
        TAMBLE_PATCH(std::string, "Tamble.ItemEffectLinks.ItemIconText", itemType, size);
        return itemIconText ? itemIconText(itemType, size) : std::string("[HX]");
    }

    static bool MapShows(const framework::HookList<bool()>& list) {
        TAMBLE_PATCH(bool, "Tamble.ItemEffectLinks.MapShows", list);
        for (const auto& e : list.Snapshot())
            if (e.fn && e.fn()) return true;
        return false;
    }
};

}  // namespace Tamble
