/*
 * Drives ABMgr against a small package written afresh in SetUp, covering asset loads, level loads,
 * the bundle queue and unloading. The tests start the manager with InitLocal, ask for something
 * through its static calls, then run frames until the callback has answered or a set number has
 * passed. Callbacks write into locals of the test by reference, so the waiting has to happen
 * inside the test body. Where outcomes alone don't prove enough, the tests also read the manager's
 * own state: pending operations, the asset cache, the loaded bundles and the peak number of
 * downloads.
 */
#include "AssetsFixture.h"

#include <algorithm>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "tests/support/LogRule.h"

namespace assets_test {
namespace {

using engine::TextAsset;
using engine::Texture2D;

// The root names differ between the two scenes, so finding "Pillar" proves that Hall is loaded and
// finding "Floor" or "Door" proves that Room is.
const char* kRoom = R"({"name":"Room","roots":[{"name":"Floor"},{"name":"Door"}]})";
const char* kHall = R"({"name":"Hall","roots":[{"name":"Pillar"}]})";

// A local-only package: "shared" is a dependency of "monsters"; "levels" holds two scenes.
class ABMgrLoadTest : public AssetsTest {
protected:
    // Each entry gives a bundle name, its assets as name and text pairs, then the bundles it
    // depends on; "levels" has no assets or dependencies and carries its scenes in the last place.
    // The package has to be written before InitLocal runs, and the base set-up comes before both.
    // The b1 to b5 bundles depend on nothing, which keeps queue and frame counts free of extra
    // loads.
    void SetUp() override {
        AssetsTest::SetUp();
        WritePackage({
            {"shared", {{"Common", "common"}}},
            {"monsters", {{"Slime", "slime"}, {"Bat", "bat"}, {"Rat", "rat"}}, {"shared"}},
            {"levels", {}, {}, 0, {{"Room", kRoom}, {"Hall", kHall}}},
            {"cycle/a", {{"A", "a"}}, {"cycle/b"}},
            {"cycle/b", {{"B", "b"}}, {"cycle/a"}},
            {"needs/missing", {{"X", "x"}}, {"not/listed"}},
            {"b1", {{"x", "1"}}},
            {"b2", {{"x", "2"}}},
            {"b3", {{"x", "3"}}},
            {"b4", {{"x", "4"}}},
            {"b5", {{"x", "5"}}},
            {"dot", {{"a.b", "dot: a.b"}}},
            {"dot.a", {{"b", "dot.a: b"}}},
        });
    }
    // `cnt` is the cap on bundles loading at the same time. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void InitLocal(int cnt = 10) {
        ASSERT_EQ(Init("", true, ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload, cnt), 0);
    }

    // Loads a text asset and waits; returns its text ("null" for a null callback, "" for none).
    std::string LoadText(const std::string& bundle, const std::string& asset, bool nullCallback = true) {
        // With `nullCallback` false a failed load never sets `called`, so the wait runs to its
        // limit of 200 and the result stays "". An asset whose text is empty gives the same
        // result.
        std::string out;
        bool called = false;
        ABMgr::LoadAssetAsync<TextAsset>(
            bundle, asset,
            [&](std::shared_ptr<TextAsset> a) {
                called = true;
                out = a ? a->text() : "null";
            },
            nullCallback);
        RunUntil([&] { return called; }, 200);
        return out;
    }
    // Only looks the bundle up and starts no load, so it can be called from inside a callback; the
    // error text is dropped because callers need just yes or no.
    bool Loaded(const std::string& bundle) {
        std::string err;
        return ABMgr::GetLoadedAssetBundle(bundle, err) != nullptr;
    }
};

// The first request has to go through the bundle and the second is answered from the cache.
TEST_F(ABMgrLoadTest, CachedAssetAnswersInsideTheCallUncachedOneInALaterFrame) {
    InitLocal();
    int calls = 0;
    std::shared_ptr<TextAsset> got;
    ABMgr::LoadAssetAsync<TextAsset>("monsters", "Slime", [&](std::shared_ptr<TextAsset> a) {
        ++calls;
        got = a;
    });
    EXPECT_EQ(calls, 0) << "an uncached asset never answers inside the call";
    ASSERT_TRUE(RunUntil([&] { return calls == 1; }, 200));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text(), "slime");

