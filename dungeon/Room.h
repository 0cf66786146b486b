#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "dungeon/ItemBreakableData.h"
#include "engine/core/Event.h"
#include "framework/geometry/Vec.h"
#include "items/ItemData.h"

namespace Tamble {

class Chapter;
class MonsterData;

// One cell of a chapter's room grid. The kinds derive from it; the room
// lifecycle (loading, spawning, clearing, gates) comes with the dungeon.
class Room {
public:
    // Values of Table::SceneType.
    enum SceneType : int32_t {
        SCENE_TYPE_INVALID = 0,
        SCENE_TYPE_NORMAL = 1,
        SCENE_TYPE_TREASURE = 2,
        SCENE_TYPE_SHOP = 3,
        SCENE_TYPE_BOSS = 4,
        SCENE_TYPE_CHALLENGE = 5,
        SCENE_TYPE_ROLLING = 6,
        SCENE_TYPE_HIDE = 7,
        SCENE_TYPE_BOSS_CHALLENGE = 8,
        SCENE_TYPE_HOT_WAX = 9,
        SCENE_TYPE_START = 100,
    };

    // For loading: only the defaults, nothing is drawn.
    Room() = default;
    // A room of a chapter being built; the kinds set `locked` in their own constructors.
    Room(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter);
    virtual ~Room() = default;
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    virtual SceneType sceneType() const = 0;
    // Entering and leaving through Game::ChangeRoom. Leaving adds the visit's
    // stay time to the run statistics.
    virtual void OnEnter() {}
    virtual void OnExit();
    // The kind's number in the save file.
    virtual int32_t saveSubtype() const = 0;

    int64_t sceneID() const { return _sceneID; }
    void set_sceneID(int64_t key) { _sceneID = key; }

    std::shared_ptr<Chapter> chapterPtr() const { return chapter.lock(); }

    // Not saved.
    std::vector<MonsterData*> enemyDataList;
    // Raised for every monster set up in the room.
    engine::Event<MonsterData*> onInitMonster;
    bool aiRunning = true;
    int32_t monsterGroupIndex = 0;
    std::vector<glm::vec3> spawnPosList;
    glm::vec3 lastMonsterPos{0.0f};
    bool m_IsGateShowed = false;
    float enterTime = 0.0f;
    uint32_t bossId = 0;

    // Saved.
    Vec pos;
    int32_t roomID = 0;
    // The owning chapter; the chapter owns the room.
    std::weak_ptr<Chapter> chapter;
    int32_t difficulty = 0;
    bool passed = false;
    bool viewable = false;
    bool pre_passed = false;
    std::vector<std::shared_ptr<ItemData>> itemDataList;
    bool entered = false;
    bool locked = false;
    std::vector<std::shared_ptr<ItemBreakableData>> breakableDataList;
    int32_t heroHurtCount = 0;
    std::vector<Vec> blockGateList;
    int32_t hotWaxHurtCount = 0;
    int32_t difficult = 1;  // never read, but saved
    bool bTrigger = false;

private:
    int64_t _sceneID = 0;
};

}  // namespace Tamble
