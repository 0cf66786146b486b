// Indexes the managers build while rows are added, and the packed keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"
#include "tables/MonsterTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/TableCodec.h"
#include "tables/TableEnums.h"

namespace {

using tabletest::AssetBytes;
using tabletest::FakePlatform;

// Turns the array into asset bytes and feeds them to OnResLoaded, so a test fills a manager
// through its load entry and not row by row. The byte string dies when Load returns, so nothing a
// test reads later may depend on that pointer.
template <class Mgr, class Array>
void Load(Mgr& mgr, const Array& array) {
    const std::string bytes = AssetBytes(array);
    mgr.OnResLoaded(&bytes);
}

// Keeps the order of the list, so comparing the result with an expected vector verifies order as
// well as membership. It reads through every pointer, so a list holding null must not be passed
// in.
std::vector<uint32_t> Ids(const std::vector<Table::ITEM*>& rows) {
    std::vector<uint32_t> ids;
    for (const auto* r : rows) ids.push_back(r->id());
    return ids;
}

// The returned row still belongs to the array; callers use the pointer to fill further fields
// before the array is loaded. A null effect leaves the field unset, while "" sets it to an empty
// text. The unlock count and the pool are written even when they are 0.
Table::ITEM* AddItem(Table::ITEM_ARRAY& a, uint32_t id, Table::ItemType type, const char* effect,
                     int unlock = 0, uint32_t pool = 0) {
    auto* r = a.add_rows();
    r->set_id(id);
    r->set_item_type(type);
    if (effect) r->set_effect_func(effect);
    r->set_unlock_slice_count(unlock);
    r->set_random_pool(pool);
    return r;
}

// A small item table covering every branch of the item index.
class ItemIndexFixture : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so every test starts from a freshly loaded manager and
    // may change its lists. The array has to be complete before Load, because Load encodes it as
    // it stands at that moment.
    void SetUp() override {
        // The one row with an extended tip, a description parameter, a property and an icon. The
        // fragment test needs these nested fields to tell a copied message from a shared one. Its
        // pool number 1 is used by no other row.
        auto* sword = AddItem(items, 10, Table::ITEM_TYPE_WEAPON, nullptr, 2, 1);
        sword->set_tip_ext_id(Table::ITEM_TIP_EXT_HP_TO_ATK);
        sword->add_desc_parameters(5);
        sword->add_prop_info_list()->set_prop_name("GJ");
        sword->mutable_icon_config()->set_asset("sword");
        AddItem(items, 20, Table::ITEM_TYPE_ACTIVE, "ACTIVE_20", 0, 2);
        AddItem(items, 21, Table::ITEM_TYPE_ACTIVE, "", 3);  // counted, no list, no fragment
        AddItem(items, 30, Table::ITEM_TYPE_PASSIVE, "PASSIVE_30", 1, 2);
        AddItem(items, 31, Table::ITEM_TYPE_PASSIVE, "PASSIVE_31");
        AddItem(items, 32, Table::ITEM_TYPE_PASSIVE, "PASSIVE_32", -1);  // in no list at all
        AddItem(items, 40, Table::ITEM_TYPE_TRINKET, "TRINKET_40");
        // Rows 50 and 51 are both cards with different effect texts: 50 is expected in the skill
        // card list and 51 in the plain card list.
        AddItem(items, 50, Table::ITEM_TYPE_CARD, "SKILL", 0, 3);
        AddItem(items, 51, Table::ITEM_TYPE_CARD, "CARD_51");
        // A kind that goes to no item list and makes no fragment. The item pool test can therefore
        // get 101 only by naming its id.
        AddItem(items, 101, Table::ITEM_TYPE_COIN, nullptr);
        Load(mgr, items);
    }

    // The platform is passed to nobody, yet the errors reported during a load arrive in its list,
    // so it is declared first and outlives the other members. The loader in turn must come before
    // the manager, which takes its address while being built.
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::ItemTableManager mgr{&loader};
    Table::ITEM_ARRAY items;
};

// Covers which kind and effect text puts a row on which list. Row 21 has an empty effect and is
// missing from the active list and from the combined one, though it still counts among the items
// that need fragments.
TEST_F(ItemIndexFixture, ListsHoldTheRowsOfEachKind) {
    EXPECT_EQ(Ids(mgr.itemEquipList), (std::vector<uint32_t>{10}));
    EXPECT_EQ(Ids(mgr.itemActiveList), (std::vector<uint32_t>{20}));
    EXPECT_EQ(Ids(mgr.itemPassiveList), (std::vector<uint32_t>{30, 31}));
    EXPECT_EQ(Ids(mgr.itemTrinketList), (std::vector<uint32_t>{40}));
    EXPECT_EQ(Ids(mgr.itemSkillCardList), (std::vector<uint32_t>{50}));
    EXPECT_EQ(Ids(mgr.itemCardList), (std::vector<uint32_t>{51}));
    // The combined list holds weapons, actives, passives and trinkets in load order, without the
    // cards 50 and 51.
    EXPECT_EQ(Ids(mgr.itemAPTEList), (std::vector<uint32_t>{10, 20, 30, 31, 40}));
    // Counts rows with a positive unlock count, not the fragments needed: the counts 2, 3 and 1
    // give 3 and not 6, and the -1 of row 32 adds nothing.
    EXPECT_EQ(mgr.ItemSliceCount, 3);  // 10, 21 and 30 need fragments; fragments are not counted
    EXPECT_NE(mgr.TryGetValue(32), nullptr);
    EXPECT_TRUE(platform.errors.empty());
}

