/*
 * Checks how SDKMgr starts, uses and ends its analytics, crash, ads and remote-settings services,
 * and what its event records contain. The first fixture installs fakes that note their calls in
 * one shared list, so the order across services can be compared; some tests swap in the local
 * services instead. Services and switches must be in place before the SDKMgr component is created,
 * because its start already uses them. Ad answers travel through a queue and are heard when a
 * later frame runs. The second fixture adds a run, a hero and a HUD for the event records to be
 * filled from.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/Analytics.h"
#include "app/Game.h"
#include "app/services/AdStandInPanel.h"
#include "app/services/SDKMgr.h"
#include "app/state/GameState.h"
#include "dungeon/RoomNormal.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "hero/NullDungeonHud.h"
#include "items/ItemData.h"
#include "tables/ItemTableManager.h"
#include "tests/support/LogRule.h"

using namespace Tamble;
namespace fs = std::filesystem;

namespace {

// The HUD's two extra-life counters, as the fillers read them.
class LivesHud final : public engine::MonoBehaviour, public NullDungeonHud {
public:
    int32_t& LifeCount() override { return lives; }
    int32_t& RandomLifeCount() override { return randomLives; }
    int32_t lives = 0, randomLives = 0;
};

// One list for all the fakes, which keeps the order between services visible. SetUp empties it,
// and tests clear it again to look at a single step.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

struct FakeAnalytics : IAnalyticsService {
    std::string Start(const std::string& appId, const std::string& channel) override {
        Calls().push_back("analytics.start " + channel);
        return "device-1";
    }
    void SetAccount(const std::string& id) override { Calls().push_back("analytics.account " + id); }
    // Notes the kind and the name, as in "analytics.engine GameStart", and drops the parameters.
    void Record(const std::string& kind, const std::string& name, const nlohmann::ordered_json&) override {
        Calls().push_back("analytics." + kind + " " + name);
    }
    void End() override { Calls().push_back("analytics.end"); }
};

struct FakeCrash : ICrashReportService {
    void Init(const std::string&, bool debug) override { Calls().push_back(debug ? "crash.init debug" : "crash.init"); }
    void EnableExceptionHandler() override { Calls().push_back("crash.handler"); }
    void SetAutoReportLevel(AutoReport level) override {
        Calls().push_back(level == AutoReport::LogLines ? "crash.report log" : "crash.report none");
    }
    // Calls the handler during registration, so a test sees the line without running a frame. An
    // empty handler is noted but not called.
    void RegisterLogCallback(std::function<void(const std::string&)> handler) override {
        Calls().push_back("crash.log callback");
        if (handler) handler("crash.line");
    }
};

// An ads service whose answers the test fires, each in the frame after it is fired.
struct FakeAds : IAdsService {
    bool available = true;
    int inits = 0, shows = 0;
    Answer showFailed, rewardSuccess, rewardFailed;
    void Init(const std::string&) override {
        ++inits;
        Calls().push_back("ads.init");
    }
    // Holds one set of answers, and a later call replaces it. Tests fire these stored functions to
    // play the part of the ad network.
    void SetAnswers(Answer f, Answer s, Answer r) override {
        showFailed = std::move(f);
        rewardSuccess = std::move(s);
        rewardFailed = std::move(r);
    }
    void Preload() override { Calls().push_back("ads.preload"); }
    bool CouldShow(const std::string&) override { return available; }
    void Show(const std::string&) override { ++shows; }
    void ReportShown(const std::string&) override {}
    void ReportRejected(const std::string&) override {}
    // Posted to the queue, not called directly: the caller's counters stay unchanged until the
    // next frame runs.
    void Fire(const Answer& a) { ServiceQueue::Post(a); }
};

// A test changes values and then calls handler to play an update arriving. A key missing from
// values gives the caller's default, so an empty object stands for an update that sets nothing.
struct FakeRemote : IRemoteSettingsService {
    nlohmann::json values = nlohmann::json::object();
    std::function<void()> handler;
    void Subscribe(std::function<void()> h) override {
        Calls().push_back("remote.subscribe");
        handler = std::move(h);
    }
    float GetFloat(const std::string& k, float d) override { return values.contains(k) ? values[k].get<float>() : d; }
    int GetInt(const std::string& k, int d) override { return values.contains(k) ? values[k].get<int>() : d; }
    bool GetBool(const std::string& k, bool d) override { return values.contains(k) ? values[k].get<bool>() : d; }
    std::string GetString(const std::string& k, const std::string& d) override {
        return values.contains(k) ? values[k].get<std::string>() : d;
    }
};

class SDKMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        dir = fs::temp_directory_path() / ("tamble_sdk_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Paths::SetPersistentDir(dir.string());
        SDKMgr::ResetServices();
        Analytics::Clear();
        Calls().clear();
        // With this switch off, ads are refused without the service being initialised, as the
        // "disabled" case of RewardedAdFlows expects.
        SDKMgr::showAdWithoutBoot = true;
        SDKMgr::reachability = SDKMgr::Reachability::ViaLocalAreaNetwork;
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
        auto a = std::make_unique<FakeAds>();
        ads = a.get();
        auto r = std::make_unique<FakeRemote>();
        remote = r.get();
        SDKMgr::services().analytics = std::make_unique<FakeAnalytics>();
        SDKMgr::services().crash = std::make_unique<FakeCrash>();
        SDKMgr::services().ads = std::move(a);
        SDKMgr::services().remote = std::move(r);
    }
    void TearDown() override {
        // The engine is reset while the services still exist, because destroying an SDKMgr calls
        // End on the analytics service.
        engine::Engine::Instance().Reset();
        SDKMgr::ResetServices();
        SDKMgr::showAdWithoutBoot = false;
        SDKMgr::reachability = SDKMgr::Reachability::ViaLocalAreaNetwork;
        fs::remove_all(dir);
    }
    // Creates the component and runs one frame for its start. Fakes, reachability and the ad
    // switch have to be set before this call to have an effect on the start. The game object owns
    // the result, so the pointer is dead once the object is destroyed or the engine is reset.
    SDKMgr* Make() {
        mgr = engine::GameObject::Create("SDKMgr")->AddComponent<SDKMgr>();
        engine::Engine::Instance().RunFrame();  // Start
        return mgr;
    }
    static void Frame() { engine::Engine::Instance().RunFrame(); }

    fs::path dir;
    // Borrowed from the service slots. A test that puts another service into a slot destroys the
    // fake, and the pointer here must not be used after that.
    FakeAds* ads = nullptr;
    FakeRemote* remote = nullptr;
    SDKMgr* mgr = nullptr;
};

TEST_F(SDKMgrTest, StartsAndEndsTheServicesInOrder) {
    Make();
    // Ads come first, then analytics, crash reporting and the remote settings. The account call
    // has to follow the analytics start, since it carries the id that the start returns.
    const std::vector<std::string> expected = {"ads.init",           "ads.preload",         "analytics.start TambleChannel",
                                               "analytics.account device-1", "crash.init", "crash.handler",
                                               "remote.subscribe"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(mgr->QNData_DeviceId(), "device-1");
    ASSERT_NE(mgr->m_GameCenter, nullptr);
    EXPECT_NE(mgr->m_QNSDK, nullptr);
    Calls().clear();
    // Destroys the object at once, so End must be noted without another frame. The list was
    // cleared just before, which makes it the single entry.
    engine::DestroyImmediate(mgr->gameObject());
    EXPECT_EQ(Calls(), std::vector<std::string>{"analytics.end"});
}

TEST_F(SDKMgrTest, TheCrashServiceTakesTheLogLevelAndTheLogHandlerOnlyWhenAsked) {
    Make();
    // A copy, because the list itself is cleared before the next step.
    const std::vector<std::string> started = Calls();
    EXPECT_EQ(std::count(started.begin(), started.end(), "crash.report log"), 0) << "not at start";
    Calls().clear();
    mgr->DebugMode();
    std::vector<std::string> lines;
    SDKMgr::CrashReport_RegisterLogCallback([&lines](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"crash.report log", "crash.log callback"}));
    EXPECT_EQ(lines, std::vector<std::string>{"crash.line"})
        << "the handler given is the one the service calls";
}

TEST_F(SDKMgrTest, EngineEventsOfTheBootReachTheAnalyticsOnceItExists) {
    // Raised before an SDKMgr exists. Both start events must be kept and handed over before
    // "Later", in the order they were raised.
    Analytics::GameStartEvents();
    Make();
    Analytics::CustomEvent("Later", {});
    std::vector<std::string> engineCalls;
    for (const auto& c : Calls())
        if (c.rfind("analytics.engine", 0) == 0) engineCalls.push_back(c);
    EXPECT_EQ(engineCalls, (std::vector<std::string>{"analytics.engine GameStart",
                                                     "analytics.engine GameStart.GraphicsAndBattery",
                                                     "analytics.engine Later"}));
}

// inits is the expected number of Init calls by the end of the case: 0 where ads are switched off
// or mobile data was not agreed to, otherwise 1, even if no ad is available.
struct AdCase {
    const char* name;
    bool adsOn;
    bool available;
    bool mobileData;
    int answer;  // 0 none, 1 success, 2 reward failed, 3 show failed (fired by the service)
    const char* heard;
    bool heardAtOnce;  // inside the call, without waiting for a frame
    int inits;
};

TEST_F(SDKMgrTest, RewardedAdFlows) {
    const AdCase cases[] = {
        {"disabled", false, true, false, 0, "showFailed", true, 0},
        {"unavailable", true, false, false, 0, "showFailed", true, 1},
        {"success", true, true, false, 1, "success", false, 1},
        {"reward failed", true, true, false, 2, "rewardFailed", false, 1},
        {"service show failed", true, true, false, 3, "showFailed", false, 1},
        {"mobile data without agreement", true, true, true, 0, "showFailed", true, 0},
    };
    for (const AdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest prepares the fixture once per test, not per loop round, so each case rebuilds it
        // by hand. That gives new fakes with counters at zero and renews the ads pointer.
        TearDown();
        SetUp();
        // Set before Make because the start itself initialises the ads: the disabled and mobile
        // data cases expect no Init at all.
        SDKMgr::showAdWithoutBoot = c.adsOn;
        ads->available = c.available;
        if (c.mobileData) SDKMgr::reachability = SDKMgr::Reachability::ViaCarrierDataNetwork;
        Make();
        std::string heard;
        int count = 0;
        mgr->AD_ShowAd(SDKMgr::ADSceneType::AdGetGold, [&] { heard = "success", ++count; },
                       [&] { heard = "rewardFailed", ++count; }, [&] { heard = "showFailed", ++count; });
        if (c.answer == 1) ads->Fire(ads->rewardSuccess);
        if (c.answer == 2) ads->Fire(ads->rewardFailed);
        if (c.answer == 3) ads->Fire(ads->showFailed);
        // Counted before the frame. An answer fired by the service is still waiting in the queue
        // and gives 0; a refusal by SDKMgr itself is heard inside the call and gives 1.
        EXPECT_EQ(count, c.heardAtOnce ? 1 : 0);
        Frame();
        EXPECT_EQ(heard, c.heard);
        // Exactly one of the three callbacks has run, and it ran once. An early refusal must not
        // be followed by a second answer in the frame.
        EXPECT_EQ(count, 1);
        EXPECT_EQ(ads->inits, c.inits);
        // In the mobile data case this is true although the ad has just failed: missing agreement
        // stops the showing, not the offer.
        EXPECT_EQ(mgr->AD_CouldShowAd(SDKMgr::ADSceneType::FreeReborn), c.adsOn && c.available);
    }
}

TEST_F(SDKMgrTest, OneAnswerPaysOnceAndTheLatestRequestIsAnswered) {
    Make();
    int first = 0, second = 0;
    mgr->AD_ShowAd(SDKMgr::ADSceneType::ShopGetCoin, [&] { ++first; }, nullptr, nullptr);
    // The second request takes the place of the first, whose callback is dropped without an
    // answer. The one success therefore pays the second request.
    mgr->AD_ShowAd(SDKMgr::ADSceneType::ShopGetCoin, [&] { ++second; }, nullptr, nullptr);
    ads->Fire(ads->rewardSuccess);
    Frame();
    ads->Fire(ads->rewardSuccess);  // late or repeated
    ads->Fire(ads->rewardFailed);
    Frame();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(SDKMgrTest, MobileDataAgreementInitialisesTheServiceOnce) {
    SDKMgr::reachability = SDKMgr::Reachability::ViaCarrierDataNetwork;
    Make();
    EXPECT_TRUE(mgr->AD_CouldShowAd(SDKMgr::ADSceneType::FreeReborn));  // asked, not initialised
    EXPECT_EQ(ads->inits, 0);
    // Once agreement is given, the first request initialises the service and the second finds it
    // ready: one Init, two shows. A single fired success pays one of the two requests, so paid
    // ends at 1.
    SDKMgr::AD_AllowCarrierDataNetworkPlayAds = true;
    int paid = 0;
    mgr->AD_ShowAd(SDKMgr::ADSceneType::FreeReborn, [&] { ++paid; }, nullptr, nullptr);
    mgr->AD_ShowAd(SDKMgr::ADSceneType::FreeReborn, [&] { ++paid; }, nullptr, nullptr);
    EXPECT_EQ(ads->inits, 1);
    EXPECT_EQ(ads->shows, 2);
    ads->Fire(ads->rewardSuccess);
    Frame();
    EXPECT_EQ(paid, 1);
}

TEST_F(SDKMgrTest, TheSecondNetworkAnswersShowFailedInTheNextFrame) {
    Make();
    // Turns requests away from the ads service, whose show count must stay 0. An ad is still
    // offered, and the failure arrives in the next frame instead of inside the call.
    SDKMgr::s_UseADFromAdsSdk = false;
    EXPECT_TRUE(mgr->AD_CouldShowAd(SDKMgr::ADSceneType::AdGetGold));
    int failed = 0;
    mgr->AD_ShowAd(SDKMgr::ADSceneType::AdGetGold, nullptr, nullptr, [&] { ++failed; });
    EXPECT_EQ(failed, 0);
    Frame();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(ads->shows, 0);
}

TEST_F(SDKMgrTest, RemoteSettingsUpdateAndFallBackToDefaults) {
    Make();
    ASSERT_TRUE(remote->handler);
    EXPECT_FLOAT_EQ(mgr->RemoteSettings_BreakableDropConsumableRate, 0.02f);
    remote->values = {{"BreakableDropConsumableRate", 0.5}, {"AndroidADSwitchCnt", 7}, {"iOSADTGSDKFirst", false}};
    remote->handler();
    EXPECT_FLOAT_EQ(mgr->RemoteSettings_BreakableDropConsumableRate, 0.5f);
    EXPECT_EQ(mgr->RemoteSettings_AndroidADSwitchCnt, 7);
    EXPECT_FALSE(mgr->RemoteSettings_iOSADTGSDKFirst);
    remote->values = nlohmann::json::object();  // an update without the keys
    remote->handler();
    // An update reads each value again with its default and does not keep the one before: 0.5 goes
    // back to 0.02, 7 to 100 and false to true.
    EXPECT_FLOAT_EQ(mgr->RemoteSettings_BreakableDropConsumableRate, 0.02f);
    EXPECT_EQ(mgr->RemoteSettings_AndroidADSwitchCnt, 100);
    EXPECT_TRUE(mgr->RemoteSettings_iOSADTGSDKFirst);
}

TEST_F(SDKMgrTest, LocalRemoteSettingsComeFromThePackageOrThePersistentFolderAFrameLater) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "ignored: not a JSON object");
    const fs::path pkg = dir / "pkg";
    fs::create_directories(pkg);
    // The package folder is a process-wide setting, so it is put back at the end for the tests
    // that follow.
    const std::string oldPkg = engine::Paths::PackageDir();
    engine::Paths::SetPackageDir(pkg.string());
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the settings are read.
    std::ofstream(pkg / LocalRemoteSettings::kFileName) << R"({"BreakableDropConsumableRate": 0.25})";
    SDKMgr::services().remote = std::make_unique<LocalRemoteSettings>();
    Make();
    EXPECT_FLOAT_EQ(mgr->RemoteSettings_BreakableDropConsumableRate, 0.02f);  // not inside the start
    Frame();
    EXPECT_FLOAT_EQ(mgr->RemoteSettings_BreakableDropConsumableRate, 0.25f);
    // An override in the persistent folder wins; a broken one is ignored.
    auto* local = static_cast<LocalRemoteSettings*>(SDKMgr::services().remote.get());
    std::ofstream(dir / LocalRemoteSettings::kFileName) << R"({"AndroidADSwitchCnt": 3})";
    local->Load();
    EXPECT_EQ(local->GetInt("AndroidADSwitchCnt", 100), 3);
    // The two files are not merged. The package file still says 0.25, but the override lacks this
    // key, so the caller's default of 0.02 is returned.
    EXPECT_FLOAT_EQ(local->GetFloat("BreakableDropConsumableRate", 0.02f), 0.02f);
    std::ofstream(dir / LocalRemoteSettings::kFileName) << "[not an object";
    local->Load();
    // With the override unreadable, the package file counts again and gives 0.25.
    EXPECT_FLOAT_EQ(local->GetFloat("BreakableDropConsumableRate", 0.02f), 0.25f);
    engine::Paths::SetPackageDir(oldPkg);
}

TEST_F(SDKMgrTest, LocalAnalyticsAppendsJsonLinesUnderAKeptRandomId) {
    LocalAnalytics a;
    const std::string id = a.Start("x", "c");
    EXPECT_EQ(id.size(), 32u);
    // A second object returns the same id, so the id is kept outside the object that made it.
    EXPECT_EQ(LocalAnalytics().Start("x", "c"), id);
    a.SetAccount(id);
    // The last value is not valid UTF-8, on which the JSON library's dump throws by default. The
    // line must still be written, and it must parse again below.
    a.Record("engine", "GameStart", {{"Time", "t"}, {"deviceModel", "PC"}, {"a", "bad \xff utf8"}});
    a.Record("event", "ShowHome", nullptr);
    // Read while the writer is still alive and without a call to End, so each record has to reach
    // the file as it is made.
    std::ifstream in(LocalAnalytics::FilePath());
    std::string line1, line2;
    std::getline(in, line1);
    std::getline(in, line2);
    auto j = nlohmann::ordered_json::parse(line1);
    EXPECT_EQ(j["name"], "GameStart");
    EXPECT_EQ(j["account"], id);
    std::vector<std::string> keys;
    for (auto& [k, v] : j["params"].items()) keys.push_back(k);
    // The parameters keep the order they were given in. A plain nlohmann::json object would sort
    // its keys and put "a" before "deviceModel".
    EXPECT_EQ(keys, (std::vector<std::string>{"Time", "deviceModel", "a"}));
    // Null parameters are written as an empty object, so a reader finds an object there in both
    // lines.
    EXPECT_EQ(nlohmann::json::parse(line2)["params"], nlohmann::json::object());
}

TEST_F(SDKMgrTest, TheLocalAdStandInAnswersItsOutcomeInALaterFrame) {
    const std::pair<LocalAds::Outcome, std::string> cases[] = {
        {LocalAds::Outcome::RewardSuccess, "success"},
        {LocalAds::Outcome::RewardFailed, "rewardFailed"},
        {LocalAds::Outcome::ShowFailed, "showFailed"},
        {LocalAds::Outcome::Unavailable, "showFailed"},
    };
    for (const auto& [outcome, expected] : cases) {
        SCOPED_TRACE(expected);
        TearDown();
        SetUp();
        auto local = std::make_unique<LocalAds>();
        local->outcome = outcome;
        SDKMgr::services().ads = std::move(local);
        Make();
        std::string heard;
        mgr->AD_ShowAd(SDKMgr::ADSceneType::AdGetGold, [&] { heard = "success"; }, [&] { heard = "rewardFailed"; },
                       [&] { heard = "showFailed"; });
        // The unavailable outcome is left out because its refusal need not wait for a frame. The
        // other three must stay silent until one has run.
        if (outcome != LocalAds::Outcome::Unavailable) EXPECT_EQ(heard, "");
        Frame();
        EXPECT_EQ(heard, expected);
    }
    EXPECT_EQ(LocalAds::ParseOutcome("showFailed"), LocalAds::Outcome::ShowFailed);
    // An unknown outcome name is not an error; it falls back to a paid reward.
    EXPECT_EQ(LocalAds::ParseOutcome("anything"), LocalAds::Outcome::RewardSuccess);
}

TEST_F(SDKMgrTest, TheStandInPanelCountsDownThenPaysOnceAndATornDownPanelAnswersShowFailed) {
    for (bool tornDown : {false, true}) {
        SCOPED_TRACE(tornDown ? "torn down" : "counted down");
        TearDown();
        SetUp();
        auto local = std::make_unique<LocalAds>();
        local->showPanel = true;
        local->seconds = 1.f;
        SDKMgr::services().ads = std::move(local);
        Make();
        std::vector<std::string> heard;
        mgr->AD_ShowAd(SDKMgr::ADSceneType::AdGetGold, [&] { heard.push_back("success"); },
                       [&] { heard.push_back("rewardFailed"); }, [&] { heard.push_back("showFailed"); });
        engine::GameObject* panelObject = engine::GameObject::Find(AdStandInPanel::kObjectName);
        ASSERT_NE(panelObject, nullptr);
        auto* panel = panelObject->GetComponent<AdStandInPanel>();
        EXPECT_EQ(panel->countdown->text(), "1");
        if (tornDown) {
            Frame();
            // Closes the panel with its second not yet over. The request still gets an answer, but
            // in the next frame, so no callback runs while the object is being destroyed.
            engine::DestroyImmediate(panelObject);
            EXPECT_TRUE(heard.empty()) << "never inside the destroy";
            Frame();
            EXPECT_EQ(heard, std::vector<std::string>{"showFailed"});
            continue;
        }
        // One second of frames at 40 a second: nothing is paid while the panel is up.
        for (int i = 0; i < 39; ++i) Frame();
        EXPECT_TRUE(heard.empty());
        EXPECT_NE(engine::GameObject::Find(AdStandInPanel::kObjectName), nullptr);
        // The 39 frames before came to 0.975 s, just short of the panel's one second. Three more
        // make 1.05 s, which passes the end and leaves room for the answer to arrive.
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(heard, std::vector<std::string>{"success"});
        EXPECT_EQ(engine::GameObject::Find(AdStandInPanel::kObjectName), nullptr);
    }
}

// A safe area whose width can change between two requests, which makes it visible whether the
// first answer was kept.
struct MovingBridge : QNSDKImpl {
    float width = 2200;
    SafeRect GetSafeArea() override { return {100, 0, width, 1080}; }
};

TEST_F(SDKMgrTest, BridgeAndLeaderboardAnswerTheirDefaults) {
    Make();
    // The safe area is fixed at the first request.
    auto bridge = std::make_unique<MovingBridge>();
    // Kept so that the width can still be changed after the bridge has moved into the manager.
    MovingBridge* b = bridge.get();
    mgr->m_QNSDK = std::make_unique<QNSDK>();
    mgr->m_QNSDK->sdk = std::move(bridge);
    EXPECT_EQ(mgr->QNSDK_GetSafeArea(), (SafeRect{100, 0, 2200, 1080}));
    EXPECT_TRUE(mgr->QNSDK_NeedMatchScreen());
    b->width = 2400;
    // The bridge now reports 2400, yet the 2200 of the first request is returned.
    EXPECT_EQ(mgr->QNSDK_GetSafeArea(), (SafeRect{100, 0, 2200, 1080}));
    EXPECT_FALSE(mgr->QNSDK_IsiCloudUseful());
    EXPECT_FALSE(mgr->QNSDK_IsFullScreenDevice());

    int heard = 0;
    bool answer = true;
    mgr->GameCenter_Authenticate([&](bool ok) { ++heard, answer = ok; });
    // The answer comes inside the call, with no frame run in between.
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(answer);
    EXPECT_FALSE(mgr->GameCenter_ModuleExist());
    // Without a game centre object the callback must still be called, or a waiting caller would
    // never go on.
    mgr->m_GameCenter.reset();
    mgr->GameCenter_Authenticate([&](bool ok) { ++heard, answer = ok; });
    EXPECT_EQ(heard, 2);

    bool uploaded = false;
    SDKMgr::onUploadSaveResult.Add(this, "upload", [&](bool ok, const std::string&) { uploaded = ok; });
    mgr->SDK2Game_UploadSaveCallback("TRUE");
    EXPECT_TRUE(uploaded);
    // The comparison is exact: "TRUE" means success, while "true" in small letters counts as a
    // failure.
    mgr->SDK2Game_UploadSaveCallback("true");
    EXPECT_FALSE(uploaded);
    // The event is static and outlives this test, while the handler refers to a local variable. It
    // has to be removed before the function returns.
    SDKMgr::onUploadSaveResult.RemoveOwner(this);
}

TEST_F(SDKMgrTest, RecordingHooksStayStoppedWhenNothingRecords) {
    Make();
    // Stopping while nothing records leaves the state at Stoping and does not wait for a preview.
    mgr->QNSDK_StopRecord(true);
    EXPECT_EQ(mgr->QNSDK_RecordState(), SDKMgr::RecordState::Stoping);
    mgr->m_QNSDK_IsRecording = true;
    EXPECT_EQ(mgr->QNSDK_RecordState(), SDKMgr::RecordState::Recording);
    // The same call while recording leads to WaitingPreview, and from there the cancel below goes
    // back to Stoping.
    mgr->QNSDK_StopRecord(true);
    EXPECT_EQ(mgr->QNSDK_RecordState(), SDKMgr::RecordState::WaitingPreview);
    mgr->QNSDK_CancelWaitRecordPreview();
    EXPECT_EQ(mgr->QNSDK_RecordState(), SDKMgr::RecordState::Stoping);
}

}  // namespace

namespace {

using Tamble::Chapter;
using Tamble::Game;
using Tamble::HeroData;
using Tamble::ItemData;
using Tamble::Vec;

class OwnEventTest : public SDKMgrTest {
protected:
    void TearDown() override {
        // The current run and hero sit in process-wide slots. They are emptied first, so that no
        // later test finds this run there.
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        SDKMgrTest::TearDown();
    }
    // The item rows the run's records name: a record reads its id through its row.
    static void LoadItemRows() {
        // The table manager is shared by the whole process, so the rows are loaded once and stay
        // for later tests. The four ids are the ones MakeRun gives to its items.
        if (Tamble::ItemTableManager::Instance().IsHandled()) return;
        Table::ITEM_ARRAY items;
        for (uint32_t id : {31803u, 31001u, 50002u, 20001u}) items.add_rows()->set_id(id);
        const std::string bytes = std::string(3, '\0') + items.SerializeAsString();
        Tamble::ItemTableManager::Instance().OnResLoaded(&bytes);
    }
    // A run in chapter 2 standing in room 9, with a hero holding three items and two passives.
    void MakeRun(bool roomPassed) {
        LoadItemRows();
        auto game = std::make_shared<Game>();
        game->NewRunChapters();
        game->curChapterIndex = 2;
        game->passGameCount = 3;
        game->talentCost = 450;
        game->attrNodeDataList.resize(4);
        game->chapterRoomChangeRecord = "0&3&5|1";
        auto c = game->chapterList.at(2);
        // The room has to be stored under the same position that curPos gets below, here (3, 2),
        // because the current room is found through that position.
        c->roomArray = std::make_shared<Chapter::RoomGrid>(8, 6);
        auto room = std::make_shared<Tamble::RoomNormal>(Vec(3, 2), 9, c);
        room->passed = roomPassed;
        (*c->roomArray)[Vec(3, 2)] = room;
        game->curPos = Vec(3, 2);
        Game::SetCurrent(game);
        auto hero = std::make_shared<HeroData>();
        // The current value is 6 and the base maximum 24. The heart count in the events uses the
        // 6, not the 24.
        auto hp = std::make_unique<framework::FluidStat>(6, false);
        hp->set_baseMax(24);
        hero->set_hp(std::move(hp));
        hero->set_armour(std::make_unique<framework::FluidStat>(3, true));
        hero->set_atk(std::make_unique<framework::FixedStat>(12));
        hero->set_crit(std::make_unique<framework::FixedStat>(5));
        hero->set_crit_damage(std::make_unique<framework::FixedStat>(150));
        for (uint32_t id : {31803u, 31001u}) {
            auto item = std::make_shared<ItemData>();
            item->set_tableID(id);
            hero->passiveItemList.push_back(item);
        }
        hero->trinket = std::make_shared<ItemData>();
        hero->trinket->set_tableID(50002);
        hero->weaponData = std::make_shared<ItemData>();
        hero->weaponData->set_tableID(20001);
        // The run and the current-hero slot share one hero record, so a filler gets the same
        // values by either way.
        game->heroData = hero;
        Game::SetCurHeroData(hero);
    }
};

TEST_F(OwnEventTest, FillersReadTheRunAndWriteMinusOneOrUnknowWhereTheSourceIsMissing) {
    Make();
    // Nothing to read: no run record, no hero, no HUD.
    auto enter = mgr->FillEventData(SDKMgr::EventType::enter_room);
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->heartCnt, -1);
    EXPECT_EQ(enter->lastChapterRoom, "unknow");
    EXPECT_EQ(enter->lastChapterRoomIsPass, -1);
    EXPECT_EQ(enter->passiveList, "unknow");
    // The text for a missing room list differs from the one used by the fields above, so code that
    // looks for missing values has to match both.
    EXPECT_EQ(enter->roomList, "unkonw");
    auto pass = mgr->FillEventData(SDKMgr::EventType::pass);
    for (int v : {pass->pass_cnt, pass->talentCost, pass->talentCnt, pass->active_id, pass->trinket_id,
                  pass->weapon_id, pass->heartCnt, pass->attack, pass->crit, pass->crit_damage, pass->life,
                  pass->life_random})
        EXPECT_EQ(v, -1);

    MakeRun(true);
    auto* hud = engine::GameObject::Create("Hud")->AddComponent<LivesHud>();
    // The HUD hands out references to these two fields, so setting them here is enough for the
    // fillers to read 2 and 1.
    hud->lives = 2;
    hud->randomLives = 1;
    HudLink::Install(static_cast<IDungeonHud*>(hud), hud);
    enter = mgr->FillEventData(SDKMgr::EventType::enter_room);
    EXPECT_EQ(enter->heartCnt, 9) << "six half hearts and three of armour";
    // Chapter index 2 and room 9, joined by an underscore.
    EXPECT_EQ(enter->lastChapterRoom, "2_9");
    EXPECT_EQ(enter->lastChapterRoomIsPass, 1);
    EXPECT_EQ(enter->passiveList, "31803|31001");
    EXPECT_EQ(enter->roomList, "0&3&5|1");
    pass = mgr->FillEventData(SDKMgr::EventType::pass);
    EXPECT_EQ(pass->pass_cnt, 3);
    EXPECT_EQ(pass->talentCost, 450);
    EXPECT_EQ(pass->talentCnt, 4);
    // With a hero present, an empty slot is written as 0. The -1 seen earlier means that there was
    // no hero to ask.
    EXPECT_EQ(pass->active_id, 0) << "no active item held";
    EXPECT_EQ(pass->trinket_id, 50002);
    EXPECT_EQ(pass->weapon_id, 20001);
    EXPECT_EQ(pass->passiveList, "31803|31001");
    EXPECT_EQ(pass->heartCnt, 9);
    EXPECT_EQ(pass->attack, 12);
    EXPECT_EQ(pass->crit, 5);
    EXPECT_EQ(pass->crit_damage, 150);
    EXPECT_EQ(pass->life, 2);
    EXPECT_EQ(pass->life_random, 1);
    // The fillers change nothing they read.
    EXPECT_EQ(Game::curHeroData()->hp()->Current(), 6);
    EXPECT_EQ(Game::current()->chapterRoomChangeRecord, "0&3&5|1");

    // A logout needs the login record's id; the game time is cut to whole seconds.
    EXPECT_EQ(mgr->FillEventData(SDKMgr::EventType::logout), nullptr);
    mgr->loginDBId = 77;
    for (int i = 0; i < 100; ++i) Frame();  // 2.5 s
    auto logout = mgr->FillEventData(SDKMgr::EventType::logout);
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->loginDBId, 77);
    EXPECT_EQ(logout->gameTime, static_cast<long long>(engine::Time::time()));
    // The hero still has 9 in hearts and armour, so 0 shows that the field was left alone. It is
    // not -1 either, since nothing was looked up.
    EXPECT_EQ(logout->heartCnt, 0) << "only the logout fields";
    auto login = mgr->FillEventData(SDKMgr::EventType::login);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->heartCnt, 0);
    EXPECT_EQ(login->passiveList, "");
}

// A stand-in for the dungeon state: only its class name matters to the hook.
class FakeDungeonState : public Tamble::IGameState {
public:
    // A field instead of a constant, so that the test can turn the same object into another state.
    std::string name = "Tamble::DungeonState";
    void OnEnter() override {}
    std::string StateClassName() const override { return name; }
};

TEST_F(OwnEventTest, DungeonLoadEndsRaiseEnterRoomOnFirstRunsThenLogoutAtMostEveryFiveSeconds) {
    Make();
    MakeRun(false);
    // Without a login id the logout record would be null and the handler below would note
    // "3:null".
    mgr->loginDBId = 5;
    std::vector<std::string> events;
    // Writes the event number and the room it carries: "5:2_9" is enter_room from chapter 2, room
    // 9, and "3:" a logout whose room was left empty. ":null" would mean that no record came with
    // the event.
    SDKMgr::onQNDataEvent.Add(this, "log", [&events](SDKMgr::EventType t, const SDKMgr::PostData* d) {
        events.push_back(std::to_string(static_cast<int>(t)) + (d ? ":" + d->lastChapterRoom : ":null"));
    });
    auto* state = engine::GameObject::Create("States")->AddComponent<FakeDungeonState>();
    for (int i = 0; i < 204; ++i) Frame();  // a little over 5 s of real time since the start
    mgr->QNData_OnStateLoadEnd(state);
    EXPECT_EQ(events, (std::vector<std::string>{"5:2_9", "3:"})) << "enter_room, then logout";
    events.clear();
    for (int i = 0; i < 100; ++i) Frame();
    mgr->QNData_OnStateLoadEnd(state);
    // Only 100 frames, or 2.5 s, have passed. This is still a first run, so the pause holds back
    // enter_room as well as the logout.
    EXPECT_TRUE(events.empty()) << "within 5 s of the last one";
    // Together with the 100 frames before, this makes 204 frames or 5.1 s since the last logout.
    // The call refused in between must not have restarted the wait, or this one would be refused
    // too.
    for (int i = 0; i < 104; ++i) Frame();
    Game::current()->tryCount = 2;  // a later run: no enter_room
    mgr->QNData_OnStateLoadEnd(state);
    EXPECT_EQ(events, std::vector<std::string>{"3:"});
    events.clear();
    // 400 frames are 10 s, well past the pause, so the silence that follows must come from the
    // state's class name and from the null state.
    for (int i = 0; i < 400; ++i) Frame();
    state->name = "Tamble::HomeState";
    mgr->QNData_OnStateLoadEnd(state);
    mgr->QNData_OnStateLoadEnd(nullptr);
    EXPECT_TRUE(events.empty()) << "only the dungeon state";
    // The handler refers to the local list, and the static event would keep calling it after the
    // test has returned.
    SDKMgr::onQNDataEvent.RemoveOwner(this);
}

}  // namespace
