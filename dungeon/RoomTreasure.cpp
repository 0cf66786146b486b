/*
 * Gives a treasure room its single reward: the first load marks it passed, recharges the hero's
 * active item and drops one treasure at the level's centre. Later loads stop at the passed check.
 * Picking up the item matters only in a run with one particular seed, where it sets bombs at the
 * gates to hidden rooms.
 */
#include "dungeon/RoomTreasure.h"

#include "app/Game.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/scene/Level.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "items/ItemPoolManager.h"

namespace Tamble {

RoomTreasure::RoomTreasure(Vec p, int32_t id, const std::shared_ptr<Chapter>& owner)
    : Room(p, id, owner, SCENE_TYPE_TREASURE) {
    TAMBLE_PATCH_CTOR("Tamble.RoomTreasure.RoomTreasure", this, p, id, owner);
    // Chapter 1 and a missing owner leave the room open; from chapter 2 on it must be unlocked.
    locked = owner && owner->chapterID() > 1;
}

bool RoomTreasure::TryToUnlock(bool free) {
    TAMBLE_PATCH(bool, "Tamble.RoomTreasure.TryToUnlock", this, free);
    return UnlockForGreenCrystal(static_cast<int32_t>(ActionType::UnlockRoomTreasure), free);
}

engine::Routine RoomTreasure::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.RoomTreasure.OnLevelLoadRes", this);
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    if (passed) co_return;
    // Set before the drop, so coming back cannot yield a second treasure.
    SetPassed();
    if (HeroData* hero = Game::curHeroData()) {
        hero->Action(ActionType::PassRoom);
        hero->RechargeActiveItem(false, ActionType::PassRoom);
    }
    const glm::vec3 centre =
        framework::Level::Instance ? framework::Level::Instance->centerPos() : glm::vec3(0.f);
    ItemPoolManager::DropItem_TreasureRoom(centre);
}

void RoomTreasure::PickUpItem() {
    TAMBLE_PATCH(void, "Tamble.RoomTreasure.PickUpItem", this);
    framework::GameRandom* run = framework::GameRandom::current;
    // With other seeds, or without a run or level, the pickup has no extra effect.
    if (!run || run->GameSeed() != kHiddenRoomSeed || !framework::Level::Instance) return;
    const auto chapter = chapterPtr();
    for (const auto& go : framework::Level::Instance->gateList) {
        Gate* gate = go ? go->GetComponent<Gate>() : nullptr;
        if (!gate) continue;
        const auto dest = gate->destRoom();
        // Gates without a destination or leading to other kinds of room are passed over; each one
        // to a hidden room gets its own bomb.
        if (!dest || dest->sceneType() != SCENE_TYPE_HIDE) continue;
        BombAvatar::Create(go->transform()->position() + glm::vec3(0.f, 0.f, 3.f), Hero::instance.get(),
                           nullptr);
    }
}

}  // namespace Tamble