// Covers where the made fragments stand in the table, what they take over from their item, and how
// they are grouped by pool number.
TEST_F(ItemIndexFixture, FragmentsFollowTheirItemAndAreDeepCopies) {
    std::vector<uint32_t> order;
    for (const auto& [key, row] : mgr.GetDictionary()) order.push_back(key);
    // The dictionary walks in insertion order, and a fragment has its item's id plus 1000000, so
    // 10 is followed at once by 1000010. Weapon 10 gets one without any effect text. No fragment
    // follows 21 (empty effect), 32 (negative unlock count) or 101 (a coin).
    EXPECT_EQ(order, (std::vector<uint32_t>{10, 1000010, 20, 1000020, 21, 30, 1000030, 31, 1000031, 32, 40,
                                            1000040, 50, 1000050, 51, 1000051, 101}));

    struct Case {
        uint32_t id;
        Table::ItemType kind;
    };
    for (const Case& c :
         {Case{1000010, Table::ITEM_TYPE_WEAPON_SLICE}, Case{1000020, Table::ITEM_TYPE_ACTIVE_SLICE},
          Case{1000030, Table::ITEM_TYPE_PASSIVE_SLICE}, Case{1000040, Table::ITEM_TYPE_TRINKET_SLICE},
          Case{1000050, Table::ITEM_TYPE_CARD_SLICE}}) {
        const Table::ITEM* slice = mgr.TryGetValue(c.id);
        // Stops the test here, since the next line reads through the pointer.
        ASSERT_NE(slice, nullptr) << c.id;
        EXPECT_EQ(Table::Typed::item_type(*slice), c.kind) << c.id;
        // The way back from fragment to item: 1000010 gives 10, and adding 1000000 gives the
        // fragment's id again.
        EXPECT_EQ(Tamble::ItemTableManager::GetSliceItemId(c.id) + 1000000, c.id);
    }
    const Table::ITEM* sword = mgr.TryGetValue(10);
    const Table::ITEM* slice = mgr.TryGetValue(1000010);
    // The extended tip is the field that does not carry over: the sword has
    // ITEM_TIP_EXT_HP_TO_ATK, its fragment the invalid value. The unlock count, pool and icon
    // below are taken over unchanged.
    EXPECT_EQ(slice->tip_ext_id(), Table::ITEM_TIP_EXT_INVALID);
    EXPECT_EQ(slice->unlock_slice_count(), 2);
    EXPECT_EQ(slice->random_pool(), 1u);
    EXPECT_EQ(slice->icon_config().asset(), "sword");
    // Equal contents at different addresses: the fragment owns its nested messages and lists. Were
    // they shared, a change to the item's icon would show up in the fragment too.
    EXPECT_NE(&slice->icon_config(), &sword->icon_config());
    EXPECT_NE(&slice->desc_parameters(), &sword->desc_parameters());
    EXPECT_EQ(slice->prop_info_list(0).prop_name(), "GJ");

    // The lists are keyed by the item's pool number. Items 20 and 30 both have pool 2, so their
    // fragments share a list in load order. Items added without a pool number land under 0.
    EXPECT_EQ(Ids(mgr.chapterToItemSliceList[1]), (std::vector<uint32_t>{1000010}));
    EXPECT_EQ(Ids(mgr.chapterToItemSliceList[2]), (std::vector<uint32_t>{1000020, 1000030}));
    EXPECT_EQ(Ids(mgr.chapterToItemSliceList[0]), (std::vector<uint32_t>{1000031, 1000040, 1000051}));
    EXPECT_EQ(Ids(mgr.chapterToItemSliceList[3]), (std::vector<uint32_t>{1000050}));
}

