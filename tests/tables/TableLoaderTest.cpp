// Table loading: request order, progress, completion, and damaged files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "tables/ItemTableManager.h"
#include "tables/MonsterTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/TableCodec.h"

namespace {

using tabletest::AssetBytes;
using tabletest::FakePlatform;

// Drives table loaders through a FakePlatform, which takes over the global platform services:
// LoadTables issues asset requests, the test answers them with bytes or a null pointer, and
// EndOfFrame resumes the loading task. Table managers join a loader through the pointer given to
// their constructor, so a loader is built before its managers. The checks follow the outcome
// through progress values, completion calls, the count of tables still being handled and the
// recorded error lines. Some tests skip the task and hand bytes straight to a manager with
// OnResLoaded or LoadRes.
Table::BUFF_ARRAY Buffs(int count) {
    Table::BUFF_ARRAY a;
    for (int i = 1; i <= count; ++i) a.add_rows()->set_id(static_cast<uint32_t>(i));
    return a;
}

// Three managers on a loader of their own, in the order BUFF, HERO, ITEM.
class LoaderFixture : public ::testing::Test {
protected:
    // Progress is recorded either way; only the completion is optional, and its absence decides
    // whether the task keeps running after the requests. A perFrame of 0 sends every request in
    // the first step, which startTask runs before LoadTables returns.
    void StartLoad(bool withCompletion, int perFrame) {
        loader.LoadTables(
            withCompletion ? std::function<void()>([this] { ++completions; }) : nullptr,
            [this](float p) { progress.push_back(p); }, perFrame);
    }
    // Lists unanswered requests only, oldest first, since DeliverNext removes a request before
    // answering it.
    std::vector<std::string> RequestedAssets() const {
        std::vector<std::string> names;
        for (const auto& r : platform.pending) names.push_back(r.asset);
        return names;
    }