    // No frame runs between this request and the check of `inside`, so only an answer given within
    // the call can set it.
    bool inside = false;
    ABMgr::LoadAssetAsync<TextAsset>("monsters", "Slime", [&](std::shared_ptr<TextAsset> a) {
        inside = true;
        EXPECT_EQ(a, got) << "the cached object itself";
    });
    EXPECT_TRUE(inside);
    // Extra frames would expose a first callback that ran a second time.
    Frames(5);
    EXPECT_EQ(calls, 1);
}

// A routine waiting on the routine form resumes only after the callback has run.
engine::Routine WaitForSlime(std::vector<std::string>& log) {
    // `record` and the routine both refer to the caller's `log`, which must outlive them. The
    // second request passes true, since without it the missing asset would add no "null" entry and
    // the test's wait for four entries would not end.
    auto record = [&log](std::shared_ptr<TextAsset> a) { log.push_back(a ? a->text() : "null"); };
    co_await ABMgr::LoadAssetAsync_IE<TextAsset>("monsters", "Slime", record);
    log.push_back("resumed");
    co_await ABMgr::LoadAssetAsync_IE<TextAsset>("monsters", "Dragon", record, true);
    log.push_back("resumed after failure");
}

// Order is the point here: a routine that resumed before its callback would put "resumed" ahead of
// "slime".
TEST_F(ABMgrLoadTest, RoutineFormResumesAfterItsCallback) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "ABMgr: bundle monsters has no asset \"Dragon\"");
    InitLocal();
    std::vector<std::string> log;
    ABMgr::Instance()->StartCoroutine(WaitForSlime(log));
    ASSERT_TRUE(RunUntil([&] { return log.size() == 4; }, 200));
    EXPECT_EQ(log, (std::vector<std::string>{"slime", "resumed", "null", "resumed after failure"}));
}

TEST_F(ABMgrLoadTest, FailedLoadsCallBackWithNullOnlyWhenAsked) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Warn,
                                           "ABMgr: refused asset load \"monsters\" / \"\": empty asset name");
    const testsupport::ExpectLog expected2(engine::LogLevel::Warn,
                                           "ABMgr: refused asset load \"\" / \"Slime\": empty name");
    const testsupport::ExpectLog expected3(engine::LogLevel::Warn, "ABMgr: refused asset load \"");
    const testsupport::ExpectLog expected4(engine::LogLevel::Warn,
                                           "ABMgr: bundle nowhere is in no version list");
    const testsupport::ExpectLog expected5(engine::LogLevel::Warn,
                                           "ABMgr: bundle monsters has no asset \"Dragon\"");
    const testsupport::ExpectLog expected6(engine::LogLevel::Warn, "is in no version list");
    const testsupport::ExpectLog expected7(engine::LogLevel::Warn, "ABMgr: dependency not");
    InitLocal();
    struct Case {
        const char* what;
        std::string bundle, asset;
        bool atOnce;  // refused by the name check
    };
    // The first four cases fail on their names alone, so null arrives within the call. The other
    // three have well-formed names and fail only once the manager works on them. For "../monsters"
    // `withNull` is 1 right after the call; for "nowhere" it is 0 there and 1 after the frames
    // below.
    const Case cases[] = {
        {"empty asset name", "monsters", "", true},
        {"empty bundle name", "", "Slime", true},
        {"hostile bundle name", "../monsters", "Slime", true},
        {"absolute bundle name", "/monsters", "Slime", true},
        {"unknown bundle", "nowhere", "Slime", false},
        {"missing asset", "monsters", "Dragon", false},
        {"missing dependency", "needs/missing", "X", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int withNull = 0, without = 0;
        // Starts non-null, so the later null check passes only if the callback really delivered
        // null.
        std::shared_ptr<TextAsset> received = std::make_shared<TextAsset>("sentinel", "");
        ABMgr::LoadAssetAsync<TextAsset>(
            c.bundle, c.asset,
            [&](std::shared_ptr<TextAsset> a) {
                ++withNull;
                received = a;
            },
            true);
        ABMgr::LoadAssetAsync<TextAsset>(
            c.bundle, c.asset, [&](std::shared_ptr<TextAsset>) { ++without; }, false);
        EXPECT_EQ(withNull, c.atOnce ? 1 : 0);
        // A fixed number of frames instead of a wait on a condition, because the second request is
        // proved by nothing happening.
        Frames(30);
        EXPECT_EQ(withNull, 1);
        EXPECT_EQ(received, nullptr);
        EXPECT_EQ(without, 0);
        // Covers the silent request too: a failure that is not reported must still take its
        // operation off the list.
        EXPECT_TRUE(ABMgr::Instance()->m_LoadOperations.empty()) << "no operation left waiting";
    }
}

