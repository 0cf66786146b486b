// The game library booted from the built package, in-process: a temporary data folder, scripted
// pointer input, frames counted. Each test is its own process under ctest (the tables load once).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/Analytics.h"
#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/GameApp.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/SceneManager.h"
#include "e2e/walk/WalkFixture.h"
#include "engine/anim/Animator.h"
#include "engine/bt/Variables.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/gameplay/random/GameRandom.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"
#include "tests/support/LogRule.h"
#include "ui/ConfirmTip.h"
#include "ui/GameStateLoadingUGUI.h"
#include "ui/StartWindow.h"
#include "ui/Tip.h"
#include "ui/UIGameUpdate.h"
#include "ui/UIStory.h"
#include "ui/UIUtil.h"

namespace {

using namespace Tamble;
namespace fs = std::filesystem;

class BootTest : public walk::WalkFixture {
protected:
    // A first boot: no consent stored yet.
    void SetUp() override {
        walk::WalkFixture::SetUp();
        fs::remove(data / "prefs.json");
    }
    // The consent as stored before the boot: 1 given, -1 withdrawn with the title's toggle.
    void StoreConsent(int state = 1) {
        std::ofstream(data / "prefs.json") << R"({"PrivacyState": )" << state << "}";
    }
    static bool AtTitle() { return gameboot::AtTitle(); }
    // A tap on the object's centre whether it shows or not: some taps land while the story covers it.
    static void Click(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        const glm::vec2 px = CenterOf(go);
        engine::ScriptedInput::MoveMouse(px);
        engine::ScriptedInput::PressMouse(0, px);
        Frames(1);
        engine::ScriptedInput::ReleaseMouse(0, px);
        Frames(1);
    }
    static engine::GameObject* Under(engine::Component* root, const char* name) {
        return FindChildDeep(root->gameObject(), name);
    }
    void BootToTitle(bool dev = false) {
        Boot(dev);
        ASSERT_GT(RunUntil([this] { return AtTitle(); }, 400), 0)
            << "the title was not reached in 400 frames";
        Frames(20);  // the title window's opening and the fade-in
    }
};

TEST_F(BootTest, BootsToTheTitleInFewFramesWithoutAWarning) {
    engine::Log::Capture cap;
    Boot();
    const int frames = RunUntil([this] { return AtTitle(); }, 400);
    ASSERT_GT(frames, 0);
    EXPECT_EQ(cap.Count(engine::LogLevel::Warn), 0);
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Info, "State loaded: GameStateManager (Tamble.StartState)"));
    EXPECT_TRUE(StartWindow::Instance()->IsVisible());
    EXPECT_TRUE(PrivacyConfirm::Instance()->IsVisible()) << "a first start asks for consent";
    EXPECT_FALSE(UIGameUpdate::Instance()->IsVisible()) << "hidden before the title's loading screen";
    EXPECT_TRUE(engine::Camera::main()) << "the opening scene's camera";
    // The logo stands still for a second, then plays one of its clips.
    StartState* title = StartState::Instance();
    ASSERT_TRUE(title->ani);
    EXPECT_EQ(title->ani->speed(), 0.f);
    Frames(41);
    EXPECT_EQ(title->ani->speed(), 1.f);
    EXPECT_EQ(StartWindow::Instance()->m_ContinueBtnTxt->text(),
              QNLocalizeEx::Localize(std::string("开始游戏")));
    // The layouts' own captions are shown in the player's language too.
    const std::pair<engine::Component*, const char*> captions[] = {
        {StartWindow::Instance(), "SettingBtnText"},
        {StartWindow::Instance(), "PrivacyLinkText"},
        {PrivacyConfirm::Instance(), "OK"},
    };
    for (const auto& [window, name] : captions) {
        engine::GameObject* go = Under(window, name);
        ASSERT_NE(go, nullptr) << name;
        auto texts = go->GetComponentsInChildren<engine::Text>(true);
        ASSERT_FALSE(texts.empty()) << name;
        const std::string shown = texts.front()->text();
        EXPECT_EQ(QNLocalizeEx::Localize(shown), shown) << name << " shows a source text: " << shown;
    }
    EXPECT_EQ(Under(StartWindow::Instance(), "SettingBtnText")->GetComponent<engine::Text>()->text(),
              QNLocalizeEx::Localize(std::string("设置")));
}