    // Declaration order matters: the services are replaced before the loader and managers exist
    // and restored after they are destroyed, and the managers take the address of a loader that
    // must outlive them.
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::BuffTableManager buffs{&loader};
    Tamble::HeroTableManager heroes{&loader};
    Tamble::ItemTableManager items{&loader};
    std::vector<float> progress;
    int completions = 0;
    std::string buffBytes = AssetBytes(Buffs(2));
    // Just the three leading bytes, so the message after them is empty: the table decodes to no
    // rows without an error.
    std::string emptyTable = std::string("\xEF\xBB\xBF", 3);
};

TEST_F(LoaderFixture, AllAtOnceReportsEachHandledTableThenCompletesAtTheNextTest) {
    StartLoad(true, 0);
    EXPECT_EQ(RequestedAssets(), (std::vector<std::string>{"c_table_BUFF", "c_table_HERO", "c_table_ITEM"}));
    EXPECT_EQ(platform.pending.front().bundle, "table");
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(platform.running);

    // Requests are answered oldest first, so these bytes go to BUFF and its rows 1 and 2 can be
    // looked up at once, before the other tables arrive.
    platform.DeliverNext(&buffBytes);
    EXPECT_NE(buffs.TryGetValue(2), nullptr);
    EXPECT_EQ(items.TryGetValue(1), nullptr);  // not handled yet
    platform.DeliverNext(&emptyTable);
    platform.EndOfFrame();  // still waiting for ITEM
    EXPECT_EQ(completions, 0);
    // A null pointer means the asset was not found. ITEM still counts as handled, which brings
    // progress to 3/3, but completion waits for the next step of the task.
    platform.DeliverNext(nullptr);
    EXPECT_EQ(progress, (std::vector<float>{1.f / 3, 2.f / 3, 1.f}));
    EXPECT_EQ(completions, 0);

    platform.EndOfFrame();
    // The closing step reports 1 once more before completing, hence four values for three tables.
    // The floats are compared exactly, so the expected thirds use the same single-precision
    // division.
    EXPECT_EQ(progress, (std::vector<float>{1.f / 3, 2.f / 3, 1.f, 1.f}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(platform.running);
    EXPECT_EQ(loader.TblHandlingCnt(), 0);

    // The load is over: a table filled later, by a manager made anew, reports to no one.
    Tamble::MonsterTableManager late{&loader};
    late.OnResLoaded(&emptyTable);
    EXPECT_EQ(progress.size(), 4u);
}

TEST_F(LoaderFixture, WithoutCompletionTheRoutineEndsAfterTheLastRequest) {
    StartLoad(false, 0);
    // With no completion to call, the task has nothing to wait for and ends in its first step.
    // Answers arriving later still report progress, but the extra closing 1 is missing.
    EXPECT_FALSE(platform.running);
    EXPECT_EQ(platform.pending.size(), 3u);
    for (int i = 0; i < 3; ++i) platform.DeliverNext(&emptyTable);
    EXPECT_EQ(progress, (std::vector<float>{1.f / 3, 2.f / 3, 1.f}));
    EXPECT_EQ(completions, 0);
}

TEST_F(LoaderFixture, PerFrameBudgetSpreadsRequestsAndReportsBeforeEachBatch) {
    struct Case {
        int perFrame;
        std::vector<size_t> requestsPerFrame;  // frame 0 is the start of the task
        // With a budget, reports follow batches, not tables. For perFrame 2: 0 before the first
        // batch, 2/3 before the second, then 1 once the last table is handled. A budget of 5
        // covers all three tables, so no thirds appear.
        std::vector<float> progress;
    };
    const Case cases[] = {
        {1, {0, 1, 1, 1}, {0.f, 1.f / 3, 2.f / 3, 1.f}},
        {2, {0, 2, 1}, {0.f, 2.f / 3, 1.f}},
        {5, {0, 3}, {0.f, 1.f}},
    };
    for (const auto& c : cases) {
        FakePlatform fake;
        Tamble::TblLoader own;
        Tamble::BuffTableManager b{&own};
        Tamble::HeroTableManager h{&own};
        Tamble::ItemTableManager i{&own};
        // Answering inside the request means a batch is fully handled before the next frame, so
        // the progress values depend on the budget alone.
        for (const char* name : {"c_table_BUFF", "c_table_HERO", "c_table_ITEM"})
            fake.immediate[name] = emptyTable;
        std::vector<float> seen;
        std::vector<size_t> perFrame;
        int done = 0;
        size_t requested = 0;
        // Must be a copy: the hook is replaced just below, and a reference would make the counting
        // wrapper call itself without end. The wrapper captures locals of this iteration; the
        // destructor of fake puts the fixture's hooks back before the next one.
        auto loadBytes = Tamble::TblPlatform::Get().loadBytesAsset;
        Tamble::TblPlatform::Get().loadBytesAsset = [&](const std::string& bundle, const std::string& asset,
                                                        std::function<void(const std::string*)> cb) {
            ++requested;
            loadBytes(bundle, asset, std::move(cb));
        };
        own.LoadTables([&] { ++done; }, [&](float p) { seen.push_back(p); }, c.perFrame);
        perFrame.push_back(requested);
        // The cap keeps a task that never finishes from hanging the test; the longest case needs
        // three frames.
        for (int frame = 0; frame < 10 && fake.running; ++frame) {
            const size_t before = requested;
            fake.EndOfFrame();
            perFrame.push_back(requested - before);
        }
        EXPECT_EQ(perFrame, c.requestsPerFrame) << "per frame " << c.perFrame;
        EXPECT_EQ(seen, c.progress) << "per frame " << c.perFrame;
        EXPECT_EQ(done, 1) << "per frame " << c.perFrame;
    }
}

TEST_F(LoaderFixture, ATableAnsweredTwiceCountsOnce) {
    StartLoad(true, 0);
    // Copied before delivery, because DeliverNext takes the request off the queue and a second
    // answer needs the callback again.
    auto first = platform.pending.front().done;
    platform.DeliverNext(&buffBytes);
    first(&buffBytes);
    // One of three tables is done, so 2 remain. Counting the repeated answer would give 1 and
    // could complete the load while a table is still outstanding.
    EXPECT_EQ(loader.TblHandlingCnt(), 2);
    EXPECT_EQ(buffs.GetDictionary().size(), 2u);
    EXPECT_TRUE(platform.HasErrorContaining("BUFF"));
}

// The handled notice of a table: its callbacks run in the order they were added, each once a notice; one
// added during a notice joins from the next notice on; one may let the manager go, and the rest still run.
TEST(TableHandledNotice, CallbacksRunInOrderOnceANotice) {
    FakePlatform platform;
    // With the asset answered immediately, LoadRes has run the whole notice by the time it
    // returns.
    platform.immediate[Table::TableAssetName("BUFF")] = AssetBytes(Buffs(1));
    Tamble::TblLoader loader;  // the loader's own callback comes first
    auto buffs = std::make_unique<Tamble::BuffTableManager>(&loader);
    std::vector<std::string> calls;
    buffs->SetHandledCallback([&] {
        calls.push_back("a");
        // The size is 1 only when "a" opens an empty list, so the second notice, which starts with
        // two entries, does not add another "late".
        if (calls.size() == 1) buffs->SetHandledCallback([&] { calls.push_back("late"); });
    });
    buffs->SetHandledCallback([&] { calls.push_back("b"); });
    buffs->LoadRes();  // the file
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    buffs->LoadRes();  // a boot that keeps the rows: told again
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a", "b", "late"}));

    // Clearing makes the size test in "a" true again, so the next notice registers a second
    // "late". It never runs: it could join only a later notice, and the manager is gone by then.
    calls.clear();
    buffs->SetHandledCallback([&] {
        calls.push_back("drop");
        // Destroys the manager while its own notice is running. "after" must still be called, so
        // the remaining callbacks cannot depend on the manager being alive.
        buffs.reset();
    });
    buffs->SetHandledCallback([&] { calls.push_back("after"); });
    buffs->LoadRes();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "late", "drop", "after"}));
    EXPECT_EQ(buffs, nullptr);
    // Destroying a manager also takes it off its loader's list.
    EXPECT_EQ(loader.TblMgrCount(), 0u);
    EXPECT_TRUE(platform.errors.empty());
}

