/*
 * Runs resource updates of ABMgr against a local HTTP server and checks the local list, the saved
 * ResVer.json, the download cache and the text that loads afterwards. A test publishes bundles and
 * a version list, calls Init, then starts the update and pumps frames until its completion
 * callback arrives. Bundles and list must be on the server before the code under test asks for
 * them, because an unknown path answers 404. A second application start is played by resetting the
 * engine and calling Init again; the persistent folder survives that, so looped cases delete it to
 * begin from the package alone.
 */
#include "AssetsFixture.h"
#include "engine/core/Log.h"
#include "tests/support/LogRule.h"

namespace assets_test {
namespace {

// A package of three bundles at level 0 and a server that can publish changed versions of them.
class ABMgrUpdateTest : public AssetsTest {
protected:
    void SetUp() override {
        // The base empties and recreates the test folders, so it must run before the package is
        // written into them.
        AssetsTest::SetUp();
        // Tests pick entries by position: 0 is config, 1 is table, 2 is ui/home. Reordering this
        // list changes what they publish.
        specs_ = {{"config", {{"LevelData", "v1"}}},
                  {"table", {{"c_table_ITEM", "v1"}}},
                  {"ui/home", {{"Home", "v1"}}}};
        packaged_ = WritePackage(specs_);
    }
    // Publishes a bundle on the server; returns its entry.
    BundleInfo Publish(BundleSpec spec, const std::string& bytesOverride = {}) {
        // The returned entry describes the built bundle even when other bytes are served, so an
        // override gives a download that does not match its listed hash. An empty override means
        // the built bytes.
        std::string bytes = BuildBundle(spec);
        BundleInfo info = InfoOf(spec, bytes);
        server_.Put("/res/1.0.0/Android/" + spec.name, bytesOverride.empty() ? bytes : bytesOverride);
        return info;
    }
    // Replaces the list served before, so a looped test can call it once per case.
    void ServeList(const std::vector<BundleInfo>& list) {
        server_.Put("/res/1.0.0/Android/ResVer.json", ListJson(list));
    }

    // The separate called flag tells a callback that reported false from one that never came.
    struct Run {
        bool called = false;
        bool result = false;
        std::vector<float> progress;
    };
    // The callbacks write into the local r by reference, so frames are pumped until the completion
    // has arrived. A false result covers both an update with nothing to fetch and one with a
    // failed download; tests tell them apart by other checks.
    Run Update() {
        Run r;
        ABMgr::CheckResUpdate([&r](float f, int64_t, int64_t) { r.progress.push_back(f); },
                              [&r](bool ok) {
                                  r.called = true;
                                  r.result = ok;
                              });
        EXPECT_TRUE(RunUntil([&] { return r.called; }));
        return r;
    }
    // Keeps the list order, so comparing the names checks the order too.
    std::vector<std::string> Names(const std::vector<BundleInfo>& list) {
        std::vector<std::string> n;
        for (const auto& i : list) n.push_back(i.name);
        return n;
    }
    // Reads the file on disk instead of the list in memory, which shows what the next start will
    // find. A missing or unreadable file gives an empty list, so lookups fail in an assertion. The
    // result is a copy: keep it in a variable if a pointer into it is needed beyond one
    // expression.
    BundleInfoMgr SavedList() {
        auto m = BundleInfoMgr::FromJson(ReadFile(persistent() / "ResVer.json"), nullptr);
        return m ? *m : BundleInfoMgr();
    }

