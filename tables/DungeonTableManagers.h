// Keyed managers of the scene, seed, map and chapter-icon tables, and the scene pools that give
// every new room its scene row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "table.pb.h"
#include "tables/TblMgr.h"

namespace Tamble {

class SceneTableManager : public BaseTblMgr<Table::SCENE_ARRAY, Table::SCENE, int64_t, SceneTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    // The rows of one kind and difficulty: every pooled row, and those not drawn since the last refill.
    struct ScenePool {
        std::vector<Table::SCENE*> origList;
        std::vector<Table::SCENE*> tempList;
    };
    // Difficulty -> pool, in insertion order.
    using PoolDic = std::vector<std::pair<int32_t, std::unique_ptr<ScenePool>>>;
    struct ChapterScenePool {
        PoolDic startByDifficultyDic;
        PoolDic normalByDifficultyDic;
        PoolDic normalByDifficultyDicTemp;  // created empty, only ever cleared
        PoolDic bossByDifficultyDic;
        PoolDic treasureByDifficultyDic;
        PoolDic shopByDifficultyDic;
        PoolDic hideRoomByDifficultyDic;
        PoolDic hotWaxRoomByDifficultyDic;
        PoolDic challengeRoomByDifficultyDic;
        PoolDic bossChallengeRoomByDifficultyDic;
        PoolDic gambleRoomByDifficultyDic;
        // The kind's dictionary, or null for a type without one.
        PoolDic* ByType(int32_t sceneType);
    };

    // chapter << 48 | scene_type << 32 | difficulty << 16 | id; signed parts widened with their sign.
    static int64_t MakeKey(int32_t chapter, int32_t sceneType, int32_t difficulty, uint32_t id) {
        TAMBLE_PATCH(int64_t, "Tamble.SceneTableManager.MakeKey", chapter, sceneType, difficulty, id);
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<int64_t>(chapter)) << 48) |
                                    (static_cast<uint64_t>(static_cast<int64_t>(sceneType)) << 32) |
                                    (static_cast<uint64_t>(static_cast<int64_t>(difficulty)) << 16) |
                                    static_cast<uint64_t>(id));
    }
    static int64_t RowKey(const Table::SCENE& row) {
        TAMBLE_PATCH(int64_t, "Tamble.SceneTableManager.RowKey", row);
        return MakeKey(row.chapter(), row.scene_type(), row.difficulty(), row.id());
    }
    std::string AnalysisKey(const int64_t& key) override;

    // Chapter number -> its pools, in insertion order.
    std::vector<std::pair<int32_t, std::unique_ptr<ChapterScenePool>>> chapterDic;

    // The scene of a new room: a weighted draw without repetition from the kind's pool.
    Table::SCENE* GetRandomSceneTable(int32_t chapter, int32_t type, int32_t difficulty);
    // The chapter argument is not used.
    Table::SCENE* GetRandomTable(int32_t chapter, int32_t difficulty, PoolDic& poolDic);
    static int32_t GetWeight(const Table::SCENE& row) {
        TAMBLE_PATCH(int32_t, "Tamble.SceneTableManager.GetWeight", row);
        return row.random_weight();
    }
    const Table::MonsterInfo* GetRandomMonster(int32_t chapter, int32_t difficulty);
    // Empties every draw list; the pooled rows stay.
    void ClearPoolTempList();
    static void AddToDic(Table::SCENE* row, PoolDic& poolDic);

    // Adds a row made in code (tests and tools) through the table's own add: pooled like a loaded row.
    Table::SCENE* AddGeneratedRow(std::unique_ptr<Table::SCENE> row) {
        TAMBLE_PATCH(Table::SCENE*, "Tamble.SceneTableManager.AddGeneratedRow", this, row);
        return AddTable(std::move(row));
    }
    // Runs the all-rows step for rows added in code.
    void FinishRows() {
        TAMBLE_PATCH(void, "Tamble.SceneTableManager.FinishRows", this);
        AllTblHandled();
    }

protected:
    int64_t GetKey(const Table::SCENE& row) override {
        TAMBLE_PATCH(int64_t, "Tamble.SceneTableManager.GetKey", this, row);
        return RowKey(row);
    }
    void OneTblHandled(Table::SCENE& row) override;
    void AllTblHandled() override;

private:
    ChapterScenePool* FindChapter(int32_t chapter) const;
};

class SeedTableManager
    : public BaseTblMgr<Table::GAME_SEED_ARRAY, Table::GAME_SEED, int64_t, SeedTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    int64_t GetKey(const Table::GAME_SEED& row) override {
        TAMBLE_PATCH(int64_t, "Tamble.SeedTableManager.GetKey", this, row);
        return static_cast<int64_t>(row.seed());
    }
};

class MapTableManager : public BaseTblMgr<Table::MAP_ARRAY, Table::MAP, int64_t, MapTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    int64_t GetKey(const Table::MAP& row) override {
        TAMBLE_PATCH(int64_t, "Tamble.MapTableManager.GetKey", this, row);
        return static_cast<int64_t>(row.id());
    }
};

class SceneIconTableManager
    : public BaseTblMgr<Table::SCENE_ICON_ARRAY, Table::SCENE_ICON, uint32_t, SceneIconTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    uint32_t GetKey(const Table::SCENE_ICON& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.SceneIconTableManager.GetKey", this, row);
        return row.id();
    }
};

}  // namespace Tamble