// Every frame from the first to the title is a wait the boot and the switch ask for (the packaged version
// file read, ends of frames, the loads and their polls); a load that began a frame late, or a step that
// waited for another it does not need, shows here as a later frame.
TEST_F(BootTest, TheTitleStandsInTheFramesItsWaitsTake) {
    std::map<std::string, std::int64_t> firstFrame;
    bool listsBeforeTheSwitch = false;
    Boot();
    GameStateManager::Instance()->onSwitchStep.Add(this, "record", [&](std::string_view step) {
        const std::string name(step);
        if (firstFrame.count(name)) return;
        firstFrame[name] = engine::Time::frameCount();
        // The tables start only once the level list and the global tree variables have both come.
        if (name == "ShowLoading")
            listsBeforeTheSwitch =
                LevelDataMgr::Instance().data != nullptr &&
                engine::bt::GlobalVariables::Instance().GetVariable("maxWaitTime") != nullptr;
    });
    const int frames = RunUntil([this] { return AtTitle(); }, 400);
    EXPECT_EQ(frames, 9);
    EXPECT_TRUE(listsBeforeTheSwitch);
    const std::pair<const char*, std::int64_t> steps[] = {
        // version file (1), end of frame, level list and globals together (2), tables (3)
        {"ShowLoading", 3},
        // the switch's end of frame
        {"LoadBundles", 4},
        // the title's bundles, end of frame
        {"OnEnter", 5},
        // the scene with its logo controller (6), the batch's poll and end of frame (7)
        {"LoadResTwo", 7},
        {"OnAllLoadEnd", 8},
        {"onLoadEnd", 9},
    };
    for (const auto& [step, frame] : steps) {
        ASSERT_TRUE(firstFrame.count(step)) << step;
        EXPECT_EQ(firstFrame[step], frame) << step;
    }
    GameStateManager::Instance()->onSwitchStep.Remove(this, "record");
    ASSERT_TRUE(StartState::Instance()->ani) << "the logo's animator";
    EXPECT_TRUE(StartState::Instance()->ani->runtimeAnimatorController()) << "found its controller";
}

TEST_F(BootTest, ASecondBootInOneProcessReadsEveryTableAfresh) {
    Boot();
    ASSERT_GT(RunUntil([this] { return AtTitle(); }, 400), 0);
    const size_t items = ItemTableManager::Instance().GetDictionary().size();
    ASSERT_GT(items, 0u);
    engine::Engine::Instance().Shutdown();
    engine::Engine::Instance().Reset();
    engine::Log::Capture cap;
    Boot();
    ASSERT_GT(RunUntil([this] { return AtTitle(); }, 400), 0) << "the second boot never reached the title";
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0) << "no table delivered twice";
    EXPECT_EQ(ItemTableManager::Instance().GetDictionary().size(), items) << "the rows once each";
}

TEST_F(BootTest, StartWithoutConsentOnlyShowsTheToast) {
    StoreConsent(-1);  // withdrawn: no dialog, and no start either
    BootToTitle();
    EXPECT_FALSE(PrivacyConfirm::Instance()->IsVisible());
    Click(Under(StartWindow::Instance(), "StartBtn"));
    EXPECT_TRUE(Tip::Instance()->IsVisible());
    EXPECT_EQ(Tip::Instance()->Desc->text(),
              QNLocalizeEx::Localize(std::string("阅读并同意下面的隐私政策，方可进入游戏")));
    EXPECT_FALSE(UIStory::Instance()->IsVisible());
    EXPECT_FALSE(Game::current());
}