// The pool manager receives the item manager and turns an item kind into that manager's list, so
// the items must be loaded before the pools. SetUp has done that.
TEST_F(ItemIndexFixture, ItemPoolsFollowKindsIdsAndExclusions) {
    Tamble::ItemPoolTableManager pools{&loader, &mgr};
    Table::ITEM_POOL_ARRAY a;
    auto* base = a.add_rows();  // default pool
    // The weapon kind expands to the weapon list {10} and the named id 101 follows, giving {10,
    // 101}.
    base->set_hoarder_type(Table::HOARDER_TYPE_INVALID);
    base->add_item_type(Table::ITEM_TYPE_WEAPON);
    base->add_item_id(101);
    // The boss pool step by step: the passive kind gives 30 and 31, the named id adds a second 30,
    // and the exclusion removes the first one, leaving {31, 30}. The second boss row adds trinket
    // 40 and excludes 31, which came from the first row, so {30, 40} remains.
    auto* boss = a.add_rows();
    boss->set_hoarder_type(Table::HOARDER_TYPE_BOSS);
    boss->add_item_type(Table::ITEM_TYPE_PASSIVE);
    boss->add_item_id(30);
    boss->add_excludeitemlist(30);  // only the first occurrence goes
    boss->add_excludeitemlist(77);  // absent: nothing
    auto* boss2 = a.add_rows();     // same holder kind: a duplicate key, ids still join
    boss2->set_hoarder_type(Table::HOARDER_TYPE_BOSS);
    boss2->add_item_type(Table::ITEM_TYPE_TRINKET);
    boss2->add_item_type(Table::ITEM_TYPE_CARD);  // no list for cards: adds nothing
    boss2->add_excludeitemlist(31);
    Load(pools, a);

    struct Case {
        Table::HoarderType kind;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        {Table::HOARDER_TYPE_INVALID, {10, 101}},
        {Table::HOARDER_TYPE_BOSS, {30, 40}},
        {Table::HOARDER_TYPE_SHOP, {10, 101}},  // empty kinds copy the default pool
        {Table::HOARDER_TYPE_SCENE_ITEM, {10, 101}},
    };
    for (const auto& c : cases) EXPECT_EQ(pools.GetItemPool(c.kind), c.ids) << c.kind;
    // A kind without rows gets its own copy of the default pool. The id pushed into the shop's
    // pool must leave the default at its two entries.
    EXPECT_NE(&pools.GetItemPool(Table::HOARDER_TYPE_SHOP), &pools.GetItemPool(Table::HOARDER_TYPE_INVALID));
    pools.GetItemPool(Table::HOARDER_TYPE_SHOP).push_back(1);
    EXPECT_EQ(pools.GetItemPool(Table::HOARDER_TYPE_INVALID).size(), 2u);
    // One error for the repeated boss key and one for the card kind that has no list. Neither
    // stops the rest of the second boss row from being applied.
    EXPECT_EQ(platform.errors.size(), 2u);
    EXPECT_TRUE(platform.HasErrorContaining("Table.ITEM_POOL键值重复:hoarder_type=HOARDER_TYPE_BOSS"));
    EXPECT_TRUE(platform.HasErrorContaining("ITEM_TYPE_CARD"));
}

// Groups rows by holder kind, and unlike the item pools, kinds without rows share the default's
// row pointers.
TEST(ConsumablePoolIndex, RowsByHolderKindSharedWithTheDefault) {
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::ConsumablePoolTableManager mgr{&loader};
    Table::CONSUMABLE_POOL_ARRAY a;
    // Each entry is holder kind, item and weight. The last one repeats the key (0, coin) of the
    // first with another weight, so the key is refused while the pool still receives the row.
    for (auto [kind, item, weight] :
         {std::tuple{0, Table::ITEM_TYPE_COIN, 5}, std::tuple{0, Table::ITEM_TYPE_BOMB, 2},
          std::tuple{10, Table::ITEM_TYPE_COIN, 9}, std::tuple{0, Table::ITEM_TYPE_COIN, 1}}) {
        auto* r = a.add_rows();
        r->set_hoarder_type(kind);
        r->set_item_type(item);
        r->set_item_weight(weight);
    }
    Load(mgr, a);
    EXPECT_EQ(
        platform.errors,
        (std::vector<std::string>{
            "Table.CONSUMABLE_POOL键值重复:hoarder_type=HOARDER_TYPE_INVALID;item_type=ITEM_TYPE_COIN"}));
    // Three rows and not two: the coin row with the repeated key is in the pool as well.
    EXPECT_EQ(mgr.GetConsumablePool(Table::HOARDER_TYPE_INVALID).size(), 3u);
    // Kind 10 has a row of its own, so nothing from the default pool is mixed in: one row, with
    // weight 9.
    ASSERT_EQ(mgr.GetConsumablePool(Table::HOARDER_TYPE_CHEST_NORMAL).size(), 1u);
    EXPECT_EQ(mgr.GetConsumablePool(Table::HOARDER_TYPE_CHEST_NORMAL)[0]->item_weight(), 9);
    // Empty kinds hold the default pool's own rows.
    EXPECT_EQ(mgr.GetConsumablePool(Table::HOARDER_TYPE_SHOP)[1],
              mgr.GetConsumablePool(Table::HOARDER_TYPE_INVALID)[1]);
    // A kind outside the enum's range yields an empty pool, not the default one.
    EXPECT_TRUE(mgr.GetConsumablePool(static_cast<Table::HoarderType>(-1)).empty());
}