// A cache key is the bundle name, a dot and the asset name, so "dot" with "a.b" and "dot.a" with
// "b" both give "dot.a.b". The third load repeats the first after the other pair has used that
// key, so a cache that trusted the key alone would hand out the wrong text.
TEST_F(ABMgrLoadTest, NamesThatShareACacheKeyStayApart) {
    InitLocal();
    EXPECT_EQ(LoadText("dot", "a.b"), "dot: a.b");
    EXPECT_EQ(LoadText("dot.a", "b"), "dot.a: b");
    EXPECT_EQ(LoadText("dot", "a.b"), "dot: a.b");
}

TEST_F(ABMgrLoadTest, WrongTypeGivesNullCachesNothingAndDoesNotHideTheRightType) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "ABMgr: asset monsters.Bat is a text, not the type asked for");
    InitLocal();
    bool called = false;
    // A non-null placeholder, so that null afterwards can only have come from the callback.
    std::shared_ptr<Texture2D> tex = std::make_shared<Texture2D>("sentinel", 0, 0, std::vector<uint8_t>{});
    ABMgr::LoadAssetAsync<Texture2D>(
        "monsters", "Bat",
        [&](std::shared_ptr<Texture2D> t) {
            called = true;
            tex = t;
        },
        true);
    ASSERT_TRUE(RunUntil([&] { return called; }, 200));
    EXPECT_EQ(tex, nullptr);
    // The failed request must leave no entry under the key, or the text request that follows could
    // be answered from it.
    EXPECT_FALSE(ABMgr::Instance()->m_AssetCache.count("monsters.Bat"));

    EXPECT_EQ(LoadText("monsters", "Bat"), "bat");
    // The text is cached now; asking for it as a texture still makes a new operation.
    called = false;
    ABMgr::LoadAssetAsync<Texture2D>(
        "monsters", "Bat", [&](std::shared_ptr<Texture2D>) { called = true; }, true);
    // The cached text has the wrong type, so it neither answers nor refuses the request within the
    // call; one operation is left waiting.
    EXPECT_FALSE(called);
    EXPECT_EQ(ABMgr::Instance()->m_LoadOperations.size(), 1u);
    // Lets the pending callback run while the `called` it refers to still exists.
    RunUntil([&] { return called; }, 200);
    EXPECT_TRUE(called);
}

TEST_F(ABMgrLoadTest, RequestsToOneBundleCompleteInRequestOrderAfterTheirDependencies) {
    InitLocal();
    std::vector<std::string> order;
    // Starts true and can only be cleared, so a single callback that finds "shared" missing fails
    // the test.
    bool sharedLoadedFirst = true;
    std::vector<std::string> bundleEvents;
    // Registered before the first request so that no load event is missed.
    ABMgr::Instance()->onBundleLoaded.Add(this, "record",
                                          [&](const std::string& n, bool) { bundleEvents.push_back(n); });
    for (const char* name : {"Rat", "Slime", "Bat", "Slime"}) {
        ABMgr::LoadAssetAsync<TextAsset>("monsters", name, [&, name](std::shared_ptr<TextAsset> a) {
            order.push_back(name);
            if (!Loaded("shared")) sharedLoadedFirst = false;
            EXPECT_TRUE(a);
        });
    }
    ASSERT_TRUE(RunUntil([&] { return order.size() == 4; }, 200));
    // "Slime" appears twice: the repeated request is not merged into the earlier one but gets its
    // own callback in its own place.
    EXPECT_EQ(order, (std::vector<std::string>{"Rat", "Slime", "Bat", "Slime"}));
    EXPECT_TRUE(sharedLoadedFirst) << "dependencies are in memory before an asset is handed out";
    // Each bundle loaded once, although four requests asked for it.
    EXPECT_EQ(std::count(bundleEvents.begin(), bundleEvents.end(), "monsters"), 1);
    EXPECT_EQ(std::count(bundleEvents.begin(), bundleEvents.end(), "shared"), 1);
}

