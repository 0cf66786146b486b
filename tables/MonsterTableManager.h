/*
 * Groups monsters by chapter and tier, and monster groups by chapter, room kind and difficulty, so
 * that callers need not scan the tables. The base class calls OneTblHandled for each loaded row,
 * which packs the row's fields into a key and appends a pointer to the list under it. Lookups must
 * build their keys with the same Make functions. The maps refer to rows kept by the manager and
 * own none of them.
 */
#pragma once

#include <google/protobuf/repeated_ptr_field.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "table.pb.h"
#include "tables/TblMgr.h"

namespace Tamble {

// MONSTER rows with the non-boss monsters by chapter and by chapter and tier.
class MonsterTableManager
    : public BaseTblMgr<Table::MONSTER_ARRAY, Table::MONSTER, uint32_t, MonsterTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    // Chapter in the upper 16 bits, tier in the lower: (2, 3) gives 2 * 65536 + 3 = 131075. The
    // tier must lie in 0..65535; chapter 0 with tier 65536 would share the key of chapter 1 with
    // tier 0.
    static uint32_t MakeChapterDiffKey(int32_t chapter, int32_t diff) {
        TAMBLE_PATCH(uint32_t, "Tamble.MonsterTableManager.MakeChapterDiffKey", chapter, diff);
        return static_cast<uint32_t>(diff) | (static_cast<uint32_t>(chapter) << 16);
    }

    std::map<int32_t, std::vector<Table::MONSTER*>> dicMonsterChapterToMonster;
    std::map<uint32_t, std::vector<Table::MONSTER*>> dicMonsterChapterDiffToMonster;

protected:
    uint32_t GetKey(const Table::MONSTER& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.MonsterTableManager.GetKey", this, row);
        return row.id();
    }
    void OneTblHandled(Table::MONSTER& row) override;

private:
    // The rows come grouped by chapter: the list of the last row's key is found again without a lookup.
    // A map's entries never move, so the pointers hold while the maps only grow.
    template <class Map>
    static std::vector<Table::MONSTER*>& ListOf(
        Map& map, typename Map::key_type key,
        std::pair<typename Map::key_type, std::vector<Table::MONSTER*>*>& last) {
        TAMBLE_PATCH(std::vector<Table::MONSTER*>&, "Tamble.MonsterTableManager.ListOf", map, key, last);
        // The null pointer, not the key, marks an empty cache, since 0 is a valid key. Chapters 1,
        // 1, 2 cost a lookup, a reuse and a lookup; rows out of order only cost more lookups.
        if (!last.second || last.first != key) last = {key, &map[key]};
        return *last.second;
    }
    std::pair<int32_t, std::vector<Table::MONSTER*>*> m_LastChapter{0, nullptr};
    std::pair<uint32_t, std::vector<Table::MONSTER*>*> m_LastChapterDiff{0, nullptr};
};

// MONSTER_GROUP rows pooled by chapter, room kind and difficulty.
class MonsterGroupTableManager
    : public BaseTblMgr<Table::MONSTER_GROUP_ARRAY, Table::MONSTER_GROUP, int64_t, MonsterGroupTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    static constexpr int kChapterCount = 100;

    struct ChapterDifficultyPool {
        // One entry per MONSTER_GROUP row, pointing at the list inside that row, so a change made
        // through the pool changes the row itself.
        std::vector<google::protobuf::RepeatedPtrField<Table::MonsterInfo>*> listMonster;
    };

    std::map<int64_t, ChapterDifficultyPool> monsterPoolDic;
    std::array<int32_t, kChapterCount> maxDifficult{};

    ChapterDifficultyPool* GetMonsterGroup(int32_t charpter, int32_t difficulty, int32_t scene_type);
    int32_t GetChapterMaxDifficulty(int32_t charpter) const;

    // Bits from the top: chapter, room kind from bit 16, difficulty lowest, which is not the
    // parameter order. (1, 3, 2) gives 2^32 + 2 * 65536 + 3 = 4295098371. Room kind and difficulty
    // must each fit in 16 bits and not be negative, or they spill into the parts above.
    static int64_t MakePoolKey(int32_t charpter, int32_t difficulty, int32_t scene_type) {
        TAMBLE_PATCH(int64_t, "Tamble.MonsterGroupTableManager.MakePoolKey", charpter, difficulty,
                     scene_type);
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<int64_t>(charpter)) << 32) |
                                    (static_cast<uint64_t>(static_cast<int64_t>(scene_type)) << 16) |
                                    static_cast<uint64_t>(static_cast<int64_t>(difficulty)));
    }
    static int64_t MakePoolKey(const Table::MONSTER_GROUP& row) {
        TAMBLE_PATCH(int64_t, "Tamble.MonsterGroupTableManager.MakePoolKey", row);
        return MakePoolKey(row.chapter(), row.difficulty(), row.scene_type());
    }

protected:
    // The row's own id rather than the pool key, because several rows may share a pool and would
    // count as repeats.
    int64_t GetKey(const Table::MONSTER_GROUP& row) override {
        TAMBLE_PATCH(int64_t, "Tamble.MonsterGroupTableManager.GetKey", this, row);
        return row.id();
    }
    void OneTblHandled(Table::MONSTER_GROUP& row) override;
};

}  // namespace Tamble
