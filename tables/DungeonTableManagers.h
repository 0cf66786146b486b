// Keyed managers of the scene, seed, map and chapter-icon tables. The room
// generation that reads them lives with the dungeon code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "table.pb.h"
#include "tables/TblMgr.h"

namespace Tamble {

class SceneTableManager : public BaseTblMgr<Table::SCENE_ARRAY, Table::SCENE, int64_t, SceneTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    // chapter << 48 | scene_type << 32 | difficulty << 16 | id; signed parts widened with their sign.
    static int64_t MakeKey(int32_t chapter, int32_t sceneType, int32_t difficulty, uint32_t id) {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<int64_t>(chapter)) << 48) |
                                    (static_cast<uint64_t>(static_cast<int64_t>(sceneType)) << 32) |
                                    (static_cast<uint64_t>(static_cast<int64_t>(difficulty)) << 16) |
                                    static_cast<uint64_t>(id));
    }

    // Run after the file's rows are added: the dungeon code adds its generated rows
    // for the level list here, through AddGeneratedRow.
    std::function<void(SceneTableManager&)> afterRowsAdded;
    Table::SCENE* AddGeneratedRow(std::unique_ptr<Table::SCENE> row) { return AddTable(std::move(row)); }

protected:
    int64_t GetKey(const Table::SCENE& row) override {
        return MakeKey(row.chapter(), row.scene_type(), row.difficulty(), row.id());
    }
    std::string AnalysisKey(const int64_t& key) override;
    void AllTblHandled() override {
        if (afterRowsAdded) afterRowsAdded(*this);
    }
};

class SeedTableManager
    : public BaseTblMgr<Table::GAME_SEED_ARRAY, Table::GAME_SEED, int64_t, SeedTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    int64_t GetKey(const Table::GAME_SEED& row) override { return static_cast<int64_t>(row.seed()); }
};

class MapTableManager : public BaseTblMgr<Table::MAP_ARRAY, Table::MAP, int64_t, MapTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    int64_t GetKey(const Table::MAP& row) override { return static_cast<int64_t>(row.id()); }
};

class SceneIconTableManager
    : public BaseTblMgr<Table::SCENE_ICON_ARRAY, Table::SCENE_ICON, uint32_t, SceneIconTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    uint32_t GetKey(const Table::SCENE_ICON& row) override { return row.id(); }
};

}  // namespace Tamble