TEST_F(BootTest, TheBootKeepsTheScreenAwakeRecordsItsSizeAndTitleClicksSound) {
    StoreConsent(-1);
    BootToTitle();
    EXPECT_FALSE(engine::Engine::Instance().screenSleepAllowed());
    GameApp* app = GameApp::Instance();
    EXPECT_EQ(UIUtil::StartupScreenSize(), glm::ivec2(app->GameScreenWidth(), app->GameScreenHeight()));
    EXPECT_EQ(UIUtil::StartupScreenSize(), glm::ivec2(1280, 720));
    {
        // Screen to canvas reads the size recorded at start-up; canvas to screen reads the live size.
        engine::Canvas* canvas = engine::GameObject::Find("Client")->GetComponent<engine::Canvas>();
        ASSERT_NE(canvas, nullptr);
        engine::RenderSystem::Instance().SetScreenSize({2560, 1440});
        EXPECT_EQ(UIUtil::PosScreen2Canvas(canvas, {640, 360, 0}, nullptr), glm::vec3(0));
        EXPECT_EQ(UIUtil::PosCanvas2Screen(canvas, glm::vec3(0)), glm::vec3(1280, 720, 0));
        engine::RenderSystem::Instance().SetScreenSize({1280, 720});
    }
    // The title's buttons click through the UI kit's sound path.
    const int before = framework::AvatarResourceBase::soundsPlayed;
    Click(Under(StartWindow::Instance(), "StartBtn"));
    EXPECT_EQ(framework::AvatarResourceBase::soundsPlayed, before + 1);
    // Headless there is no browser: the policy link names its address in the log and opens nothing.
    engine::Log::Capture cap;
    StartWindow::Instance()->OnClickPrivacyBtn();
    EXPECT_TRUE(
        cap.Contains(engine::LogLevel::Info, "No browser without a window: " + app->settings.privacyUrl));
}

TEST_F(BootTest, ConsentIsStoredAndTheDialogCloses) {
    BootToTitle();
    Click(Under(PrivacyConfirm::Instance(), "OK"));
    EXPECT_EQ(engine::Prefs::GetInt("PrivacyState", 0), 1);
    EXPECT_FALSE(PrivacyConfirm::Instance()->IsVisible());
    EXPECT_TRUE(StartWindow::Instance()->m_PrivacyToggle->isOn());
}

TEST_F(BootTest, ANewPlayerSeesTheMovieThenTheFirstRunIsSavedWithItsSeed) {
    StoreConsent();
    BootToTitle();
    EXPECT_FALSE(PrivacyConfirm::Instance()->IsVisible());
    engine::Log::Capture cap;
    // The frame the movie object arrived in, whichever frame of the taps that is.
    std::int64_t arrived = -1;
    engine::Engine::Instance().AddHook(engine::FramePhase::EndOfFrame, "test.movie", [&arrived] {
        if (arrived < 0 && UIStory::Instance()->goGameMV) arrived = engine::Time::frameCount();
    });
    Click(Under(StartWindow::Instance(), "StartBtn"));
    ASSERT_TRUE(UIStory::Instance()->IsVisible());
    Click(Under(StartWindow::Instance(), "StartBtn"));  // a second tap while the story runs
    ASSERT_GT(RunUntil([] { return !UIStory::Instance()->IsVisible(); }, 1200), 0);
    engine::Engine::Instance().RemoveHook(engine::FramePhase::EndOfFrame, "test.movie");
    // 25.9 s of game time at 40 frames a second, counted from the frame the movie object arrived.
    ASSERT_GT(arrived, 0) << "the movie never came";
    EXPECT_EQ(engine::Time::frameCount() - arrived, 1036);
    ASSERT_TRUE(Game::current());
    ASSERT_TRUE(Game::ExistsSaveFile());
    auto saved = Game::LoadSaveFile();
    ASSERT_TRUE(saved && saved->gameRandom);
    EXPECT_EQ(saved->gameRandom->GameSeed(), 111111);
    EXPECT_EQ(Game::current()->curChapterIndex, 0) << "the tutorial chapter";
    // The tutorial chapter is built from its fixed layout and the record stands in its start room.
    ASSERT_TRUE(Game::current()->curRoom());
    EXPECT_EQ(Game::current()->curRoom()->sceneType(), Room::SCENE_TYPE_START);
    EXPECT_EQ(Game::current()->curRoom()->pos, Vec(3, 2));
    EXPECT_EQ(cap.Count(engine::LogLevel::Warn), 0);
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0);
}