// The two cycle bundles name each other as dependencies, so following dependencies without a stop
// would not end. Asking for one must still bring both into memory.
TEST_F(ABMgrLoadTest, DependencyCycleIsReportedAndStillLoads) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "ABMgr: dependency cycle cycle");
    InitLocal();
    engine::Log::Capture log;
    EXPECT_EQ(LoadText("cycle/a", "A"), "a");
    EXPECT_TRUE(log.Contains("dependency cycle"));
    EXPECT_TRUE(Loaded("cycle/b"));
}

// Five listed bundles go through two slots. The peak is checked for equality, which shows both
// that the cap holds and that the queue makes full use of it.
TEST_F(ABMgrLoadTest, BundleQueueNeverRunsMoreThanTheCap) {
    InitLocal(2);
    bool done = false, ok = false;
    std::vector<float> progress;
    ABMgr::LoadBundles(
        {"b1", "b2", "not-listed", "b3", "b4", "b5"},
        [&](float f, int64_t, int64_t) { progress.push_back(f); },
        [&](bool r) {
            done = true;
            ok = r;
        },
        false);
    ASSERT_TRUE(RunUntil([&] { return done; }, 500));
    EXPECT_TRUE(ok) << "a name without an entry is skipped";
    EXPECT_EQ(ABMgr::Instance()->peakConcurrentDownloads(), 2);
    for (const char* b : {"b1", "b2", "b3", "b4", "b5"}) EXPECT_TRUE(Loaded(b)) << b;
    EXPECT_FALSE(Loaded("not-listed"));
    // Progress may repeat a value but must not step back between reports.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_EQ(progress.back(), 1.f);
}

// Where in a frame an asset is asked for: between frames (as a test does), from a routine (the step
// after the manager's update), or at the end of a frame (as every boot step is).
enum class AskedAt { BetweenFrames, InARoutine, AtTheEndOfAFrame };

// Both parameters are taken by value because a coroutine keeps its own copies across a suspension;
// a reference to the caller's temporary could be gone by the time `ask` runs.
engine::Routine AskFor(AskedAt when, std::function<void()> ask) {
    if (when == AskedAt::InARoutine) co_await engine::NextFrame{};
    if (when == AskedAt::AtTheEndOfAFrame) co_await engine::EndOfFrame{};
    ask();
}