// Groups of a level above 0 are handed out without replacement, while level 0 can be drawn again
// and again.
TEST(ItemGroupIndex, LevelGroupsArePickedOnceLevelZeroStays) {
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::ItemGroupTableManager mgr{&loader};
    Table::ITEM_GROUP_ARRAY a;
    for (auto [id, lev] : {std::pair{1, 0}, std::pair{2, 2}, std::pair{3, 2}, std::pair{4, 2}}) {
        auto* r = a.add_rows();
        r->set_id(id);
        r->set_lev(lev);
    }
    Load(mgr, a);
    // The draws act as positions in what is left of level 2. From {2, 3, 4} draw 1 takes group 3,
    // from {2, 4} draw 1 takes group 4, and draw 0 takes the remaining 2. The other zeros are
    // there for later calls.
    platform.draws = {1, 1, 0, 0, 0};
    std::vector<uint32_t> picked;
    for (int i = 0; i < 3; ++i) picked.push_back(mgr.GetGroupByLevel(2)->id());
    EXPECT_EQ(picked, (std::vector<uint32_t>{3, 4, 2}));
    // A used-up level answers null and does not start over, the same answer as for level 7, which
    // never had a group.
    EXPECT_EQ(mgr.GetGroupByLevel(2), nullptr);
    // Asked twice on purpose: the second call finds the group again because level 0 does not give
    // its rows away.
    EXPECT_EQ(mgr.GetGroupByLevel(0)->id(), 1u);
    EXPECT_EQ(mgr.GetGroupByLevel(0)->id(), 1u);
    EXPECT_EQ(mgr.GetGroupByLevel(7), nullptr);
}

TEST(ItemProbabilityIndex, RowInForceForATryCount) {
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::ItemProbabilityTableManager mgr{&loader};
    Table::ITEM_PROBABILITY_ARRAY a;
    for (uint32_t id : {0u, 5u, 10u}) a.add_rows()->set_id(id);
    Load(mgr, a);
    struct Case {
        int tryCount;
        int expectedId;  // -1: no row
    };
    // A row serves the try counts above its id up to and including the next row's id: 3 and 5 lie
    // in (0, 5] and get row 0, while 7 and 10 lie in (5, 10] and get row 5. Counts of 0 or less,
    // or beyond the last id, get no row.
    for (const Case& c : {Case{-3, -1}, Case{0, -1}, Case{3, 0}, Case{5, 0}, Case{7, 5}, Case{10, 5},
                          Case{11, -1}, Case{1000, -1}}) {
        const auto* row = mgr.GetProbabilityByTryCount(c.tryCount);
        // Stands in for a null row; it cannot be confused with a found one, as the ids loaded here
        // are 0, 5 and 10.
        EXPECT_EQ(row ? static_cast<int>(row->id()) : -1, c.expectedId) << c.tryCount;
    }
}

// Covers the lists by chapter and by chapter with difficulty. Leaving a row out of them does not
// remove it from the table itself.
TEST(MonsterIndex, BossesAndNegativeChaptersStayOutOfTheDraws) {
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::MonsterTableManager mgr{&loader};
    Table::MONSTER_ARRAY a;
    struct Row {
        uint32_t id;
        int chapter;
        Table::MonsterType type;
        int diff;
        bool chapterSet;
    };
    // Row 6 returns to chapter 1 after row 5 of chapter 0, so the index has to find the list it
    // began earlier and not merely extend the latest one.
    for (const Row& r :
         {Row{1, 1, Table::MONSTER_TYPE_NORMAL, 0, true}, Row{2, 1, Table::MONSTER_TYPE_BOSS, 0, true},
          Row{3, -1, Table::MONSTER_TYPE_NORMAL, 0, true}, Row{4, 1, Table::MONSTER_TYPE_NORMAL, 2, true},
          Row{5, 0, Table::MONSTER_TYPE_NORMAL, 0, false}, Row{6, 1, Table::MONSTER_TYPE_NORMAL, 0, true}}) {
        auto* m = a.add_rows();
        m->set_id(r.id);
        // Row 5 leaves the chapter unset, which is a different input from writing 0, though both
        // are expected to read as 0.
        if (r.chapterSet) m->set_chapter(r.chapter);
        m->set_type(r.type);
        m->set_diff(r.diff);
    }
    Load(mgr, a);
    auto ids = [](const std::vector<Table::MONSTER*>& v) {
        std::vector<uint32_t> out;
        for (auto* m : v) out.push_back(m->id());
        return out;
    };
    EXPECT_EQ(ids(mgr.dicMonsterChapterToMonster[1]), (std::vector<uint32_t>{1, 4, 6}));  // back to chapter 1
    EXPECT_EQ(ids(mgr.dicMonsterChapterToMonster[0]), (std::vector<uint32_t>{5}));  // no chapter reads 0
    // Asks with count, because a map's [] would create the very entry whose absence is being
    // verified.
    EXPECT_EQ(mgr.dicMonsterChapterToMonster.count(-1), 0u);
    EXPECT_EQ(ids(mgr.dicMonsterChapterDiffToMonster[Tamble::MonsterTableManager::MakeChapterDiffKey(1, 0)]),
              (std::vector<uint32_t>{1, 6}));
    // The key written out: chapter 1 above the low 16 bits and difficulty 2 in them give 0x10002.
    EXPECT_EQ(ids(mgr.dicMonsterChapterDiffToMonster[0x10002u]), (std::vector<uint32_t>{4}));
    // The boss and the row of chapter -1 are still found by id; only the draw lists leave them
    // out.
    EXPECT_NE(mgr.TryGetValue(2), nullptr);
    EXPECT_NE(mgr.TryGetValue(3), nullptr);
}

