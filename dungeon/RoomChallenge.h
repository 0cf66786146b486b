#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The fight both challenge kinds share: a prize laid out on the first visit; picking up an item closes the
// gates and up to three waves of the design row follow one another; after the last the room passes and pays
// a consumable. The kinds differ in the pools, the entry rule and a few details.
class RoomChallengeBase : public Room {
public:
    using Room::Room;

    engine::Routine OnLevelLoadRes() override;
    engine::Routine LoadMonsters() override;
    void OnLevelPassed() override;
    void PickUpItem() override;
    void LoadLevelConfig() override;

    // The current wave exists and is not empty.
    bool HasMonsterList() const;
    // The current wave (0 to 2), or null.
    const google::protobuf::RepeatedPtrField<Table::MonsterInfo>* GetMonsterList() const;

    // Not saved: the wave now fought.
    int32_t curMonsterListIdx = 0;

protected:
    virtual std::shared_ptr<ItemData> DropKindConsumable(glm::vec3 at) = 0;
    virtual std::shared_ptr<ItemData> DropKindItem(glm::vec3 at) = 0;
    virtual bool CanStartFight() const = 0;
    virtual bool RefillsSpawnPoints() const = 0;
    virtual int32_t PassAchievement() const = 0;
    virtual const char* PassSaveTag() const = 0;
};

class RoomChallenge : public RoomChallengeBase {
public:
    static constexpr int32_t kSaveSubtype = 108;
    static constexpr int32_t kAchievement = 9;  // CHALLENGE_ROOM

    RoomChallenge() = default;
    RoomChallenge(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : RoomChallengeBase(pos, roomID, chapter, SCENE_TYPE_CHALLENGE) {
        TAMBLE_PATCH_CTOR("Tamble.RoomChallenge.RoomChallenge", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomChallenge.sceneType", this);
        return SCENE_TYPE_CHALLENGE;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomChallenge.saveSubtype", this);
        return kSaveSubtype;
    }
    bool showMapOnLoaded() const override;
    // The current wave's monster total (the monster re-roll fills up to it).
    int32_t MonsterCount() const override;

protected:
    std::shared_ptr<ItemData> DropKindConsumable(glm::vec3 at) override;
    std::shared_ptr<ItemData> DropKindItem(glm::vec3 at) override;
    bool CanStartFight() const override;
    bool RefillsSpawnPoints() const override {
        TAMBLE_PATCH(bool, "Tamble.RoomChallenge.RefillsSpawnPoints", this);
        return true;
    }
    int32_t PassAchievement() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomChallenge.PassAchievement", this);
        return kAchievement;
    }
    const char* PassSaveTag() const override {
        TAMBLE_PATCH(const char*, "Tamble.RoomChallenge.PassSaveTag", this);
        return "RoomChallenge.OnLevelPassed";
    }
};

}  // namespace Tamble
