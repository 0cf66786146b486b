#pragma once

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// The record of a room of monsters.
class RoomNormal : public Room {
public:
    static constexpr int32_t kSaveSubtype = 101;
    // Monster counts of the generated groups by variant, floor-size class and difficulty 1 to 5.
    static constexpr int32_t monsterList[4][4][5] = {
        {{2, 0, 0, 0, 0}, {0, 1, 3, 0, 0}, {1, 1, 2, 1, 0}, {0, 2, 2, 2, 0}},
        {{3, 0, 0, 0, 0}, {0, 4, 0, 0, 0}, {0, 0, 3, 2, 1}, {0, 0, 4, 2, 0}},
        {{2, 1, 0, 0, 0}, {0, 3, 1, 0, 0}, {0, 0, 4, 1, 0}, {0, 0, 0, 6, 0}},
        {{0, 2, 0, 0, 0}, {0, 2, 2, 0, 0}, {0, 0, 5, 0, 0}, {0, 1, 5, 0, 0}},
    };
    static constexpr uint32_t DUN_MONSTER_ID_1 = 100061;
    static constexpr uint32_t DUN_MONSTER_ID_2 = 200061;

    RoomNormal() = default;
    RoomNormal(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter)
        : Room(pos, roomID, chapter, SCENE_TYPE_NORMAL) {
        TAMBLE_PATCH_CTOR("Tamble.RoomNormal.RoomNormal", this, pos, roomID, chapter);
        locked = false;
    }

    SceneType sceneType() const override {
        TAMBLE_PATCH(SceneType, "Tamble.RoomNormal.sceneType", this);
        return SCENE_TYPE_NORMAL;
    }
    int32_t saveSubtype() const override {
        TAMBLE_PATCH(int32_t, "Tamble.RoomNormal.saveSubtype", this);
        return kSaveSubtype;
    }
    bool showMapOnLoaded() const override {
        TAMBLE_PATCH(bool, "Tamble.RoomNormal.showMapOnLoaded", this);
        return passed;
    }
    // Monsters close the doors while they live; a room with none left is cleared at its load end.
    engine::Routine OnLevelLoadRes() override;
    void OnLoadEnd() override;
    engine::Routine LoadMonsters() override;
    void OnLevelPassed() override;
    // The design row's monsters for the first runs, else groups generated from monsterList.
    engine::Routine LoadMonster();

    // The first cleared room of the player's first run: room 2 of chapter index 1.
    bool IsFirstRoom() const;
    void DropItemInFirstRoom();
    void DropItemOnLevelPassed();
    // The level's placement markers become pickups (first visit only).
    void DropLevelItems();

    // The floor-size class of a floor area.
    static int32_t SizeClass(float area);
};

}  // namespace Tamble