// A pool is found by chapter, difficulty and scene kind together, and collects one monster list
// per table row.
TEST(MonsterGroupIndex, PoolsByChapterKindAndDifficulty) {
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::MonsterGroupTableManager mgr{&loader};
    Table::MONSTER_GROUP_ARRAY a;
    struct Row {
        int id, chapter, kind, difficulty;
        uint32_t monster;
    };
    // Groups 1 and 2 agree in chapter 2, kind 4 and difficulty 1, so they form one pool with two
    // entries. Groups 3 and 4 each stand alone.
    for (const Row& r :
         {Row{1, 2, 4, 1, 100}, Row{2, 2, 4, 1, 200}, Row{3, 2, 1, 3, 300}, Row{4, 5, 1, 0, 400}}) {
        auto* g = a.add_rows();
        g->set_id(r.id);
        g->set_chapter(r.chapter);
        g->set_scene_type(r.kind);
        g->set_difficulty(r.difficulty);
        g->add_monster_list()->set_id(r.monster);
    }
    Load(mgr, a);
    // The lookup takes the difficulty before the scene kind, the reverse of the order in Row
    // above.
    const auto* pool = mgr.GetMonsterGroup(2, 1, Table::SCENE_TYPE_BOSS);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->listMonster.size(), 2u);
    EXPECT_EQ(pool->listMonster[0]->Get(0).id(), 100u);
    EXPECT_EQ(pool->listMonster[1]->Get(0).id(), 200u);
    // A chapter and kind that exist, but at a difficulty without groups: null, with no fallback to
    // difficulty 1.
    EXPECT_EQ(mgr.GetMonsterGroup(2, 2, Table::SCENE_TYPE_BOSS), nullptr);

    struct MaxCase {
        int chapter, max;
    };
    // The maximum runs over every scene kind of the chapter: the 3 of chapter 2 comes from group
    // 3, which is not a boss group. Chapters without groups, also -1 and 100, answer 0 like
    // chapter 5, whose only group has difficulty 0, so a 0 does not tell whether the chapter has
    // groups.
    for (const MaxCase& c : {MaxCase{2, 3}, MaxCase{5, 0}, MaxCase{7, 0}, MaxCase{100, 0}, MaxCase{-1, 0}})
        EXPECT_EQ(mgr.GetChapterMaxDifficulty(c.chapter), c.max) << c.chapter;
}

// Two managers that sort their rows by kind: only card skills enter the card list, in load order,
// and achievements are grouped under their type.
TEST(IndexedManagers, CardSkillsAndAchievementsByKind) {
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::SkillTableManager skills{&loader};
    Tamble::AchievementTableManager achievements{&loader};
    Table::SKILL_ARRAY s;
    for (auto [id, type] : {std::pair{1, Common::SKILL_TYPE_ACTIVE}, std::pair{2, Common::SKILL_TYPE_CARD},
                            std::pair{3, Common::SKILL_TYPE_CARD}}) {
        auto* r = s.add_rows();
        r->set_id(id);
        r->set_type(type);
    }
    Load(skills, s);
    ASSERT_EQ(skills.cardSkillList.size(), 2u);
    EXPECT_EQ(skills.cardSkillList[1]->id(), 3u);

    Table::ACHIEVEMENT_ARRAY ac;
    ac.add_rows()->set_id(1);  // no kind: KILL_MONSTER
    auto* boss = ac.add_rows();
    boss->set_id(2);
    boss->set_achievement_type(Table::KILL_BOSS);
    Load(achievements, ac);
    EXPECT_EQ(achievements.dicAchievement[Table::KILL_MONSTER].size(), 1u);
    EXPECT_EQ(achievements.dicAchievement[Table::KILL_BOSS][0]->id(), 2u);
}

// Packed keys against values worked out by hand.
TEST(PackedKeys, BuildersMatchTheStoredKeys) {
    struct Case {
        const char* name;
        // The builders return signed keys, while the expected values are unsigned so that patterns
        // with the top bit set can be written in hex. The cast in the loop below brings both to
        // one type without changing the bits.
        int64_t actual;
        uint64_t expected;
    };
    using Scene = Tamble::SceneTableManager;
    // Two-part keys hold the first part above bit 32 and the second below it. Scene keys hold four
    // parts of 16 bits: chapter 1, kind 4, difficulty 2 and id 5 give 0x0001000400020005. A
    // negative part is widened with its sign, so its ones cover all parts above it: difficulty -1
    // leaves only the id 5 readable. A chapter keeps its low 16 bits, so 65537 packs like chapter
    // 1. The XOR rows show which bits a part moves: ids 5 and 6 differ by 3.
    const Case cases[] = {
        {"hero (id 7, level 2)", Tamble::HeroTableManager::MakeKey(7, 2), 0x0000000200000007ull},
        {"hero (id 0xFFFFFFFF, level -1)", Tamble::HeroTableManager::MakeKey(0xFFFFFFFFu, -1),
         0xFFFFFFFFFFFFFFFFull},
        {"talent 109 level 2", Tamble::AttrNodeLevTableManager::MakeKey(Table::ATTR_NODE_TYPE_ATTACK, 2),
         (109ull << 32) | 2},
        {"talent level -1 widened",
         Tamble::AttrNodeLevTableManager::MakeKey(Table::ATTR_NODE_TYPE_ATTACK, -1), 0xFFFFFFFFFFFFFFFFull},
        {"consumable (chest 10, coin 101)", Tamble::ConsumablePoolTableManager::MakeKey(10, 101),
         (10ull << 32) | 101},
        {"monster pool (2, diff 1, boss)", Tamble::MonsterGroupTableManager::MakePoolKey(2, 1, 4),
         (2ull << 32) | (4ull << 16) | 1},
        {"monster pool difficulty -1", Tamble::MonsterGroupTableManager::MakePoolKey(2, -1, 4),
         0xFFFFFFFFFFFFFFFFull},
        {"monster chapter/tier", Tamble::MonsterTableManager::MakeChapterDiffKey(3, 2), 0x30002ull},
        {"scene (1, boss, 2, 5)", Scene::MakeKey(1, 4, 2, 5), 0x0001000400020005ull},
        {"scene ids differ in low bits", Scene::MakeKey(1, 4, 2, 6) ^ Scene::MakeKey(1, 4, 2, 5), 0x3ull},
        {"scene kinds differ in bits 32-47", Scene::MakeKey(1, 4, 2, 5) ^ Scene::MakeKey(1, 1, 2, 5),
         0x0000000500000000ull},
        {"scene difficulty -1", Scene::MakeKey(3, 2, -1, 5), 0xFFFFFFFFFFFF0005ull},
        {"scene chapter 65537", Scene::MakeKey(65537, 0, 0, 0), 0x0001000000000000ull},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<uint64_t>(c.actual), c.expected) << c.name;
}

