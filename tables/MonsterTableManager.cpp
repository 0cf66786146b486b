/*
 * Sorts monster rows and monster groups into their lookup maps, one row at a time as the base
 * class adds them, and answers queries on the group pools. Before the table is loaded,
 * GetMonsterGroup returns null and GetChapterMaxDifficulty returns 0.
 */
#include "tables/MonsterTableManager.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

void MonsterTableManager::OneTblHandled(Table::MONSTER& row) {
    TAMBLE_PATCH(void, "Tamble.MonsterTableManager.OneTblHandled", this, row);
    // Bosses and rows with a negative chapter join neither list but can still be found by id.
    if (row.chapter() < 0 || row.type() == Table::MONSTER_TYPE_BOSS) return;
    ListOf(dicMonsterChapterToMonster, row.chapter(), m_LastChapter).push_back(&row);
    ListOf(dicMonsterChapterDiffToMonster, MakeChapterDiffKey(row.chapter(), row.diff()), m_LastChapterDiff)
        .push_back(&row);
}

void MonsterGroupTableManager::OneTblHandled(Table::MONSTER_GROUP& row) {
    TAMBLE_PATCH(void, "Tamble.MonsterGroupTableManager.OneTblHandled", this, row);
    // The chapter indexes maxDifficult below without a bounds check, so it has to be within range
    // from here on.
    if (row.chapter() < 0 || row.chapter() >= kChapterCount) {
        LogRowError(row,
                    "chapter " + std::to_string(row.chapter()) + " outside 0..99; the row joins no pool");
        return;
    }
    monsterPoolDic[MakePoolKey(row)].listMonster.push_back(row.mutable_monster_list());
    // A running maximum that starts at 0: difficulties 1, 3, 2 leave 3.
    if (maxDifficult[row.chapter()] < row.difficulty()) maxDifficult[row.chapter()] = row.difficulty();
}

MonsterGroupTableManager::ChapterDifficultyPool* MonsterGroupTableManager::GetMonsterGroup(
    int32_t charpter, int32_t difficulty, int32_t scene_type) {
    TAMBLE_PATCH(MonsterGroupTableManager::ChapterDifficultyPool*,
                 "Tamble.MonsterGroupTableManager.GetMonsterGroup", this, charpter, difficulty, scene_type);
    // Uses find, as operator[] would add an empty pool for each unknown combination.
    auto it = monsterPoolDic.find(MakePoolKey(charpter, difficulty, scene_type));
    return it == monsterPoolDic.end() ? nullptr : &it->second;
}

int32_t MonsterGroupTableManager::GetChapterMaxDifficulty(int32_t charpter) const {
    TAMBLE_PATCH(int32_t, "Tamble.MonsterGroupTableManager.GetChapterMaxDifficulty", this, charpter);
    if (charpter < 0 || charpter >= kChapterCount) return 0;
    return maxDifficult[static_cast<size_t>(charpter)];
}

}  // namespace Tamble