    // Each test has a server of its own, so request counts start at zero.
    FileServer server_;
    std::vector<BundleSpec> specs_;
    std::vector<BundleInfo> packaged_;
};

TEST_F(ABMgrUpdateTest, IdenticalListDownloadsNothingAndTakesTheServerOrder) {
    // The same entries in another order than the package, so the check below can tell whose order
    // wins.
    ServeList({packaged_[2], packaged_[0], packaged_[1]});
    ASSERT_EQ(Init(server_.Base()), 0);
    Run r = Update();
    EXPECT_FALSE(r.result);
    EXPECT_EQ(Names(ABMgr::BundleInfoMgrLocal().InfoList()),
              (std::vector<std::string>{"ui/home", "config", "table"}));
    EXPECT_EQ(server_.Requests().size(), 1u);  // only the version file
}

TEST_F(ABMgrUpdateTest, KeepAndDownloadRules) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(
        engine::LogLevel::Warn,
        "ABMgr: the server version list is incomplete; kept the local entries of config");
    BundleInfo changed = Publish({"table", {{"c_table_ITEM", "v2"}}});
    BundleInfo added = Publish({"icon/card", {{"Card", "new"}}});
    BundleSpec aboveSame = specs_[2];
    aboveSame.packageLev = 1;  // above the local level, same bytes as the package
    // Only listed, never put on the server: a needless download attempt would still show up in the
    // request count.
    BundleInfo above = InfoOf(aboveSame, BuildBundle(aboveSame));
    BundleInfo aboveChanged = Publish({"extra/far", {{"Far", "x"}}, {}, 2});
    // An earlier update brought "extra/old", which is not on the server any more; neither is the
    // packaged "config".
    BundleInfo old = Entry("extra/old", packaged_[0].hash);
    // The persistent list has to exist before Init, which picks it up.
    WriteFile(persistent() / "ResVer.json",
              ListJson({packaged_[0], packaged_[1], packaged_[2], old}, "1.0.0"));
    ServeList({changed, added, above, aboveChanged});
    ASSERT_EQ(Init(server_.Base()), 0);
    // Shows that the old entry was loaded, so its absence after the update is the update's doing.
    ASSERT_NE(ABMgr::BundleInfoMgrLocal().Find("extra/old"), nullptr);
    Run r = Update();
    EXPECT_TRUE(r.result);

    auto local = ABMgr::BundleInfoMgrLocal().InfoList();
    // Indexing a missing name yields a default entry, so the comparison fails instead of crashing.
    // Absence has to be checked with count.
    std::map<std::string, BundleInfo> byName;
    for (const auto& i : local) byName[i.name] = i;
    EXPECT_FALSE(byName.count("extra/old")) << "entries the server lacks disappear";
    EXPECT_EQ(byName["config"], packaged_[0]) << "unless the package has them";
    EXPECT_EQ(byName["table"].hash, changed.hash) << "changed hash downloaded";
    EXPECT_EQ(byName["icon/card"].hash, added.hash) << "missing bundle downloaded";
    EXPECT_EQ(byName["ui/home"].hash, above.hash) << "above the level but identical: kept";
    EXPECT_FALSE(byName.count("extra/far")) << "above the level and different: dropped";
    EXPECT_EQ(server_.Count("/res/1.0.0/Android/table"), 1);
    EXPECT_EQ(server_.Count("/res/1.0.0/Android/icon/card"), 1);
    EXPECT_EQ(server_.Count("/res/1.0.0/Android/extra/far"), 0);
    EXPECT_EQ(server_.Count("/res/1.0.0/Android/ui/home"), 0);

    // Saved for the next start, and the downloads sit in the cache.
    EXPECT_EQ(SavedList().InfoList(), local);
    ASSERT_NE(ABMgr::Instance()->downloadCache(), nullptr);
    EXPECT_TRUE(ABMgr::Instance()->downloadCache()->Contains("table", changed.hash));
    // 500 * 1024 * 1024 bytes.
    EXPECT_EQ(ABMgr::Instance()->downloadCache()->maximumBytes(), 524288000);

    // Progress never goes down and ends at exactly 1.
    ASSERT_FALSE(r.progress.empty());
    for (size_t i = 1; i < r.progress.size(); ++i) EXPECT_GE(r.progress[i], r.progress[i - 1]);
    // An exact comparison is meant here: a sum of fractions that stops just short of 1 would fail.
    EXPECT_EQ(r.progress.back(), 1.f);

