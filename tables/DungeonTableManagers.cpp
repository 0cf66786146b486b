/*
 * Files scene rows into pools by chapter, kind and difficulty, and draws a room's scene from them.
 * OneTblHandled stores a pointer to each row that qualifies; once the loaded rows are in,
 * AllTblHandled copies a chapter's first start row into one normal row per level name and sends
 * these the same way. GetRandomSceneTable walks chapter, kind and difficulty down to one pool and
 * makes a weighted draw there. Draws shorten the pool's shared tempList, so results depend on
 * earlier draws until ClearPoolTempList runs.
 */
#include "tables/DungeonTableManagers.h"

#include <algorithm>

#include "engine/core/ResetRegistry.h"
#include "engine/script/PatchSlot.h"
#include "tables/ScenePoolSources.h"

namespace Tamble {

// The scene pools' draw memory lives for the process (home clears it); tests start it afresh.
TAMBLE_REGISTER_RESET("tables.scenePools", [] { SceneTableManager::Instance().ClearPoolTempList(); });

namespace {
// Unseeded engine random in [lo, hi).
int32_t UnseededRange(int32_t lo, int32_t hi) {
    // Without a random source the answer is lo, so GetRandomMonster takes its first entry and an
    // unseeded weighted draw settles on the first row of positive weight, if there is one.
    const auto& range = TblPlatform::Get().randomRange;
    return range ? range(lo, hi) : lo;
}
}  // namespace

// Undoes the packing of MakeKey: three signed 16-bit parts from the top, then the low 16 bits as
// an unsigned id. Key 0x0002000100032710 gives chapter=2, type number 1, difficulty=3 and
// id=10000.
std::string SceneTableManager::AnalysisKey(const int64_t& key) {
    TAMBLE_PATCH(std::string, "Tamble.SceneTableManager.AnalysisKey", this, key);
    const uint64_t k = static_cast<uint64_t>(key);
    const auto part = [k](int shift) { return static_cast<int16_t>(static_cast<uint16_t>(k >> shift)); };
    return "chapter=" + std::to_string(part(48)) + ";type=" + EnumText<Table::SceneType>(part(32)) +
           ";difficulty=" + std::to_string(part(16)) + ";id=" + std::to_string(static_cast<uint16_t>(k));
}

SceneTableManager::PoolDic* SceneTableManager::ChapterScenePool::ByType(int32_t sceneType) {
    TAMBLE_PATCH(SceneTableManager::PoolDic*, "Tamble.ChapterScenePool.ByType", this, sceneType);
    switch (sceneType) {
        case Table::SCENE_TYPE_START:
            return &startByDifficultyDic;
        case Table::SCENE_TYPE_NORMAL:
            return &normalByDifficultyDic;
        case Table::SCENE_TYPE_BOSS:
            return &bossByDifficultyDic;
        case Table::SCENE_TYPE_TREASURE:
            return &treasureByDifficultyDic;
        case Table::SCENE_TYPE_SHOP:
            return &shopByDifficultyDic;
        case Table::SCENE_TYPE_HIDE:
            return &hideRoomByDifficultyDic;
        case Table::SCENE_TYPE_HOT_WAX:
            return &hotWaxRoomByDifficultyDic;
        case Table::SCENE_TYPE_CHALLENGE:
            return &challengeRoomByDifficultyDic;
        case Table::SCENE_TYPE_BOSS_CHALLENGE:
            return &bossChallengeRoomByDifficultyDic;
        case Table::SCENE_TYPE_ROLLING:
            return &gambleRoomByDifficultyDic;
        default:
            return nullptr;
    }
}

// The pools sit behind unique_ptr, so the returned pointer stays valid when chapterDic grows.
SceneTableManager::ChapterScenePool* SceneTableManager::FindChapter(int32_t chapter) const {
    TAMBLE_PATCH(SceneTableManager::ChapterScenePool*, "Tamble.SceneTableManager.FindChapter", this, chapter);
    for (const auto& [c, pool] : chapterDic)
        if (c == chapter) return pool.get();
    return nullptr;
}

// Makes a pool at the first row of a new difficulty, so a difficulty occurs once per dictionary.
// The pool keeps a bare pointer, so the row must stay alive and in place. A row added while
// tempList still has entries is first drawn after the next refill.
void SceneTableManager::AddToDic(Table::SCENE* row, PoolDic& poolDic) {
    TAMBLE_PATCH(void, "Tamble.SceneTableManager.AddToDic", row, poolDic);
    for (auto& [difficulty, pool] : poolDic) {
        if (difficulty == row->difficulty()) {
            pool->origList.push_back(row);
            return;
        }
    }
    auto pool = std::make_unique<ScenePool>();
    pool->origList.push_back(row);
    poolDic.emplace_back(row->difficulty(), std::move(pool));
}

void SceneTableManager::OneTblHandled(Table::SCENE& row) {
    TAMBLE_PATCH(void, "Tamble.SceneTableManager.OneTblHandled", this, row);
    ChapterScenePool* chapter = FindChapter(row.chapter());
    if (chapter == nullptr) {
        chapterDic.emplace_back(row.chapter(), std::make_unique<ChapterScenePool>());
        chapter = chapterDic.back().second.get();
    }
    const int32_t type = row.scene_type();
    // Rows generated in AllTblHandled pass this test because they get no monster list. A start row
    // of weight 0 is kept out, so it cannot serve as the template there either.
    if (type == Table::SCENE_TYPE_NORMAL && row.monster_list_size() != 0) return;
    if (type == Table::SCENE_TYPE_START && row.random_weight() == 0) return;
    // The home row and any other type are not pooled.
    if (PoolDic* dic = chapter->ByType(type)) AddToDic(&row, *dic);
}

void SceneTableManager::AllTblHandled() {
    TAMBLE_PATCH(void, "Tamble.SceneTableManager.AllTblHandled", this);
    // Index-based: generated rows may add chapter pools while this walks them.
    const size_t chapters = chapterDic.size();
    for (size_t c = 0; c < chapters; ++c) {
        ChapterScenePool* chapter = chapterDic[c].second.get();
        if (chapter->startByDifficultyDic.empty()) continue;
        // Only the first start pool, even when its list is empty.
        ScenePool* start = chapter->startByDifficultyDic.front().second.get();
        if (start == nullptr || start->origList.empty()) continue;
        // Rows never move, and the rows added below go to the normal pools, not this list.
        const Table::SCENE& template_ = *start->origList.front();
        // Ids restart at 10000 in every chapter; the keys still differ because the chapter is part
        // of them. Three level names give 10000, 10001 and 10002.
        uint32_t id = 10000;
        for (const std::string& level : ScenePoolSources::Get().LevelNames(template_.bundle_name())) {
            auto row = std::make_unique<Table::SCENE>();
            row->set_id(id++);
            row->set_scene_type(Table::SCENE_TYPE_NORMAL);
            row->set_difficulty(template_.difficulty());
            row->set_chapter(template_.chapter());
            row->set_bundle_name(template_.bundle_name());
            if (template_.has_audio()) *row->mutable_audio() = template_.audio();
            row->set_file_name(level);
            row->set_random_weight(100);
            AddTable(std::move(row));
        }
    }
}

// Null means that no pool matches or that the pool has no rows; other difficulties are not tried.
Table::SCENE* SceneTableManager::GetRandomSceneTable(int32_t chapter, int32_t type, int32_t difficulty) {
    TAMBLE_PATCH(Table::SCENE*, "Tamble.SceneTableManager.GetRandomSceneTable", this, chapter, type,
                 difficulty);
    ChapterScenePool* pools = FindChapter(chapter);
    if (pools == nullptr) return nullptr;
    PoolDic* dic = pools->ByType(type);
    if (dic == nullptr) return nullptr;
    return GetRandomTable(chapter, difficulty, *dic);
}

// Picks in one pass: each row replaces the choice so far with a chance of about its weight over
// the running total. With weights 100 and 300 the first row is taken at once, and the second
// replaces it when its draw, from 0 up to 400, is 100 or more, about three times in four. The
// chosen row leaves tempList, so none repeats until the list runs out and is refilled from
// origList.
Table::SCENE* SceneTableManager::GetRandomTable(int32_t /*chapter*/, int32_t difficulty, PoolDic& poolDic) {
    TAMBLE_PATCH(Table::SCENE*, "Tamble.SceneTableManager.GetRandomTable", this, difficulty, poolDic);
    ScenePool* pool = nullptr;
    for (auto& [d, p] : poolDic)
        if (d == difficulty) pool = p.get();
    if (pool == nullptr) return nullptr;
    if (pool->tempList.empty()) pool->tempList = pool->origList;
    if (pool->tempList.empty()) return nullptr;

    Table::SCENE* choice = nullptr;
    int32_t total = 0;
    for (Table::SCENE* row : pool->tempList) {
        const int32_t w = GetWeight(*row);
        // Unsigned addition makes an overflowing total wrap, where signed addition would be
        // undefined.
        const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(w));
        // Inclusive on the seeded stream, one draw per row even of weight 0; kept so saved runs replay.
        int32_t r = 0;
        if (!ScenePoolSources::Get().LayoutDraw(0, next, r)) r = UnseededRange(0, next);
        if (r >= total) choice = row;
        total = next;
    }
    // The first row is compared with a total of 0, so a draw of 0 or more selects it. That leaves
    // choice set here, and erase needs the find to succeed.
    pool->tempList.erase(std::find(pool->tempList.begin(), pool->tempList.end(), choice));
    return choice;
}