// Loads two rows with the same key into each of five managers to pin the text that reports a
// repeat. The platform gathers the lines in load order, so the expected list follows the order of
// the Load calls.
TEST(PackedKeys, KeyTextsInTheDuplicateLine) {
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::SceneTableManager scenes{&loader};
    Tamble::AttrNodeLevTableManager levs{&loader};
    Tamble::AttrNodeTableManager nodes{&loader};
    Tamble::GuiderTableManager guiders{&loader};
    Tamble::SeedTableManager seeds{&loader};

    Table::SCENE_ARRAY s;
    for (int i = 0; i < 2; ++i) {
        auto* r = s.add_rows();
        r->set_chapter(-1);
        r->set_scene_type(Table::SCENE_TYPE_SHOP);
        r->set_difficulty(2);
        r->set_id(3);
    }
    Load(scenes, s);
    Table::ATTR_NODE_LEV_ARRAY l;
    for (int i = 0; i < 2; ++i) {
        auto* r = l.add_rows();
        r->set_id(Table::ATTR_NODE_TYPE_LUCK);
        r->set_lev(3);
    }
    Load(levs, l);
    Table::ATTR_NODE_ARRAY n;
    n.add_rows()->set_id(555);
    n.add_rows()->set_id(555);
    Load(nodes, n);
    Table::GUIDER_ARRAY g;
    g.add_rows()->set_id(Table::GUIDER_ID_BOMB);
    g.add_rows()->set_id(Table::GUIDER_ID_BOMB);
    Load(guiders, g);
    Table::GAME_SEED_ARRAY sd;
    sd.add_rows()->set_seed(-7);
    sd.add_rows()->set_seed(-7);
    Load(seeds, sd);

    // A key of several parts names each one, a single key prints just its value. The scene kind,
    // the talent and the guide id appear as enum names, the other numbers in decimal with their
    // sign, such as chapter=-1 and -7.
    EXPECT_EQ(platform.errors, (std::vector<std::string>{
                                   "Table.SCENE键值重复:chapter=-1;type=SCENE_TYPE_SHOP;difficulty=2;id=3",
                                   "Table.ATTR_NODE_LEV键值重复:id=ATTR_NODE_TYPE_LUCK;lev=3",
                                   "Table.ATTR_NODE键值重复:555",
                                   "Table.GUIDER键值重复:GUIDER_ID_BOMB",
                                   "Table.GAME_SEED键值重复:-7",
                               }));
    // The negative seed is widened with its sign: -7 becomes 0xFFFFFFFFFFFFFFF9, so the upper half
    // is all ones and not zero.
    EXPECT_EQ(static_cast<uint64_t>(seeds.GetDictionary()[0].first) >> 32, 0xFFFFFFFFull);
}