    // The updated asset is what loads now.
    EXPECT_EQ(LoadText("table", "c_table_ITEM"), "v2");
}

TEST_F(ABMgrUpdateTest, UpdatedBundlesAreUsedWhenTheServerIsGoneLater) {
    BundleInfo changed = Publish({"table", {{"c_table_ITEM", "v2"}}});
    // Only table differs from the package, so it is the one bundle the update has to fetch.
    ServeList({packaged_[0], changed, packaged_[2]});
    ASSERT_EQ(Init(server_.Base()), 0);
    ASSERT_TRUE(Update().result);

    // Next start without a server: the persistent list names the new version, the cache holds it.
    engine::Engine::Instance().Reset();
    // An empty address means no server; the reset before it cleared the engine but left the
    // persistent folder in place.
    ASSERT_EQ(Init(""), 0);
    ASSERT_TRUE(ABMgr::OnlyUseLoacalRes());
    EXPECT_EQ(LoadText("table", "c_table_ITEM"), "v2");
    // Still the single request of the first start.
    EXPECT_EQ(server_.Count("/res/1.0.0/Android/table"), 1);
}

TEST_F(ABMgrUpdateTest, CorruptOrMissingDownloadIsNotRecordedAndIsRetriedNextStart) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Warn, "ABMgr: bundle icon");
    const testsupport::ExpectLog expected2(engine::LogLevel::Warn, "ABMgr: bundle table from http");
    BundleInfo good = Publish({"ui/home", {{"Home", "v2"}}});
    // The entry lists the hash of the real v2 bundle while the server sends other bytes.
    BundleInfo corrupt = Publish({"table", {{"c_table_ITEM", "v2"}}}, "these are not the bytes you listed");
    // Listed but never put on the server, so its download gets a 404.
    BundleInfo missing = InfoOf({"icon/gone", {{"x", "y"}}}, BuildBundle({"icon/gone", {{"x", "y"}}}));
    // The good bundle is listed among the failing ones, which shows that a failure does not cost
    // the others their update.
    ServeList({packaged_[0], corrupt, good, missing});
    ASSERT_EQ(Init(server_.Base()), 0);
    Run r = Update();
    EXPECT_FALSE(r.result) << "a failed download reports failure";
    // Progress reaches 1 even when downloads failed, so it says nothing about success.
    EXPECT_EQ(r.progress.back(), 1.f);

    auto saved = SavedList();
    const BundleInfo* table = saved.Find("table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->hash, packaged_[1].hash) << "the old entry stays until a download succeeds";
    EXPECT_EQ(saved.Find("icon/gone"), nullptr);
    ASSERT_NE(saved.Find("ui/home"), nullptr);
    EXPECT_EQ(saved.Find("ui/home")->hash, good.hash);
    EXPECT_FALSE(ABMgr::Instance()->downloadCache()->Contains("table", corrupt.hash));

    // Next start: the same two downloads are tried again, the good one comes from the cache.
    server_.Put("/res/1.0.0/Android/table", BuildBundle({"table", {{"c_table_ITEM", "v2"}}}));
    engine::Engine::Instance().Reset();
    ASSERT_EQ(Init(server_.Base()), 0);
    EXPECT_EQ(ABMgr::BundleInfoMgrLocal().m_Version, "1.0.0");
    Run again = Update();
    EXPECT_FALSE(again.result);  // icon/gone is still missing
    // One request per start: the corrupt answer in the first, the repaired one in the second.
    EXPECT_EQ(server_.Count("/res/1.0.0/Android/table"), 2);
    // The count stays at the one download of the first start.
    EXPECT_EQ(server_.Count("/res/1.0.0/Android/ui/home"), 1);
    EXPECT_EQ(SavedList().Find("table")->hash, corrupt.hash);
}