// A packaged bundle is read in the frame after it was asked for, wherever in a frame the request came:
// the download starts within the request, not at the manager's next update.
TEST_F(ABMgrLoadTest, AnAssetOfAnUnloadedBundleArrivesInTheFrameAfterTheRequest) {
    InitLocal();
    // Each case uses its own bundle, since the one before stays loaded and a loaded bundle would
    // not exercise the download.
    const struct {
        const char* what;
        AskedAt when;
        const char* bundle;
    } cases[] = {
        {"between frames", AskedAt::BetweenFrames, "b1"},
        {"from a routine", AskedAt::InARoutine, "b2"},
        {"at the end of a frame", AskedAt::AtTheEndOfAFrame, "b3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(Loaded(c.bundle));
        std::int64_t askedIn = -1, arrivedIn = -1;
        const std::string bundle = c.bundle;
        auto ask = [&askedIn, &arrivedIn, bundle] {
            // Read inside the request itself, because the routine may reach this point later than
            // the frame in which it was started.
            askedIn = engine::Time::frameCount();
            ABMgr::LoadAssetAsync<TextAsset>(bundle, "x", [&arrivedIn](std::shared_ptr<TextAsset> a) {
                if (a) arrivedIn = engine::Time::frameCount();
            });
        };
        ABMgr::Instance()->StartCoroutine(AskFor(c.when, ask));
        ASSERT_TRUE(RunUntil([&] { return arrivedIn >= 0; }, 20));
        // A request made in frame 7 must be answered in frame 8, even when it came at the very end
        // of frame 7.
        EXPECT_EQ(arrivedIn, askedIn + 1);
    }
}

// Bundles beyond the cap wait only for room: each starts in the update in which a running one ended.
TEST_F(ABMgrLoadTest, AQueuedBundleStartsAsSoonAsARunningOneEnds) {
    // With a cap of 2, b1 and b2 start at once and arrive after one frame; their ending frees both
    // slots in that same update, so b3 and b4 arrive after two. With a cap of 1 the bundles follow
    // each other, one per frame, giving 1, 2, 3, 4.
    const struct {
        int cap;
        std::vector<std::int64_t> arrivals;  // frames after the request, for b1..b4
    } cases[] = {
        {10, {1, 1, 1, 1}},
        {2, {1, 1, 2, 2}},
        {1, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("cap " + std::to_string(c.cap));
        // Each cap needs a fresh start: otherwise b1 to b4 would still be loaded and the peak of 4
        // from the first case would still stand.
        engine::Engine::Instance().Reset();
        InitLocal(c.cap);
        const std::int64_t askedIn = engine::Time::frameCount();
        std::vector<std::int64_t> arrivals(4, -1);
        for (int i = 0; i < 4; ++i)
            ABMgr::LoadAssetAsync<TextAsset>("b" + std::to_string(i + 1), "x",
                                             [&arrivals, i, askedIn](std::shared_ptr<TextAsset> a) {
                                                 if (a) arrivals[i] = engine::Time::frameCount() - askedIn;
                                             });
        // Waiting for b4 is enough because it was asked for last and the queue keeps the order of
        // requests.
        ASSERT_TRUE(RunUntil([&] { return arrivals.back() >= 0; }, 20));
        EXPECT_EQ(arrivals, c.arrivals);
        // Only four bundles are requested, so a cap of 10 can reach a peak of no more than 4.
        EXPECT_EQ(ABMgr::Instance()->peakConcurrentDownloads(), std::min(c.cap, 4));
    }
}

TEST_F(ABMgrLoadTest, LevelsLoadAdditivelyAndReachProgressOne) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "ABMgr: asset Slime of bundle monsters is not a level scene");
    const testsupport::ExpectLog expected2(engine::LogLevel::Warn,
                                           "ABMgr: refused level load \"levels\" / \"\": empty level name");
    const testsupport::ExpectLog expected3(engine::LogLevel::Warn,
                                           "ABMgr: bundle nowhere is in no version list");
    InitLocal();
    auto room = ABMgr::LoadLevelAsync("levels", "Room", true);
    ASSERT_TRUE(room);
    EXPECT_FALSE(room->IsDone());
    EXPECT_EQ(room->Progress(), 0.f);
    // Asked for while Room is still pending, so two level operations are open on the same bundle.
    auto hall = ABMgr::LoadLevelAsync("levels", "Hall", true);
    ASSERT_TRUE(RunUntil([&] { return room->IsDone() && hall->IsDone(); }, 200));
    EXPECT_EQ(room->Progress(), 1.f);
    EXPECT_TRUE(room->m_ErrorInfo.empty()) << room->m_ErrorInfo;
    EXPECT_TRUE(hall->m_ErrorInfo.empty()) << hall->m_ErrorInfo;
    EXPECT_NE(engine::SceneManager::GetSceneByName("Room"), nullptr);
    EXPECT_NE(engine::SceneManager::GetSceneByName("Hall"), nullptr);
    EXPECT_NE(engine::GameObject::Find("Floor"), nullptr);
    EXPECT_NE(engine::GameObject::Find("Pillar"), nullptr);

    // Unloaded by name, the other stays.
    EXPECT_TRUE(engine::SceneManager::UnloadScene("Hall"));
    // The objects of the unloaded scene are looked for only after a frame has run.
    Frames(1);
    EXPECT_EQ(engine::GameObject::Find("Pillar"), nullptr);
    EXPECT_NE(engine::GameObject::Find("Door"), nullptr);

    // A level that is no level, and a refused request.
    auto wrong = ABMgr::LoadLevelAsync("monsters", "Slime", true);
    // A failed level load still finishes and reports progress 1, so progress alone doesn't mean
    // success; `m_ErrorInfo` tells the two apart.
    ASSERT_TRUE(RunUntil([&] { return wrong->IsDone(); }, 200));
    EXPECT_EQ(wrong->Progress(), 1.f);
    EXPECT_FALSE(wrong->m_ErrorInfo.empty());
    // A refused name gives no operation at all, so a caller must check the pointer before using
    // it.
    EXPECT_EQ(ABMgr::LoadLevelAsync("levels", "", true), nullptr);

    // `result` starts true so that false can only come from the callback.
    bool result = true, called = false;
    ABMgr::LoadLevelAsync("nowhere", "Room", true, [&](bool ok) {
        called = true;
        result = ok;
    });
    ASSERT_TRUE(RunUntil([&] { return called; }, 200));
    EXPECT_FALSE(result);
}