TEST(TableDuplicateKey, FirstRowWinsAndTheLineNamesTableAndKey) {
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::MonsterTableManager monsters{&loader};
    Tamble::HeroTableManager heroes{&loader};

    Table::MONSTER_ARRAY m;
    for (const char* model : {"first", "second"}) {
        auto* r = m.add_rows();
        r->set_id(5);
        r->set_chapter(1);
        r->set_model_name(model);
    }
    const std::string mb = AssetBytes(m);
    monsters.OnResLoaded(&mb);
    Table::HERO_ARRAY h;
    // Both rows share id 3 and level 2, which together form the key; hp 10 and 11 tell which row
    // was kept.
    for (int i = 0; i < 2; ++i) {
        auto* r = h.add_rows();
        r->set_id(3);
        r->set_level(2);
        r->set_hp(10 + i);
    }
    const std::string hb = AssetBytes(h);
    heroes.OnResLoaded(&hb);

    EXPECT_EQ(platform.errors,
              (std::vector<std::string>{"Table.MONSTER键值重复:5", "Table.HERO键值重复:level=2;id=3"}));
    EXPECT_EQ(monsters.TryGetValue(5)->model_name(), "first");
    ASSERT_EQ(monsters.dicMonsterChapterToMonster[1].size(), 2u);  // the duplicate still reached the index
    EXPECT_EQ(monsters.dicMonsterChapterToMonster[1][1]->model_name(), "second");
    EXPECT_EQ(heroes.TryGetValue(Tamble::HeroTableManager::MakeKey(3, 2))->hp(), 10);
}