TEST_F(ABMgrUpdateTest, PackageLevelUpdateFetchesTheLevelsUpToTheOneAsked) {
    BundleInfo lev1 = Publish({"extra/one", {{"One", "1"}}, {}, 1});
    BundleInfo lev2 = Publish({"extra/two", {{"Two", "2"}}, {}, 2});
    ServeList({packaged_[0], packaged_[1], packaged_[2], lev1, lev2});
    ASSERT_EQ(Init(server_.Base()), 0);
    // The local level is 0, so the bundles of levels 1 and 2 are skipped and nothing is left to
    // fetch.
    EXPECT_FALSE(Update().result);
    EXPECT_EQ(ABMgr::BundleInfoMgrLocal().Find("extra/one"), nullptr);

    bool called = false, result = false;
    std::vector<float> progress;
    ABMgr::CheckPackageLevOK(
        1, [&](float f, int64_t, int64_t) { progress.push_back(f); },
        [&](bool ok) {
            called = true;
            result = ok;
        });
    ASSERT_TRUE(RunUntil([&] { return called; }));
    EXPECT_TRUE(result);
    EXPECT_NE(ABMgr::BundleInfoMgrLocal().Find("extra/one"), nullptr);
    // Level 2 lies above the level asked for, so it stays out of the list.
    EXPECT_EQ(ABMgr::BundleInfoMgrLocal().Find("extra/two"), nullptr);
    EXPECT_EQ(ABMgr::BundleInfoMgrLocal().m_CurPackageLev, 1);
    EXPECT_EQ(SavedList().m_CurPackageLev, 1);
    EXPECT_EQ(progress.back(), 1.f);

    // Cleared so that the check below sees only the second call.
    called = false;
    // With nothing to fetch the callback runs inside the call itself, which is why no frames are
    // pumped before the check. The progress callback may be null.
    ABMgr::CheckPackageLevOK(1, nullptr, [&](bool ok) {
        called = true;
        result = ok;
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(result) << "already complete";
}

TEST_F(ABMgrUpdateTest, EachLoadModeFetchesFromItsSource) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "ABMgr: bundle ui");
    using Mode = ABMgr::AssetBundleLoadType;
    // Expected texts for one load mode; the text "null" stands for a failed load.
    struct Case {
        Mode mode;
        const char* table;     // what "table" holds after the update
        const char* homeText;  // "ui/home" is listed with a new hash but missing on the server
    };
    // For the missing ui/home the two download modes ending in _LoadFromFile fall back to the
    // packaged v1, while the plain ones fail. LoadFromFileAsync stays with the package even for
    // table, which the server does have.
    const Case cases[] = {
        {Mode::WebRequest, "v2", "null"},
        {Mode::WebRequest_LoadFromFile, "v2", "v1"},
        {Mode::LoadFromCacheOrDownload, "v2", "null"},
        {Mode::LoadFromCacheOrDownload_LoadFromFile, "v2", "v1"},
        {Mode::LoadFromFileAsync, "v1", "v1"},
    };
    BundleInfo changed = Publish({"table", {{"c_table_ITEM", "v2"}}});
    BundleSpec home2{"ui/home", {{"Home", "v2"}}};
    BundleInfo homeListed = InfoOf(home2, BuildBundle(home2));  // never put on the server
    ServeList({packaged_[0], changed, homeListed});
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        engine::Engine::Instance().Reset();
        // Otherwise a bundle cached under one mode could serve the next mode and hide where it
        // loads from.
        fs::remove_all(persistent());
        ASSERT_EQ(Init(server_.Base(), false, c.mode), 0);
        // Load straight from the server's list, as the update does.
        ABMgr::Instance()->m_LocalInfoMgr.SetInfoList({packaged_[0], changed, homeListed});
        // The lower frame limit keeps a load that never answers short; it then returns an empty
        // text and the comparison fails.
        auto load = [&](const std::string& bundle, const std::string& asset) {
            return LoadText(bundle, asset, 2000);
        };
        EXPECT_EQ(load("table", "c_table_ITEM"), c.table);
        EXPECT_EQ(load("ui/home", "Home"), c.homeText);
        EXPECT_EQ(load("config", "LevelData"), "v1") << "the packaged copy serves when it is current";
    }
    // Holds across all five modes, because the listed hash of config equals the packaged one.
    EXPECT_EQ(server_.Count("/res/1.0.0/Android/config"), 0);
}

TEST_F(ABMgrUpdateTest, BackgroundDownloadFillsTheCacheWithBundlesAboveTheLevel) {
    BundleInfo far = Publish({"extra/far", {{"Far", "x"}}, {}, 3});
    ServeList({packaged_[0], packaged_[1], packaged_[2], far});
    ASSERT_EQ(Init(server_.Base()), 0);
    // No update runs in this test, so the bundle can only arrive through the background download.
    ABMgr::StartOrStopBackgroundDownload(true);
    auto* cache = ABMgr::Instance()->downloadCache();
    ASSERT_TRUE(RunUntil([&] { return cache->Contains("extra/far", far.hash); }, 2000));
    EXPECT_EQ(ABMgr::BundleInfoMgrLocal().Find("extra/far"), nullptr) << "recorded only by the level update";
    // Extra frames give a repeated download the chance to show before the count is checked.
    Frames(20);
    EXPECT_EQ(server_.Count("/res/1.0.0/Android/extra/far"), 1);
}

