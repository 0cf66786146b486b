/*
 * Turns damage from the hot wax into progress and awards. OnLevelLoadRes subscribes to the hero's
 * damage event and OnExit unsubscribes; in between, AfterHeroDamage raises hotWaxHurtCount, moves
 * the bar, calls DropAward for the layer reached and saves. The puddle itself is dropped only on
 * the load that passes the room.
 */
#include "dungeon/RoomHotWax.h"

#include <vector>

#include "app/Game.h"
#include "dungeon/DungeonWindows.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "items/ItemPoolManager.h"
#include "monsters/MonsterData.h"

namespace Tamble {

namespace {
constexpr uint32_t kCoin = 101, kBomb = 104, kBattery = 103, kGrayHeart = 112;

glm::vec3 AwardSpot() {
    framework::Level* level = framework::Level::Instance.get();
    return (level ? level->centerPos() : glm::vec3(0.0f)) + RoomHotWax::m_HotWaxOffset;
}

// Both sides are cast because integer division would give 0 for every count below 12; a count of 3
// gives 0.25.
float Rate(int32_t count) {
    return static_cast<float>(count) / static_cast<float>(RoomHotWax::m_LayerTotal);
}
}  // namespace

engine::Routine RoomHotWax::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.RoomHotWax.OnLevelLoadRes", this);
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    DungeonWindows::Get().ShowHotWaxBar(Rate(hotWaxHurtCount));
    if (HeroData* hero = Game::curHeroData()) {
        // Removing first keeps a repeated load from subscribing twice, which would count one hurt
        // as two layers.
        hero->afterDamage.RemoveLast(this, "AfterHeroDamage");
        hero->afterDamage.Add(this, "AfterHeroDamage",
                              [this](int32_t damage, int32_t type) { AfterHeroDamage(damage, type); });
    }
    if (!passed) {
        SetPassed();
        DropItem(kHotWaxId, AwardSpot(), false);
        if (HeroData* hero = Game::curHeroData()) {
            hero->Action(ActionType::PassRoom);
            hero->RechargeActiveItem(false, ActionType::PassRoom);
        }
    }
}

void RoomHotWax::OnLevelPassed() {
    TAMBLE_PATCH(void, "Tamble.RoomHotWax.OnLevelPassed", this);
    Room::OnLevelPassed();
    ShowGates();
}

void RoomHotWax::OnExit() {
    TAMBLE_PATCH(void, "Tamble.RoomHotWax.OnExit", this);
    Room::OnExit();
    // A copy is walked so that the loop stays valid even if destroying an avatar changes
    // enemyDataList.
    const std::vector<MonsterData*> left = enemyDataList;
    for (MonsterData* md : left)
        if (framework::AvatarBase* av = md ? md->LiveAvatar() : nullptr) engine::Destroy(av->gameObject());
    enemyDataList.clear();
    // The handler captures this room, so it must not outlive the visit; otherwise hurts taken
    // elsewhere would still reach it.
    if (HeroData* hero = Game::curHeroData()) hero->afterDamage.RemoveLast(this, "AfterHeroDamage");
}

void RoomHotWax::AfterHeroDamage(int32_t damage, int32_t type) {
    TAMBLE_PATCH(void, "Tamble.RoomHotWax.AfterHeroDamage", this, damage, type);
    if (damage <= 0 || type != kDamageTypeHotWax) return;
    hotWaxHurtCount += 1;
    // Counted on every hurt, also beyond the last layer.
    HeroServices::Achievement(kAchievementHotWaxRoom, 1);
    // The 12th hurt still moves the bar, draws and saves; from the 13th on only the count and the
    // achievement advance.
    if (hotWaxHurtCount > m_LayerTotal) return;
    DungeonWindows::Get().SetHotWaxSlider(Rate(hotWaxHurtCount));
    DropAward(hotWaxHurtCount);
    Game::Save("RoomHotWax.AfterHeroDamage", true);
}

void RoomHotWax::DropAward(int32_t idx) {
    TAMBLE_PATCH(void, "Tamble.RoomHotWax.DropAward", this, idx);
    // Drawn for every layer, 7, 8 and 12 included, so a later award depends on all hurts before it.
    auto* stream = framework::RoomRandom::GetTypeRoomRandom<framework::HotWaxRoomRandom>();
    // Layers count from 1 and draws from 0. Without a stream, -1 fails the test of every paying
    // layer except 11, whose else branch still pays the gray hearts.
    const int32_t r = stream ? stream->GetHotWaxRoomRandom(idx - 1) : -1;
    const glm::vec3 at = AwardSpot();
    auto drop = [this, at](uint32_t id, int32_t pieces) {
        for (int32_t i = 0; i < pieces; ++i) DropItem(id, at, false);
    };
    switch (idx) {
        case 1:
            // Any draw from 0 up pays, so only a negative value leaves this layer empty.
            if (r >= 0) drop(kCoin, 1);
            break;
        case 2:
            if (r >= 50) drop(kBomb, 1);
            break;
        case 3:
            // The bounds differ in strictness: a draw of exactly 50 pays on layer 2 but not here.
            if (r > 50) drop(kBattery, 1);
            break;
        case 4:
        case 9:
        case 10:
            if (r >= 60) ItemPoolManager::DropConsumable_HotWaxRoom(at);
            break;
        case 5:
            if (r >= 0) drop(kCoin, 3);
            break;
        case 6:
            if (r > 40) ItemPoolManager::DropItem_HotWaxRoom(at);
            break;
        case 11:
            // The one layer with an award on both sides of its bound: 50 gives 30 coins, 49 gives
            // 7 gray hearts.
            if (r >= 50)
                drop(kCoin, 30);
            else
                drop(kGrayHeart, 7);
            break;
        default:  // 7, 8 and 12 pay nothing
            break;
    }
}

}  // namespace Tamble
