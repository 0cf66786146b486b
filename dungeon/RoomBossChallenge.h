/*
 * Supplies the boss variant's answers to the hooks that RoomChallengeBase calls while it runs the
 * fight. The base keeps the order of waves, the gates and the pay-out; the overrides here choose
 * the item pools, the start condition, the achievement and the save tag. The bodies of the drop
 * and start hooks stand in RoomChallenge.cpp beside those of the ordinary challenge room.
 */
#pragma once

#include "dungeon/RoomChallenge.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The boss challenge room: the challenge fight, entered with fewer than 3 half hearts.
class RoomBossChallenge : public RoomChallengeBase {
public:
    static constexpr int32_t kSaveSubtype = 109;
    static constexpr int32_t kAchievement = 8;  // BOSS_CHALLENGE_ROOM

    RoomBossChallenge() = default;
    RoomBossChallenge(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : RoomChallengeBase(pos, roomID, chapter, SCENE_TYPE_BOSS_CHALLENGE) {
        TAMBLE_PATCH_CTOR("Tamble.RoomBossChallenge.RoomBossChallenge", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomBossChallenge.sceneType", this);
        return SCENE_TYPE_BOSS_CHALLENGE;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomBossChallenge.saveSubtype", this);
        return kSaveSubtype;
    }
    // Until the last wave is beaten the map stays hidden on loading, even when the row lists no
    // monsters.
    bool showMapOnLoaded() const override {
        TAMBLE_PATCH(bool, "Tamble.RoomBossChallenge.showMapOnLoaded", this);
        return passed;
    }
    // The monster re-roll adds none here.
    int32_t MonsterCount() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomBossChallenge.MonsterCount", this);
        return 0;
    }

protected:
    std::shared_ptr<ItemData> DropKindConsumable(glm::vec3 at) override;
    std::shared_ptr<ItemData> DropKindItem(glm::vec3 at) override;
    bool CanStartFight() const override;
    // LoadMonsters asks this before each wave; false keeps spawnPosList as it stands instead of
    // copying the level's list over it.
    bool RefillsSpawnPoints() const override {
        TAMBLE_PATCH(bool, "Tamble.RoomBossChallenge.RefillsSpawnPoints", this);
        return false;
    }
    int32_t PassAchievement() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomBossChallenge.PassAchievement", this);
        return kAchievement;
    }
    const char* PassSaveTag() const override {
        TAMBLE_PATCH(const char*, "Tamble.RoomBossChallenge.PassSaveTag", this);
        return "RoomBossChallenge.OnLevelPassed";
    }
};

}  // namespace Tamble
