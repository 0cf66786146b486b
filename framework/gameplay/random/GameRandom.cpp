/*
 * Builds and restores the root stream of a run. The constructor looks up the curated seed row,
 * filters the unlocked items, seeds 18 pools with one root draw each and, without a curated row,
 * draws the expected item group. Chapter streams are added later, on demand. Because pool seeds
 * and later draws all come from one sequence, the order of root draws must stay fixed for a seed
 * to give the same run. Reset brings a loaded tree back to its saved positions without rebuilding
 * the lists.
 */
#include "framework/gameplay/random/GameRandom.h"

#include <algorithm>
#include <cstdio>

#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/ChestSilverEntityPool.h"
#include "framework/gameplay/random/RandomRunContext.h"
#include "table.pb.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"

namespace framework {

// Not owned: the destructor clears it, so it never outlives the root it points to.
GameRandom* GameRandom::current = nullptr;

namespace {

std::vector<uint32_t> Ids(const std::vector<Table::ITEM*>& rows) {
    std::vector<uint32_t> ids;
    ids.reserve(rows.size());
    for (const auto* r : rows) ids.push_back(r->id());
    return ids;
}

std::vector<uint32_t> HolderPool(Table::HoarderType type) {
    return Tamble::ItemPoolTableManager::Instance().GetItemPool(type);
}

// Erases one occurrence only and keeps the order of the rest; a second copy of the id stays.
// Returns false when the id is absent.
bool RemoveFirst(std::vector<uint32_t>& v, uint32_t id) {
    auto it = std::find(v.begin(), v.end(), id);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

const Table::GAME_SEED* FindSeedRow(int32_t seed) {
    return Tamble::SeedTableManager::Instance().TryGetValue(static_cast<int64_t>(seed));
}

}  // namespace

// The seed row comes first because BuildAvailableItems reads its exclusions, and the item list
// must be ready before BuildPools hands it to AllItemPool.
GameRandom::GameRandom(int32_t seed) : TamblRandom(seed) {
    MakeCurrent();
    stbl = FindSeedRow(seed);
    BuildAvailableItems();
    BuildPools();
    // A curated seed skips these draws, so its root stream stands at 18 draws here and
    // ExpectItemGroup stays empty.
    if (stbl == nullptr) ChooseExpectedGroup();
    ShowSeed();
}

// The comparisons matter when a newer root has already taken over: destroying the older one must
// leave the newer one registered.
GameRandom::~GameRandom() {
    if (current == this) current = nullptr;
    if (EntityPool::runItems == this) EntityPool::runItems = nullptr;
}

void GameRandom::MakeCurrent() {
    current = this;
    EntityPool::runItems = this;
}

void GameRandom::BuildAvailableItems() {
    allItemList.clear();
    auto& context = RandomRunContext::Get();
    for (const Table::ITEM* row : Tamble::ItemTableManager::Instance().itemAPTEList) {
        // Items that need no fragments are available from the start.
        if (row->unlock_slice_count() <= 0) {
            allItemList.push_back(row->id());
            continue;
        }
        // Fragment counters are keyed by the fragment row's id, the item id plus 1000000.
        const uint32_t fragmentId = row->id() + Tamble::ItemTableManager::sliceItemIDAdd;
        std::optional<int32_t> count = context.FragmentCount(fragmentId);
        // No counter means still locked. With an unlock count of 3, a counter of 2 keeps the item
        // out and 3 lets it in.
        if (count && *count >= row->unlock_slice_count()) allItemList.push_back(row->id());
    }
    // Exclusions touch this list only; the holder and category pools built later still contain
    // those ids.
    if (stbl != nullptr) {
        for (uint32_t id : stbl->excludeitemlist()) RemoveFirst(allItemList, id);
    }
}

void GameRandom::BuildPools() {
    // One root draw per pool, in this order; building a pool draws only on the pool's own stream.
    auto& items = Tamble::ItemTableManager::Instance();
    // Inserting, removing or moving a pool shifts the seed of each pool after it and every later
    // root draw.
    AllItemPool = std::make_shared<EntityPool>(Next(), allItemList);
    shopEntityPool = std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_SHOP));
    bossRoomEntityPool = std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_BOSS));
    hideRoomEntityPool = std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_HIDE));
    hotWaxRoomEntityPool = std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_HOT_WAX));
    tresureEntityPool = std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_TREASURE));
    ChestSilverEntityPool =
        std::make_shared<Tamble::ChestSilverEntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_CHEST_SILVER));
    ChestGoldEntityPool = std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_CHEST_GOLD));
    MachineCoinEntityPool =
        std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_MACHINE_COIN));
    MachineHeartEntityPool =
        std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_MACHINE_HEART));
    MachineGreenCrystalEntityPool =
        std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_MACHINE_GREEN_CRYSTAL));
    MachineBombEntityPool =
        std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_MACHINE_BOMB));
    BossChallengeEntityPool =
        std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_BOSS_CHALLENGE));
    ChallengeEntityPool = std::make_shared<EntityPool>(Next(), HolderPool(Table::HOARDER_TYPE_CHALLENGE));
    // The last four pools take whole item table lists, without the unlock filter or the
    // exclusions.
    TrinketEntityPool = std::make_shared<EntityPool>(Next(), Ids(items.itemTrinketList));
    PassiveEntityPool = std::make_shared<EntityPool>(Next(), Ids(items.itemPassiveList));
    ActiveEntityPool = std::make_shared<EntityPool>(Next(), Ids(items.itemActiveList));
    WeaponEntityPool = std::make_shared<EntityPool>(Next(), Ids(items.itemEquipList));
}