TEST_F(BootTest, AReturningPlayerContinuesTheSavedRecord) {
    StoreConsent();
    BootToTitle();
    {
        auto game = std::make_shared<Game>();
        game->Init();
        game->load_gold(4321);
        Game::SetCurrent(game);
        ASSERT_TRUE(Game::Save("BootTest", false));
        Game::SetCurrent(nullptr);
    }
    Click(Under(StartWindow::Instance(), "StartBtn"));
    EXPECT_FALSE(UIStory::Instance()->IsVisible()) << "no story for a returning player";
    ASSERT_TRUE(Game::current());
    EXPECT_EQ(Game::current()->gold(), 4321);
}

TEST_F(BootTest, AnUnreadableSaveIsReportedAndANewRecordStartsWithoutTheStory) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "Save file not loaded (malformed message");
    StoreConsent();
    BootToTitle();
    {
        std::ofstream broken(Game::saveFileFullPath(), std::ios::binary);
        broken << "not a save file at all";
    }
    Analytics::Clear();
    Click(Under(StartWindow::Instance(), "StartBtn"));
    EXPECT_FALSE(UIStory::Instance()->IsVisible()) << "a returning player sees no story";
    ASSERT_TRUE(Game::current());
    EXPECT_EQ(Game::current()->curChapterIndex, 0) << "the first run of a new record";
    const Analytics::Event* error = nullptr;
    for (const auto& e : Analytics::Recent())
        if (e.name == "SaveFileLoadError") error = &e;
    ASSERT_NE(error, nullptr);
    std::vector<std::string> keys;
    for (const auto& [k, v] : error->params) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Time", "deviceModel", "deviceName", "deviceType",
                                              "deviceUniqueIdentifier", "batteryLevel", "batteryStatus",
                                              "operatingSystem", "systemMemorySize"}));
    // The new record's first save replaced the broken file.
    auto saved = Game::LoadSaveFile();
    ASSERT_TRUE(saved && saved->gameRandom);
    EXPECT_EQ(saved->gameRandom->GameSeed(), 111111);
}

// Taps on the version text, and how often the developer entry opened.
struct TapCase {
    bool dev;
    int taps;
    int opened;
};

class DeveloperEntry : public BootTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(DeveloperEntry, OpensAtTheTenthTapOnlyWithDev) {
    const TapCase& c = GetParam();
    StoreConsent();
    BootToTitle(c.dev);
    int opened = 0;
    StartWindow::onOpenDeveloperPanel.Add(this, "count", [&opened] { ++opened; });
    engine::GameObject* version = Under(StartWindow::Instance(), "Version");
    for (int i = 0; i < c.taps; ++i) {
        Click(version);
        // The panel that opened covers the title; closed, the taps count on.
        if (engine::GameObject* panel = engine::GameObject::Find("UIGM"))
            for (auto& comp : panel->components())
                if (auto* w = dynamic_cast<IMutexWindow*>(comp.get())) w->Hide();
    }
    EXPECT_EQ(opened, c.opened);
    StartWindow::onOpenDeveloperPanel.RemoveOwner(this);
}