const Table::MonsterInfo* SceneTableManager::GetRandomMonster(int32_t chapter, int32_t difficulty) {
    TAMBLE_PATCH(const Table::MonsterInfo*, "Tamble.SceneTableManager.GetRandomMonster", this, chapter,
                 difficulty);
    ChapterScenePool* pools = FindChapter(chapter);
    if (pools == nullptr) return nullptr;
    ScenePool* pool = nullptr;
    for (auto& [d, p] : pools->normalByDifficultyDic)
        if (d == difficulty) pool = p.get();
    if (pool == nullptr) return nullptr;
    std::vector<const Table::MonsterInfo*> all;
    for (const Table::SCENE* row : pool->origList) {
        for (const Table::MonsterInfo& info : row->monster_list()) {
            // Id and count together make an entry: id 7 with count 2 enters once however many rows
            // list it, while id 7 with count 3 is an entry of its own.
            const bool seen = std::any_of(all.begin(), all.end(), [&](const Table::MonsterInfo* m) {
                return m->id() == info.id() && m->count() == info.count();
            });
            if (!seen) all.push_back(&info);
        }
    }
    if (all.empty()) return nullptr;
    return all[static_cast<size_t>(UnseededRange(0, static_cast<int32_t>(all.size())))];
}

// An empty tempList is refilled at the next draw, so every pool starts a new pass with all its
// rows.
void SceneTableManager::ClearPoolTempList() {
    TAMBLE_PATCH(void, "Tamble.SceneTableManager.ClearPoolTempList", this);
    for (auto& [c, chapter] : chapterDic) {
        for (PoolDic* dic :
             {&chapter->startByDifficultyDic, &chapter->normalByDifficultyDic, &chapter->normalByDifficultyDicTemp,
              &chapter->bossByDifficultyDic, &chapter->treasureByDifficultyDic, &chapter->shopByDifficultyDic,
              &chapter->hideRoomByDifficultyDic, &chapter->hotWaxRoomByDifficultyDic,
              &chapter->challengeRoomByDifficultyDic, &chapter->bossChallengeRoomByDifficultyDic,
              &chapter->gambleRoomByDifficultyDic})
            for (auto& [d, pool] : *dic) pool->tempList.clear();
    }
}

}  // namespace Tamble