void GameRandom::ChooseExpectedGroup() {
    const Table::ITEM_PROBABILITY* p =
        Tamble::ItemProbabilityTableManager::Instance().GetProbabilityByTryCount(
            RandomRunContext::Get().TryCount());
    if (p == nullptr) return;
    int32_t sum = 0;
    int32_t lev = 0;
    // The last index whose draw passes the sum wins. With weights 50, 30, 20 the draws range over
    // 0..50, 0..80 and 0..100; a second draw of 60 beats 50 and sets level 1, then a third of 75
    // does not beat 80, so level 1 stays. A weight of 0 can never win.
    for (int i = 0; i < p->weight_size(); ++i) {
        const int32_t w = p->weight(i);
        int32_t b = Next(static_cast<int32_t>(static_cast<uint32_t>(w) + static_cast<uint32_t>(sum)));
        // Strictly above the running sum, one root draw per weight; kept so saved runs replay.
        if (b > sum) lev = i;
        sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(w));
    }
    const Table::ITEM_GROUP* group = Tamble::ItemGroupTableManager::Instance().GetGroupByLevel(lev);
    if (group == nullptr) return;
    for (uint32_t id : group->dropitemlist()) ExpectItemGroup.push_back(id);
}

void GameRandom::ShowSeed() const {
    // Eight hex digits and the terminator fit. A seed of 255 shows as 000000FF and -1 as FFFFFFFF.
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(static_cast<uint32_t>(seed)));
    RandomRunContext::Get().ShowSeedLabel(text);
}

Tamble::ChapterRandom* GameRandom::AddChild(int32_t id) {
    // The signed 64-bit comparison keeps a negative id from turning into a huge unsigned bound.
    // With an empty list and id 2, the loop adds chapters 0 and 1, and chapter 2 is appended
    // below.
    while (static_cast<int64_t>(listChapter.size()) < id) {
        const int32_t count = static_cast<int32_t>(listChapter.size());
        listChapter.push_back(std::make_shared<Tamble::ChapterRandom>(count, this));
    }
    if (auto* found = GetChapterRandom(id)) return found;
    listChapter.push_back(std::make_shared<Tamble::ChapterRandom>(id, this));
    return listChapter.back().get();
}

// Matches the stored chapter index, not the list position. The list keeps ownership of the
// returned stream.
Tamble::ChapterRandom* GameRandom::GetChapterRandom(int32_t chapterIndex) const {
    for (const auto& c : listChapter) {
        if (c && c->chapterIndex == chapterIndex) return c.get();
    }
    return nullptr;
}

// Callers get the pool's live list, so their edits change the pool itself; the member fallback
// gives the reference something to bind to when no pool exists.
std::vector<uint32_t>& GameRandom::AvailableIds() {
    return AllItemPool ? AllItemPool->listEntityPool : m_NoItems;
}

bool GameRandom::AllItemContaintId(uint32_t id) const {
    if (!AllItemPool) return false;
    const auto& l = AllItemPool->listEntityPool;
    return std::find(l.begin(), l.end(), id) != l.end();
}

// Takes one copy out of the whole-run pool and the four category pools; shop, room, chest and
// machine pools keep theirs.
void GameRandom::RemoveItem(uint32_t id) {
    for (const auto& pool :
         {AllItemPool, PassiveEntityPool, ActiveEntityPool, TrinketEntityPool, WeaponEntityPool}) {
        if (pool) RemoveFirst(pool->listEntityPool, id);
    }
}

void GameRandom::Reset() {
    TamblRandom::Reset();
    MakeCurrent();
    stbl = FindSeedRow(seed);
    // A pool added to BuildPools needs an entry here too, or after loading it has no generator and
    // its first draw throws.
    const std::shared_ptr<BaseRandom> pools[] = {
        shopEntityPool,
        bossRoomEntityPool,
        hideRoomEntityPool,
        hotWaxRoomEntityPool,
        AllItemPool,
        tresureEntityPool,
        ChestSilverEntityPool,
        ChestGoldEntityPool,
        MachineCoinEntityPool,
        MachineHeartEntityPool,
        MachineGreenCrystalEntityPool,
        MachineBombEntityPool,
        BossChallengeEntityPool,
        ChallengeEntityPool,
        TrinketEntityPool,
        PassiveEntityPool,
        ActiveEntityPool,
        WeaponEntityPool,
    };
    for (const auto& pool : pools) {
        // A null entry, such as a pool absent from the loaded record, is skipped.
        if (pool) pool->Reset();
    }
    for (const auto& chapter : listChapter) {
        if (chapter) chapter->Reset();
    }
    ShowSeed();
}

}  // namespace framework