INSTANTIATE_TEST_SUITE_P(Taps, DeveloperEntry,
                         ::testing::Values(TapCase{true, 9, 0}, TapCase{true, 10, 1}, TapCase{true, 20, 2},
                                           TapCase{false, 10, 0}),
                         [](const auto& info) {
                             return std::string(info.param.dev ? "Dev" : "Player") +
                                    std::to_string(info.param.taps) + "Taps";
                         });

// The floating entry: the stored switch and the run's --dev, and whether the button shows.
struct EntryCase {
    bool dev;
    int stored;
    bool shown;
};

class DeveloperEntryButton : public BootTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(DeveloperEntryButton, ShowsOnlyInADevRunWithItsSwitchOnAndOpensThePanel) {
    const EntryCase& c = GetParam();
    std::ofstream(data / "prefs.json") << R"({"PrivacyState": 1, "UIGM_SHOW_ENTER_BTN": )" << c.stored << "}";
    BootToTitle(c.dev);
    engine::GameObject* entry = engine::GameObject::Find("UIGMEntry");
    // A normal run has no developer entry at all.
    if (!c.dev) {
        EXPECT_EQ(entry, nullptr);
        return;
    }
    ASSERT_NE(entry, nullptr);
    engine::GameObject* button = FindChildDeep(entry, "EnterBtn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->activeInHierarchy(), c.shown);
    if (!c.shown) return;
    int opened = 0;
    StartWindow::onOpenDeveloperPanel.Add(this, "count", [&opened] { ++opened; });
    Click(button);
    EXPECT_EQ(opened, 1);
    // Hiding every window at a state change leaves the entry where it is.
    SingleWindowManager::HideAll();
    EXPECT_TRUE(button->activeInHierarchy());
    StartWindow::onOpenDeveloperPanel.RemoveOwner(this);
}

INSTANTIATE_TEST_SUITE_P(Switches, DeveloperEntryButton,
                         ::testing::Values(EntryCase{true, 1, true}, EntryCase{true, 0, false},
                                           EntryCase{false, 1, false}),
                         [](const auto& info) {
                             return std::string(info.param.dev ? "Dev" : "Player") + "Stored" +
                                    std::to_string(info.param.stored);
                         });

TEST_F(BootTest, AMissingPackagedVersionFileShowsTheDialogAndNeverTheTitle) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Start-up stopped: the packaged version file in");
    const testsupport::ExpectLog unread(engine::LogLevel::Warn,
                                        "ABMgr: packaged version file: Couldn't open file");
    const fs::path pkg = data / "package";
    fs::create_directories(pkg / "Android");
    fs::copy(package / "boot", pkg / "boot", fs::copy_options::recursive);
    fs::copy(package / "settings.json", pkg / "settings.json");
    for (const char* folder : {"UI", "Localize"})
        if (fs::exists(package / folder))
            fs::copy(package / folder, pkg / folder, fs::copy_options::recursive);
    Boot(false, pkg);
    Frames(200);
    EXPECT_TRUE(GameApp::StartupStopped());
    ConfirmTip* tip = ConfirmTip::Instance();
    ASSERT_TRUE(tip->IsVisible());
    EXPECT_EQ(tip->Desc->text(), QNLocalizeEx::Localize(std::string("版本文件解析失败，请联系客服")));
    EXPECT_EQ(GameStateManager::Instance()->CurState(), nullptr);
    Click(tip->Cancel.get());
    EXPECT_TRUE(engine::Engine::Instance().quitRequested()) << "the dialog's buttons quit";
}

}  // namespace

