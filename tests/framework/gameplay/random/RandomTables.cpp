/*
 * Builds a small set of game tables in code, serializes each one and hands it to its singleton
 * table manager, so the random streams under test read known rows. Loading happens once per
 * process, because the managers outlive single tests, while the run context is installed before
 * each test and removed after it. The rows depend on each other through ids, so an id changed in
 * one table must be changed in the rows and test constants that use it.
 */
#include "RandomTables.h"

#include <string>

#include "framework/random/BaseRandom.h"
#include "table.pb.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tests/support/LogRule.h"

namespace randomtest {

namespace {

// Puts three zero bytes before the serialized message; every table fed here has this prefix.
template <class Array>
std::string Bytes(const Array& array) {
    return std::string(3, '\0') + array.SerializeAsString();
}

// The buffer lives only until this call returns, so the pointer is valid just while OnResLoaded
// runs.
template <class Manager, class Array>
void Feed(Manager& manager, const Array& array) {
    const std::string bytes = Bytes(array);
    manager.OnResLoaded(&bytes);
}

// With unlockSlices left at 0 the item needs no fragments. 41004 passes 3 and becomes available
// once counter 1041004 reaches 3.
void AddItem(Table::ITEM_ARRAY& a, uint32_t id, Table::ItemType type, int32_t unlockSlices = 0) {
    Table::ITEM* row = a.add_rows();
    row->set_id(id);
    row->set_item_type(type);
    row->set_effect_func("EFFECT_" + std::to_string(id));
    row->set_unlock_slice_count(unlockSlices);
}

void LoadOnce() {
    Table::ITEM_ARRAY items;
    for (uint32_t id : kWeapons) AddItem(items, id, Table::ITEM_TYPE_WEAPON);
    for (uint32_t id : kActives) AddItem(items, id, Table::ITEM_TYPE_ACTIVE);
    // Written out instead of looped because 41004 needs a slice count. Ids and repeats must match
    // kPassives, which tests compare with the passive pool.
    AddItem(items, 41001, Table::ITEM_TYPE_PASSIVE);
    AddItem(items, 41002, Table::ITEM_TYPE_PASSIVE);
    AddItem(items, 41003, Table::ITEM_TYPE_PASSIVE);
    AddItem(items, 41004, Table::ITEM_TYPE_PASSIVE, 3);
    AddItem(items, 41005, Table::ITEM_TYPE_PASSIVE);
    AddItem(items, 41005, Table::ITEM_TYPE_PASSIVE);  // a duplicate key still joins the lists
    for (uint32_t id : kTrinkets) AddItem(items, id, Table::ITEM_TYPE_TRINKET);
    // The duplicate is refused by key, and so is its fragment row.
    testsupport::ExpectLog duplicate(engine::LogLevel::Error, "键值重复:41005");
    // Both expectations must exist before Feed, which triggers the errors. The fragment key is the
    // item id plus 1000000.
    testsupport::ExpectLog duplicateFragment(engine::LogLevel::Error, "键值重复:1041005");
    Feed(Tamble::ItemTableManager::Instance(), items);

    // Three ways to fill a pool: the shop by item type, the boss room by explicit ids, and the
    // INVALID row as the default that kinds without a row copy.
    Table::ITEM_POOL_ARRAY pools;
    {
        auto* shop = pools.add_rows();
        shop->set_hoarder_type(Table::HOARDER_TYPE_SHOP);
        shop->add_item_type(Table::ITEM_TYPE_PASSIVE);
        auto* boss = pools.add_rows();
        boss->set_hoarder_type(Table::HOARDER_TYPE_BOSS);
        boss->add_item_id(41001);
        boss->add_item_id(31001);
        auto* fallback = pools.add_rows();
        fallback->set_hoarder_type(Table::HOARDER_TYPE_INVALID);
        fallback->add_item_id(51001);
        fallback->add_item_id(21002);
    }
    Feed(Tamble::ItemPoolTableManager::Instance(), pools);

    // Try count 5 lies between ids 0 and 100 and uses the three zero weights; 250 lies between 200
    // and 300 and uses kWeights. 500 is past the last row and gets no group.
    Table::ITEM_PROBABILITY_ARRAY probabilities;
    {
        auto* first = probabilities.add_rows();
        first->set_id(0);
        first->add_weight(0);
        first->add_weight(0);
        first->add_weight(0);
        probabilities.add_rows()->set_id(100);
        auto* weighted = probabilities.add_rows();
        weighted->set_id(200);
        for (int32_t w : kWeights) weighted->add_weight(w);
        probabilities.add_rows()->set_id(300);
    }
    Feed(Tamble::ItemProbabilityTableManager::Instance(), probabilities);

    Table::ITEM_GROUP_ARRAY groups;
    {
        auto* g = groups.add_rows();
        g->set_id(1);
        g->set_lev(0);
        for (uint32_t id : kLevelZeroGroup) g->add_dropitemlist(id);
        uint32_t groupId = 2;
        // Levels 1 to 3 get 200 identical groups each, ids 2 to 601, because a picked group is
        // used up. Level 0 needs only one.
        for (int32_t lev = 1; lev < static_cast<int32_t>(kGroupByLevel.size()); ++lev) {
            for (int copy = 0; copy < 200; ++copy) {
                auto* more = groups.add_rows();
                more->set_id(groupId++);
                more->set_lev(lev);
                for (uint32_t id : kGroupByLevel[lev]) more->add_dropitemlist(id);
            }
        }
    }
    Feed(Tamble::ItemGroupTableManager::Instance(), groups);

    Table::GAME_SEED_ARRAY seeds;
    {
        auto* s = seeds.add_rows();
        s->set_seed(kCuratedSeed);
        s->add_maplist(7);  // chapter 0 has a fixed layout
        s->add_maplist(0);
        // 99999 has no row in the item table.
        for (uint32_t id : {41003u, 99999u, 41001u}) s->add_dropitemlist(id);
        for (uint32_t id : {41005u, 41005u, 51002u, 51002u}) s->add_excludeitemlist(id);
        // The 3 here and the 5 in the bomb machine list are the ids of the hot wax and machine
        // rows fed below.
        for (uint32_t id : {0u, 0u, 3u}) s->add_hotwaxroom(id);
        for (uint32_t id : {0u, 0u, 0u, 900u}) s->add_bossidlist(id);
        for (uint32_t id : {0u, 0u, 5u}) s->add_bombmachinedropitemlist(id);
        s->add_addtionweighttype(Table::ITEM_TYPE_INVALID);
        s->add_addtionweighttype(Table::ITEM_TYPE_COIN);
        // One exclusion against two table rows, so one 41005 stays available.
        auto* once = seeds.add_rows();
        once->set_seed(kExcludeOnceSeed);
        once->add_excludeitemlist(41005);
    }
    Feed(Tamble::SeedTableManager::Instance(), seeds);

    Table::MAP_ARRAY maps;
    {
        // Id 7 is the one the curated seed lists for chapter 0. Tests check the 48 cells and the
        // start at index 20.
        auto* m = maps.add_rows();
        m->set_id(7);
        for (int i = 0; i < 48; ++i)
            m->add_mapinfo(i == 20 ? Table::SCENE_TYPE_START : Table::SCENE_TYPE_INVALID);
        m->add_scene_id_list(0);
    }
    Feed(Tamble::MapTableManager::Instance(), maps);

    Table::HOT_WAX_WEIGHT_ARRAY hotWax;
    {
        auto* h = hotWax.add_rows();
        h->set_id(3);
        for (int32_t v : {7, 100, 0}) h->add_hotwaxweight(v);
    }
    Feed(Tamble::HotWaxWeightTableManager::Instance(), hotWax);

    Table::MACHINE_BOMB_ARRAY machines;
    {
        auto* m = machines.add_rows();
        m->set_id(5);
        m->set_dropid(51001);
    }
    Feed(Tamble::MachineBombTableManager::Instance(), machines);
}

}  // namespace

// Feeding the same rows again would repeat their keys, so later calls return at once. The flag is
// set before loading, so a load that throws is not retried.
void LoadTables() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    LoadOnce();
}

void RunFixture::SetUp() {
    LoadTables();
    scoped_.emplace(&context_);
}

// Streams created in a test body are destroyed by now, so these static pointers are cleared to
// keep the next test from reaching a dead room or chapter.
void RunFixture::TearDown() {
    scoped_.reset();
    framework::RoomRandom::current = nullptr;
    Tamble::ChapterRandom::current = nullptr;
}

// Draws from a fresh stream, leaving the one under test untouched. Index 18 is the 19th draw, the
// first after the 18 pool seeds.
std::vector<int32_t> RootDraws(int32_t seed, int n) {
    framework::BaseRandom r(seed);
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.Next());
    return out;
}

}  // namespace randomtest