// The index of a table that grows past several sizes: every key finds its first row, a repeated key is
// refused wherever it comes, and rows keep their order. Ids in steps of 4096 share their low bits.
TEST(TableKeys, ManyRowsFindTheirFirstRowAndRepeatsAreRefused) {
    // Runs the same pattern through a table keyed by text and one keyed by number, so both kinds
    // of lookup are covered.
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::LocalizeWordTableManager words{&loader};
    Tamble::BuffTableManager buffs{&loader};
    Table::LOCALIZE_WORD_ARRAY w;
    Table::BUFF_ARRAY b;
    std::vector<std::string> keys, wantErrors;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 700; ++i) {
        // Short, long and empty keys; the long ones live outside the text's own buffer.
        const std::string key = i == 0  ? ""
                                : i % 3 ? "k" + std::to_string(i)
                                        : "a long text key number " + std::to_string(i);
        // Gives 7, 4103, 8199 and so on. The low 12 bits are 7 in every id, so an index that
        // looked at those bits alone would put all the rows in one place.
        const uint32_t id = static_cast<uint32_t>(i) * 4096u + 7u;
        auto* r = w.add_rows();
        r->set_key(key);
        r->set_en("first " + std::to_string(i));
        auto* c = b.add_rows();
        c->set_id(id);
        c->set_des("first " + std::to_string(i));
        keys.push_back(key);
        ids.push_back(id);
        // Repeats of an early key and of the row just added, before and after the index grows.
        if (i % 97 == 5) {
            // Repeats row i and the row halfway back. For i = 5 these are the keys "k5" and "k2"
            // and the ids 20487 and 8199. The condition holds for eight values of i up to 684,
            // which makes 32 expected errors over both tables.
            for (int back : {i, i / 2}) {
                auto* again = w.add_rows();
                again->set_key(keys[back]);
                again->set_en("second");
                wantErrors.push_back("Table.LOCALIZE_WORD键值重复:" + keys[back]);
                auto* twice = b.add_rows();
                twice->set_id(ids[back]);
                twice->set_des("second");
                wantErrors.push_back("Table.BUFF键值重复:" + std::to_string(ids[back]));
            }
        }
    }
    Load(words, w);
    Load(buffs, b);
    // The expected lines alternate between the two tables, while the real ones come from one load
    // after the other. Sorting both removes that difference and still compares how often each line
    // occurs.
    std::vector<std::string> errors = platform.errors;
    std::sort(errors.begin(), errors.end());
    std::sort(wantErrors.begin(), wantErrors.end());
    EXPECT_EQ(errors, wantErrors);
    // Only first rows count, so the size equals the number of distinct keys. The assertion also
    // guards the indexing by i in the loop below.
    ASSERT_EQ(words.GetDictionary().size(), keys.size());
    ASSERT_EQ(buffs.GetDictionary().size(), ids.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        const Table::LOCALIZE_WORD* word = words.TryGetValue(keys[i]);
        ASSERT_NE(word, nullptr);
        // The repeats carry the text "second", so finding "first" shows that a refused row did not
        // replace the earlier one.
        EXPECT_EQ(word->en(), "first " + std::to_string(i));
        EXPECT_EQ(words.GetDictionary()[i].first, keys[i]);
        const Table::BUFF* buff = buffs.TryGetValue(ids[i]);
        ASSERT_NE(buff, nullptr);
        EXPECT_EQ(buff->des(), "first " + std::to_string(i));
        EXPECT_EQ(buffs.GetDictionary()[i].first, ids[i]);
    }
    // Near misses: a key with a letter too many, and the long and short forms of the first number
    // past the loop.
    for (const std::string& missing : {"k3x", "a long text key number 700", "k700"})
        EXPECT_FALSE(words.HasKey(missing)) << missing;
    // Near misses again: a neighbour of id 7, a multiple of 4096 without the 7, the id that row
    // 700 would have had, and 0, which no row uses.
    for (uint32_t missing : {8u, 4096u, 700u * 4096u + 7u, 0u})
        EXPECT_FALSE(buffs.HasKey(missing)) << missing;
}

// Rows a manager adds in code before its file and past the file's own rows: the first are kept when the
// file's rows arrive, the last grow the table beyond the room it was given, and every row keeps its place,
// its lookup and its pool.
TEST(TableKeys, RowsAddedBeforeAndAfterTheFileKeepTheirPlace) {
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::SceneTableManager scenes{&loader};
    // Hands out an owned row, which AddGeneratedRow then takes over. The difficulty is left unset
    // and reads as 0 in the keys below. The file name contains the id, so a row that was mixed up
    // or damaged when the table grew would be noticed.
    auto shop = [](uint32_t id) {
        auto row = std::make_unique<Table::SCENE>();
        row->set_id(id);
        row->set_chapter(1);
        row->set_scene_type(Table::SCENE_TYPE_SHOP);
        row->set_file_name("shop_" + std::to_string(id) + "_with_a_name_past_the_short_text");
        return row;
    };
    // The ids in the order they were added, which is also the expected table order: 3 before the
    // file, 20 from it and 60 after it.
    std::vector<uint32_t> want;
    for (uint32_t id : {1u, 2u, 3u}) {
        scenes.AddGeneratedRow(shop(id));
        want.push_back(id);
    }
    Table::SCENE_ARRAY file;
    for (uint32_t id = 100; id < 120; ++id) {
        *file.add_rows() = *shop(id);
        want.push_back(id);
    }
    Load(scenes, file);
    for (uint32_t id = 200; id < 260; ++id) {
        scenes.AddGeneratedRow(shop(id));
        want.push_back(id);
    }
    scenes.AddGeneratedRow(shop(2));  // refused: the row made first stays

    EXPECT_EQ(
        platform.errors,
        (std::vector<std::string>{"Table.SCENE键值重复:chapter=1;type=SCENE_TYPE_SHOP;difficulty=0;id=2"}));
    std::vector<uint32_t> order;
    for (const auto& [key, row] : scenes.GetDictionary()) {
        // The stored key must still match the one computed from its row, which would fail if keys
        // and rows got out of step as the table grew.
        EXPECT_EQ(key, Tamble::SceneTableManager::RowKey(*row));
        order.push_back(row->id());
    }
    EXPECT_EQ(order, want);
    for (uint32_t id : want) {
        const Table::SCENE* row =
            scenes.TryGetValue(Tamble::SceneTableManager::MakeKey(1, Table::SCENE_TYPE_SHOP, 0, id));
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->file_name(), "shop_" + std::to_string(id) + "_with_a_name_past_the_short_text");
    }
    // All rows are in chapter 1, so the first chapter entry holds them all, and their shared
    // difficulty 0 makes a single shop pool.
    const auto* pools = scenes.chapterDic.at(0).second.get();
    ASSERT_EQ(pools->shopByDifficultyDic.size(), 1u);
    std::vector<uint32_t> pooled;
    for (const Table::SCENE* row : pools->shopByDifficultyDic.front().second->origList)
        pooled.push_back(row->id());
    want.push_back(2);  // a refused row still reaches the pool
    EXPECT_EQ(pooled, want);
}

