#pragma once

#include <string>

#include "dungeon/Room.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"

namespace engine {
class GameObject;
}

namespace Tamble {

class BossRoomCreateMonster;

// The chapter's last room: one boss group (an unbeaten boss preferred), its story, timed
// reinforcements through the gates, and after the boss a slow motion, the pay-out and the portal.
class RoomBoss : public Room {
public:
    static constexpr int32_t kSaveSubtype = 102;
    static constexpr uint32_t kSilverChestId = 122;
    static constexpr uint32_t kRedHeartId = 111;
    static constexpr uint32_t kGrayHeartId = 112;
    static constexpr const char* kPortalName = "FX_chuansongmen";

    RoomBoss() = default;
    RoomBoss(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_BOSS) {
        TAMBLE_PATCH_CTOR("Tamble.RoomBoss.RoomBoss", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomBoss.sceneType", this);
        return SCENE_TYPE_BOSS;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomBoss.saveSubtype", this);
        return kSaveSubtype;
    }
    bool showMapOnLoaded() const override {
        TAMBLE_PATCH(bool, "Tamble.RoomBoss.showMapOnLoaded", this);
        return passed;
    }
    engine::Routine OnLevelLoadRes() override;
    void OnLoadEnd() override;
    engine::Routine LoadMonsters() override;
    bool IsBossDeadKillOtherMonster() const override {
        TAMBLE_PATCH(bool, "Tamble.RoomBoss.IsBossDeadKillOtherMonster", this);
        return true;
    }
    void OnLevelPassed() override;
    void OnEnter() override;
    bool HasStory() const override;
    // Once the boss is down no late load may add a monster (its death would pay the room again).
    bool RefusesNewMonsters() const override {
        TAMBLE_PATCH(bool, "Tamble.RoomBoss.RefusesNewMonsters", this);
        return pre_passed || bossBeaten;
    }

    // The end of the slow motion: the pay-out. Both arguments are ignored.
    void OnBulletTimeEnd(engine::GameObject* aniGO, const std::string& clip);
    static void ShowNextStageGate();
    static void AddOneGate(glm::vec3 pos, int32_t gateId);

    // "model_name" followed by "behavior_Index" in decimal: the entries of the beaten-boss list.
    static std::string BossKey(const Table::MONSTER& row);

    // Not saved.
    mutable std::string storyKey;
    engine::Ref<BossRoomCreateMonster> bossRoomCreateMonster;
    // Set when the boss group is beaten, cleared when a visit loads its monsters again.
    bool bossBeaten = false;

private:
    engine::Routine LoadTutorialMonsters();
};

}  // namespace Tamble