TEST_F(ABMgrUpdateTest, IncompleteServerListsNeverCostThePackagedTables) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(
        engine::LogLevel::Warn,
        "ABMgr: the server version list is incomplete; kept the local entries of config, table, ui");
    const testsupport::ExpectLog expected2(
        engine::LogLevel::Warn,
        "ABMgr: the server version list is incomplete; kept the local entries of table");
    const testsupport::ExpectLog expected3(
        engine::LogLevel::Warn, "ABMgr: server version file: bundle \"table\": refused dependency \"");
    const testsupport::ExpectLog expected4(
        engine::LogLevel::Warn,
        "ABMgr: server version file: bundle \"table\": refused dependency \"a\\b\": backslash in name");
    // Each list also brings a new bundle, so the update saves the list it made.
    BundleInfo added = Publish({"icon/new", {{"New", "n"}}});
    // Keeps the packaged hash, so the dependency names are the only difference from the local
    // entry.
    BundleInfo badDependency = packaged_[1];
    // One name climbs out of the folder, the other contains a backslash; both have to be refused.
    badDependency.dependencies = {"../../escape", "a\\b"};
    // The logged text is the part of the warning that belongs to this case alone.
    struct Case {
        const char* what;
        std::vector<BundleInfo> list;
        const char* logged;
    };
    const Case cases[] = {
        {"only a new bundle", {added}, "incomplete; kept the local entries of config, table, ui/home"},
        {"no table", {packaged_[0], added, packaged_[2]}, "incomplete; kept the local entries of table"},
        {"table with bad dependency names",
         {packaged_[0], badDependency, packaged_[2], added},
         "bundle \"table\": refused dependency \"../../escape\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Instance().Reset();
        fs::remove_all(persistent());
        ServeList(c.list);
        // Starts before Init so that warnings from both Init and the update are captured, and ends
        // with the iteration so that cases do not see each other's lines.
        engine::Log::Capture log;
        ASSERT_EQ(Init(server_.Base()), 0);
        // True because icon/new is downloaded in each case, even though the list is incomplete.
        EXPECT_TRUE(Update().result);
        ASSERT_NE(ABMgr::BundleInfoMgrLocal().Find("table"), nullptr);
        ASSERT_NE(SavedList().Find("icon/new"), nullptr);
        ASSERT_NE(SavedList().Find("table"), nullptr);
        // Refused names must not reach the saved list, or the next start would read them back.
        EXPECT_TRUE(SavedList().Find("table")->dependencies.empty());
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;

        // The next start reads the saved list and still has its tables.
        engine::Engine::Instance().Reset();
        ASSERT_EQ(Init(""), 0);
        EXPECT_EQ(LoadText("table", "c_table_ITEM"), "v1");
    }
}

TEST_F(ABMgrUpdateTest, DownloadsEndAtTheirDeadlineAndAtTheirListedSize) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "ABMgr: bundle table from http");
    // The stream sends chunkBytes every intervalMs; error is the text the failed bundle must
    // report.
    struct Case {
        const char* what;
        size_t chunkBytes;
        int intervalMs;
        const char* error;
    };
    const Case cases[] = {
        // 10 bytes a second never trips the 30 s stall rule, and the listed 4000 bytes would take
        // 400 s; the deadline is 1 s + 4000 B / 2000 B/s = 3 s.
        {"trickling server", 1, 100, "timed out after 3 s"},
        // Without the bound this would read until the 500 MiB cache limit.
        {"endless answer", 64 << 10, 0, "answer larger than 4000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Instance().Reset();
        fs::remove_all(persistent());
        // A server per case, so the count of streamed bytes starts at zero.
        FileServer server;
        BundleInfo listed = packaged_[1];
        // Differs from the packaged hash, which forces a download. No real bundle needs to match
        // it, since neither answer ever completes.
        listed.hash = std::string(32, 'a');
        // Feeds both limits: the time allowed for the download and the largest answer accepted.
        listed.size = 4000;
        server.Put("/res/1.0.0/Android/ResVer.json", ListJson({packaged_[0], listed, packaged_[2]}));
        server.Stream("/res/1.0.0/Android/table", c.chunkBytes, std::chrono::milliseconds(c.intervalMs));
        ASSERT_EQ(Init(server.Base()), 0);
        // One second plus the listed size at 2000 bytes a second. It has to be in place before the
        // update starts the download.
        ABMgr::Instance()->m_DownloadDeadline = {1, 2000};

        auto start = std::chrono::steady_clock::now();
        // Starts as true, so the false checked below must have come from the callback.
        bool called = false, result = true;
        ABMgr::CheckResUpdate(nullptr, [&](bool ok) {
            called = true;
            result = ok;
        });
        ASSERT_TRUE(RunUntil([&] { return called; }));
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(result);
        // Leaves slack over the 3 s deadline but is far below the 400 s the trickle would need.
        EXPECT_LT(took, std::chrono::seconds(8));
        std::string error;
        // The failed download leaves its reason behind, and this lookup hands it out.
        EXPECT_FALSE(ABMgr::GetLoadedAssetBundle("table", error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A single 64 KiB chunk already passes the 4000 bytes. The 16 MiB leave room for data the
        // server pushes into the connection before it closes.
        EXPECT_LT(server.Streamed(), int64_t{16} << 20);
        // The old entry stays, so the tables still load from the package.
        ASSERT_NE(ABMgr::BundleInfoMgrLocal().Find("table"), nullptr);
        EXPECT_EQ(ABMgr::BundleInfoMgrLocal().Find("table")->hash, packaged_[1].hash);
    }
}

}  // namespace
}  // namespace assets_test