TEST_F(ABMgrLoadTest, UnloadingKeepsTheListedBundlesAndTheirDependencies) {
    InitLocal();
    EXPECT_EQ(LoadText("monsters", "Slime"), "slime");
    EXPECT_EQ(LoadText("b1", "x"), "1");
    EXPECT_EQ(LoadText("b2", "x"), "2");
    std::shared_ptr<TextAsset> b1Asset;
    // Already cached by the load above, so the pointer is filled within the call and can be
    // checked without running a frame.
    ABMgr::LoadAssetAsync<TextAsset>("b1", "x", [&](std::shared_ptr<TextAsset> a) { b1Asset = a; });
    ASSERT_TRUE(b1Asset);

    std::vector<float> progress;
    bool done = false;
    // The list names the bundles to keep, not those to unload. "shared" is not listed and survives
    // only as a dependency of "monsters", while b1 is neither and goes.
    ABMgr::UnloadAssetBundles(
        {"monsters", "b2"}, /*remainAssets=*/false, [&](float f, int64_t, int64_t) { progress.push_back(f); },
        [&] { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }, 10));
    EXPECT_TRUE(Loaded("monsters"));
    EXPECT_TRUE(Loaded("shared")) << "a kept bundle keeps what it depends on";
    EXPECT_TRUE(Loaded("b2"));
    EXPECT_FALSE(Loaded("b1"));
    // Holding the shared pointer keeps the object itself but not its content, so a holder has to
    // ask `alive()` after an unload.
    EXPECT_FALSE(b1Asset->alive()) << "released without remainAssets: its assets are destroyed";
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.f);

    // A destroyed cached asset is not handed out: the load goes back to the bundle.
    bool inside = false;
    ABMgr::LoadAssetAsync<TextAsset>("b1", "x", [&](std::shared_ptr<TextAsset>) { inside = true; });
    EXPECT_FALSE(inside);
    ASSERT_TRUE(RunUntil([&] { return inside; }, 200));

    // Keeping assets: the cached object stays usable after its bundle went.
    std::shared_ptr<TextAsset> kept;
    ABMgr::LoadAssetAsync<TextAsset>("b2", "x", [&](std::shared_ptr<TextAsset> a) { kept = a; });
    ASSERT_TRUE(kept);
    // The flag works the other way round from `remainAssets` above: false here leaves the
    // handed-out assets alive, whereas false there destroyed them.
    ABMgr::UnloadAssetBundle("b2", false);
    EXPECT_FALSE(Loaded("b2"));
    EXPECT_TRUE(kept->alive());

    // Unloading a bundle that is not loaded changes nothing.
    size_t before = ABMgr::Instance()->m_LoadedBundles.size();
    ABMgr::UnloadAssetBundle("b5", true);
    EXPECT_EQ(ABMgr::Instance()->m_LoadedBundles.size(), before);
}

}  // namespace
}  // namespace assets_test