// Every damaged file is logged with its table (and row), counts as handled, and
// the load still completes.
TEST(TableDamagedFiles, LogNameTheTableAndStillComplete) {
    // The row with kind 25 comes before the SHOP row, so finding item 9 later shows that a bad row
    // does not stop the ones after it.
    Table::ITEM_POOL_ARRAY pools;
    pools.add_rows()->set_hoarder_type(25);
    auto* shop = pools.add_rows();
    shop->set_hoarder_type(Table::HOARDER_TYPE_SHOP);
    shop->add_item_id(9);
    Table::MONSTER_GROUP_ARRAY groups;
    // Gives row ids 1100, 999 and 1002. Chapters 100 and -1 are logged by row id, and only chapter
    // 2 ends up in monsterPoolDic.
    for (int chapter : {100, -1, 2}) {
        auto* g = groups.add_rows();
        g->set_id(chapter + 1000);
        g->set_chapter(chapter);
        g->set_difficulty(3);
        g->add_monster_list()->set_id(1);
    }

    struct Case {
        const char* name;
        // Chooses which table receives the case's bytes: ITEM_POOL when true, MONSTER_GROUP when
        // false.
        bool poolTable;
        std::optional<std::string> bytes;
        std::vector<std::string> errorParts;  // empty: no error line
    };
    // In the undecodable case 0a announces a length-prefixed field 1, but the length ff ff never
    // ends as a varint, so parsing fails. Missing and too short are separate cases with different
    // log text.
    const Case cases[] = {
        {"missing", true, std::nullopt, {"ITEM_POOL", "c_table_ITEM_POOL"}},
        {"two bytes", true, std::string("\xEF\xBB", 2), {"ITEM_POOL", "three bytes"}},
        {"three bytes", true, std::string("\xEF\xBB\xBF", 3), {}},
        {"undecodable", true, std::string("\xEF\xBB\xBF\x0a\xff\xff", 6), {"ITEM_POOL", "decoded"}},
        {"holder kind 25", true, AssetBytes(pools), {"ITEM_POOL", "hoarder_type=25"}},
        {"chapter 100 and -1",
         false,
         AssetBytes(groups),
         {"MONSTER_GROUP row 1100", "MONSTER_GROUP row 999"}},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        Tamble::TblLoader loader;
        Tamble::ItemTableManager items{&loader};
        Tamble::ItemPoolTableManager pool{&loader, &items};
        Tamble::MonsterGroupTableManager monsterGroups{&loader};
        const std::string emptyTable("\xEF\xBB\xBF", 3);
        platform.immediate["c_table_ITEM"] = emptyTable;
        // ITEM and the table not under test are answered at once, which leaves exactly one pending
        // request for the case's bytes.
        platform.immediate[c.poolTable ? "c_table_MONSTER_GROUP" : "c_table_ITEM_POOL"] = emptyTable;
        int done = 0;
        loader.LoadTables([&] { ++done; }, nullptr, 0);
        ASSERT_EQ(platform.pending.size(), 1u) << c.name;
        platform.DeliverNext(c.bytes ? &*c.bytes : nullptr);
        platform.EndOfFrame();
        EXPECT_EQ(done, 1) << c.name;
        EXPECT_EQ(loader.TblHandlingCnt(), 0) << c.name;
        if (c.errorParts.empty()) {
            EXPECT_TRUE(platform.errors.empty()) << c.name;
        }
        for (const auto& part : c.errorParts)
            EXPECT_TRUE(platform.HasErrorContaining(part)) << c.name << ": " << part;
        // Wrapped in std::string to compare text; comparing the bare pointers would test
        // addresses.
        if (std::string(c.name) == "holder kind 25") {
            EXPECT_EQ(pool.GetItemPool(Table::HOARDER_TYPE_SHOP), (std::vector<uint32_t>{9}));
            EXPECT_TRUE(pool.GetItemPool(static_cast<Table::HoarderType>(25)).empty());
        }
        if (!c.poolTable) {
            EXPECT_EQ(monsterGroups.GetChapterMaxDifficulty(2), 3);
            EXPECT_EQ(monsterGroups.monsterPoolDic.size(), 1u);
        }
    }
}

}  // namespace

namespace {

// Every prefix of a real table file is either decoded (rows up to a boundary) or
// logged; the table is handled once each time and nothing crashes.
TEST(TableDamagedFiles, EveryTruncationOfARealTableIsHandled) {
    Table::ITEM_ARRAY items;
    for (uint32_t id : {10u, 20u, 30u}) {
        auto* r = items.add_rows();
        r->set_id(id);
        r->set_item_type(id == 10 ? Table::ITEM_TYPE_WEAPON : Table::ITEM_TYPE_PASSIVE);
        r->set_effect_func("PASSIVE");
        r->add_desc_parameters(-5);
        r->mutable_icon_config()->set_asset("icon");
    }
    const std::string full = AssetBytes(items);
    int decoded = 0, logged = 0;
    // The upper bound is inclusive, so the intact file is tested along with the empty string.
    for (size_t len = 0; len <= full.size(); ++len) {
        FakePlatform platform;
        Tamble::TblLoader loader;
        Tamble::ItemTableManager mgr{&loader};
        int handled = 0;
        mgr.SetHandledCallback([&] { ++handled; });
        const std::string part = full.substr(0, len);
        mgr.OnResLoaded(&part);
        EXPECT_EQ(handled, 1) << len;
        if (platform.errors.empty()) {
            ++decoded;
            EXPECT_LE(mgr.itemAPTEList.size(), 3u);
        } else {
            ++logged;
            EXPECT_TRUE(platform.HasErrorContaining("Table ITEM")) << len;
            // A failed decode must leave no rows behind, not even those that were complete before
            // the cut.
            EXPECT_TRUE(mgr.GetDictionary().empty()) << len;
        }
    }
    // Length 3 is the empty message and full.size() the whole file. Cuts that fall exactly between
    // rows decode too, so this is a lower bound.
    EXPECT_GE(decoded, 2);  // the empty message and the whole file at least
    EXPECT_GT(logged, 0);
}

}  // namespace