// The sample item table loaded by one manager and then, after it has gone, by a new one: each load has the
// file's rows with a fragment right after every item that makes one, of the fragment kind of the item's kind,
// and nothing of the load before.
TEST(ItemIndex, EveryLoadOfTheSampleItemsMakesItsFragmentsOnce) {
    // Uses the real sample content, so the expectation is computed from the file and stays valid
    // when items are added to it.
    std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/tables/ITEM.json", std::ios::binary);
    std::stringstream json;
    json << in.rdbuf();
    std::string error;
    const auto bytes = Table::EncodeTableJson("ITEM", json.str(), &error);
    ASSERT_TRUE(bytes) << error;
    Table::ITEM_ARRAY source;
    // The encoded table has three bytes ahead of the message, so the parse begins after them. The
    // manager is later given the whole string.
    ASSERT_TRUE(source.ParseFromArray(bytes->data() + 3, static_cast<int>(bytes->size() - 3)));

    // What the load must hold, worked out from the source rows: (id, kind) in order.
    std::vector<std::pair<uint32_t, int32_t>> want;
    for (const Table::ITEM& r : source.rows()) {
        want.emplace_back(r.id(), r.item_type());
        const bool effect = !r.effect_func().empty();
        int32_t fragment = 0;
        switch (r.item_type()) {
            // Weapons make a fragment whatever their effect text is; the other kinds below need a
            // text that is not empty.
            case Table::ITEM_TYPE_WEAPON:
                fragment = Table::ITEM_TYPE_WEAPON_SLICE;
                break;
            case Table::ITEM_TYPE_ACTIVE:
            case Table::ITEM_TYPE_PASSIVE:
            case Table::ITEM_TYPE_TRINKET:
                // For these three kinds the fragment kind is the item kind plus 1000. Cards name
                // theirs directly.
                fragment = effect ? r.item_type() + 1000 : 0;
                break;
            case Table::ITEM_TYPE_CARD:
                fragment = effect ? Table::ITEM_TYPE_CARD_SLICE : 0;
                break;
            default:
                break;
        }
        // An unlock count of 0 still makes a fragment, only a negative one prevents it. The
        // fragment is appended right behind its item, because the order is compared too.
        if (fragment != 0 && r.unlock_slice_count() >= 0) want.emplace_back(r.id() + 1000000, fragment);
    }
    // Makes sure the sample produces more than 100 fragments; with hardly any, the comparison
    // below would prove little.
    ASSERT_GT(want.size(), static_cast<size_t>(source.rows_size()) + 100);  // the sample makes many

    FakePlatform platform;
    Tamble::TblLoader loader;
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        // Destroyed at the end of each round, so the second manager is built after the first is
        // gone, but with the same loader and the same bytes. Anything the first load left behind
        // in them would show up as extra or repeated rows.
        auto items = std::make_unique<Tamble::ItemTableManager>(&loader);
        items->OnResLoaded(&*bytes);
        std::vector<std::pair<uint32_t, int32_t>> got;
        for (const auto& [key, row] : items->GetDictionary()) {
            EXPECT_EQ(key, row->id());
            got.emplace_back(row->id(), row->item_type());
        }
        EXPECT_EQ(got, want);
        for (const auto& [id, kind] : want) {
            const Table::ITEM* row = items->TryGetValue(id);
            ASSERT_NE(row, nullptr) << id;
            EXPECT_EQ(row->item_type(), kind) << id;
            // Ids below the offset are items and have nothing to compare. This relies on the
            // sample's own item ids staying below it.
            if (id < Tamble::ItemTableManager::sliceItemIDAdd) continue;
            // Read without a null check: each fragment follows its item in `want`, so the item's
            // lookup was already asserted one step earlier.
            const Table::ITEM* item = items->TryGetValue(Tamble::ItemTableManager::GetSliceItemId(id));
            EXPECT_EQ(row->name(), item->name()) << id;
            EXPECT_EQ(row->icon_config().bundle(), item->icon_config().bundle()) << id;
            EXPECT_NE(&row->icon_config(), &item->icon_config()) << id;
        }
    }
    // Also shows that no fragment id collided with another row, since a repeated key would have
    // been reported.
    EXPECT_TRUE(platform.errors.empty());
}

}  // namespace