namespace {

using namespace Tamble;

// The stored test address of the resource server, used only with --dev and used up one boot at a time.
struct UrlCase {
    const char* name;
    bool dev;
    int count;
    const char* url;
    const char* expected;  // "" = the normal address
    int countAfter;
};

class ResServerUrl : public BootTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(ResServerUrl, TheTestAddressIsADeveloperFacility) {
    const UrlCase& c = GetParam();
    {
        std::ofstream prefs(data / "prefs.json");
        prefs << R"({"PrivacyState": 1, "TEST_RES_UPDATE_CNT": )" << c.count
              << R"(, "TEST_RES_UPDATE_URL": ")" << c.url << R"("})";
    }
    BootToTitle(c.dev);
    GameApp* app = GameApp::Instance();
    EXPECT_EQ(engine::Prefs::GetInt(GameApp::kTestCountKey, -99), c.countAfter) << "after the boot";
    app->settings.resBaseUrl = "http://res.invalid";
    const std::string expected = *c.expected ? c.expected : app->GetNormalResServerUrl();
    if (c.countAfter > 0 || !c.dev) {
        EXPECT_EQ(app->GetResServerUrl(), expected) << "a second boot";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResServerUrl,
                         ::testing::Values(UrlCase{"DevThreeBootsLeft", true, 3, "http://127.0.0.1:1/test",
                                                   "http://127.0.0.1:1/test", 2},
                                           UrlCase{"DevLastBoot", true, 1, "http://127.0.0.1:1/test", "", 0},
                                           UrlCase{"DevCountWithoutAddress", true, 1, "", "", 0},
                                           UrlCase{"PlayerLeavesTheKeysAlone", false, 3,
                                                   "http://127.0.0.1:1/test", "", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootTest, ABossStoryWithoutItsPicturesCallsBackAtOnce) {
    // The line this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "cannot load story_boss_unpackaged of bundle other: bundle other "
                                          "has no asset \"story_boss_unpackaged\"");
    StoreConsent();
    BootToTitle();
    int done = 0;
    // A row whose object is not packaged: the story calls back at once, and the log names what is missing,
    // once however often it is asked for.
    auto* row = const_cast<Table::STORY*>(StoryTableManager::Instance().TryGetValue("boss_goblinchief"));
    ASSERT_TRUE(row);
    row->mutable_res()->set_asset("story_boss_unpackaged");
    engine::Log::Capture cap;
    UIStory::Instance()->ShowStory("boss_goblinchief", [&done] { ++done; });
    Frames(5);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(UIStory::Instance()->IsVisible());
    UIStory::Instance()->ShowStory("boss_goblinchief", [&done] { ++done; });
    Frames(5);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(cap.Count(engine::LogLevel::Warn), 1);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Warn, "story_boss_unpackaged"));
    UIStory* story = UIStory::Instance();
    story->ShowStory("boss_slimeking", [&done] { ++done; });
    ASSERT_GT(RunUntil([story] { return story->bossAnimSeq != nullptr; }, 10), 0);
    EXPECT_TRUE(story->IsVisible()) << "two pictures: the introduction plays";
    // The pictures come from the template's sprite renderers, at their native sizes.
    ASSERT_TRUE(story->bossName->sprite && story->bossBody->sprite);
    const float nameW = story->bossName->sprite->rect.z, bodyW = story->bossBody->sprite->rect.z;
    EXPECT_EQ(nameW, 160.f);
    EXPECT_EQ(bodyW, 320.f);
    EXPECT_EQ(engine::RectTransform::Of(story->bossBody->gameObject())->sizeDelta, glm::vec2(320.f, 320.f));
    Frames(20);  // half a second: the plate has slid in, the body drifts left
    EXPECT_NEAR(story->bossName->transform()->localPosition().x, nameW - 625.f, 0.5f);
    const float bodyX = story->bossBody->transform()->localPosition().x;
    EXPECT_LT(bodyX, 640.f - bodyW);
    EXPECT_GT(bodyX, 640.f - (bodyW + 25.f));
    Frames(70);  // the rest of the 2 s of tweens
    EXPECT_EQ(done, 3);
    EXPECT_FALSE(UIStory::Instance()->IsVisible());
}

}  // namespace
