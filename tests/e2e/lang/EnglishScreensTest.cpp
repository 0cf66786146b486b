// The game booted from the built package with English chosen: every screen a first run passes (title,
// loading, the room's HUD, pause, control tuning, the quit question, the revive dialog, the result
// window) and every window of home shows no Chinese, read from the rendered widgets.
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/state/HomeState.h"
#include "e2e/VisibleTexts.h"
#include "e2e/home/HomeFixture.h"
#include "hero/HeroData.h"
#include "menus/Achievement.h"
#include "menus/CharUpgrade.h"
#include "menus/Home.h"
#include "menus/UIPlayData.h"
#include "menus/UIShop.h"
#include "menus/UITalent.h"
#include "tables/QNLocalize.h"
#include "ui/ConfirmTip.h"
#include "ui/GameLocalConfig.h"
#include "ui/GameStateLoadingUGUI.h"
#include "ui/ItemCollection.h"
#include "ui/Pause.h"
#include "ui/RebornConfirm.h"
#include "ui/StartWindow.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace {

using namespace Tamble;

// The language is read from the locale when the localisation component is made, at boot.
struct EnglishLocale {
    // The last argument makes setenv replace a value already present, so the language does not
    // depend on the machine's own LC_ALL.
    EnglishLocale() { ::setenv("LC_ALL", "C.UTF-8", 1); }
    ~EnglishLocale() { ::unsetenv("LC_ALL"); }
};

// Boots the game in SetUp, so a test body starts with the language already checked and the boot
// still running towards the title.
class EnglishScreens : public hometest::HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked about
        // here; otherwise the boot would go on in a skipped test.
        if (IsSkipped()) return;
        BootInEnglish();
    }
    // The assertions return from this function only, but a fatal failure during SetUp keeps the
    // test body from running.
    void BootInEnglish() {
        ASSERT_NO_FATAL_FAILURE(Boot());
        ASSERT_TRUE(QNLocalize::Instance());
        // Checked first because a game in another language would fail on every screen and hide the
        // real cause.
        ASSERT_EQ(QNLocalize::Instance()->m_Language, QNLocalize::en);
    }
    // Fails with every Chinese text on screen, naming the screen.
    static void ExpectEnglish(const std::string& screen) {
        // ADD_FAILURE does not stop the test, so one run reports all the texts of a screen and
        // still goes on to the later screens.
        for (const std::string& shown : e2e::ChineseTextsShown()) ADD_FAILURE() << screen << ": " << shown;
    }
    // Runs frames until `done`, checking the screen at each one (a loading screen lasts a few frames).
    static int RunChecking(const std::string& screen, const std::function<bool()>& done, int limit) {
        // A text that stays up for many frames is reported once per call, not once per frame.
        std::set<std::string> seen;
        for (int i = 1; i <= limit; ++i) {
            engine::Engine::Instance().RunFrame();
            for (const std::string& shown : e2e::ChineseTextsShown())
                if (seen.insert(shown).second) ADD_FAILURE() << screen << ": " << shown;
            if (done()) return i;
        }
        return -1;
    }
    // Looks below the window's own object, so equal part names in other windows do not matter. The
    // window must exist, as it is dereferenced here.
    static engine::GameObject* Part(engine::Component* window, const char* name) {
        return FindChildDeep(window->gameObject(), name);
    }

    // Constructed with the fixture, before SetUp boots the game, and destroyed after TearDown, so
    // the variable is set for the whole test.
    EnglishLocale locale;
};

TEST_F(EnglishScreens, AFirstRunFromTheTitleToItsResultShowsNoChinese) {
    ASSERT_GT(
        RunChecking(
            "boot",
            gameboot::AtTitle, 400),
        0);
    Frames(5);
    EXPECT_EQ(TextOf(StartWindow::Instance(), "StartText"), "Start");
    ExpectEnglish("title");

    StartWindow::Instance()->NewGame();
    // Gathers each distinct title seen while the loading screen is visible. The comparison below
    // with a set of one then proves two things: the screen was seen at least once, and it never
    // carried another title.
    std::set<std::string> loadingTitles;
    ASSERT_GT(RunChecking(
                  "loading",
                  [&] {
                      GameStateLoadingUGUI* loading = GameStateLoadingUGUI::Instance();
                      // The title is taken before InDungeon is asked, so the frame that ends the
                      // wait counts as well. The instance may still be null in the first frames.
                      if (loading && loading->IsVisible()) loadingTitles.insert(TextOf(loading, "Title"));
                      return InDungeon();
                  },
                  600),
              0);
    EXPECT_EQ(loadingTitles, std::set<std::string>{"Loading..."});
    HeroData* hero = Game::curHeroData();
    ASSERT_TRUE(hero);
    // The hero's data is there before its avatar, so the avatar is waited for separately.
    ASSERT_GT(RunUntil([hero] { return hero->avatar != nullptr; }, 200), 0);
    Frames(45);  // the fade-in and the HUD settle
    auto* hud = DungeonControlPanelUGUI::Instance();
    ASSERT_TRUE(hud && hud->IsVisible());
    EXPECT_EQ(TextOf(Part(hud, "DodgeNormal"), "Label"), "Dodge");
    ExpectEnglish("room");

    Tap(Part(hud, "Pause"));
    Pause* pause = Pause::Instance();
    ASSERT_TRUE(pause->IsVisible());
    Frames(8);
    EXPECT_EQ(TextOf(pause, "Title"), "Paused");
    ExpectEnglish("pause");

    Tap(Part(pause, "LocalConfigBtn"));
    GameLocalConfig* tuning = GameLocalConfig::Instance();
    ASSERT_TRUE(tuning->IsVisible());
    Frames(8);
    ExpectEnglish("control tuning");
    Tap(Part(tuning, "Continue"));
    Frames(8);

    // Whether the pause window is still up after the tuning window closes is left open; either way
    // it is up from here.
    if (!pause->IsVisible()) pause->Show();
    Frames(8);
    Tap(Part(pause, "Reset"));
    ConfirmTip* confirm = ConfirmTip::Instance();
    ASSERT_GT(RunUntil([confirm] { return confirm->IsVisible(); }, 60), 0);
    Frames(8);
    EXPECT_EQ(confirm->Desc->text(), "Give up this run and start over?");
    ExpectEnglish("quit question");
    // Cancelling keeps the run alive, which the revive dialog below needs: it is brought up
    // through the same hero.
    Tap(Part(confirm, "Cancel"));
    Frames(8);
    if (pause->IsVisible()) Tap(Part(pause, "Continue"));
    Frames(8);

    // As an item effect takes the last hearts.
    hero->armour()->SetCurrent(0);
    hero->hp()->SetCurrent(0);
    RebornConfirm* reborn = RebornConfirm::Instance();
    ASSERT_GT(RunUntil([reborn] { return reborn->IsVisible(); }, 200), 0);
    Frames(8);
    ExpectEnglish("revive dialog");

    // Refusing the revival ends the run and must bring up the result window by the time the tap
    // returns.
    Tap(Part(reborn, "Cancel"));
    UIPlayData* result = UIPlayData::Instance();
    ASSERT_TRUE(result->IsVisible());
    Frames(70);  // the scores count up
    EXPECT_EQ(result->title->text(), "Tutorial failed");
    ExpectEnglish("result window");

    Tap(Part(result, "Close"));
    // Each frame on the way out of the dungeon is checked, so a text that shows only during the
    // switch is caught. The wait ends once the game is idle in a state other than the dungeon's.
    ASSERT_GT(
        RunChecking(
            "after the run",
            [] { return Idle() && GameStateManager::Instance()->CurState() != DungeonState::Instance(); },
            600),
        0);
    Frames(10);
    ExpectEnglish("after the run");
}

// A returning player's home and each window it opens.
class EnglishHome : public hometest::HomeFixture {
protected:
    // Set before the test body calls ComeHome. This fixture has no SetUp of its own, so the body
    // checks the language itself.
    EnglishLocale locale;
};

TEST_F(EnglishHome, HomeAndItsWindowsShowNoChinese) {
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) { g.set_gold(5000); }));
    ASSERT_EQ(QNLocalize::Instance()->m_Language, QNLocalize::en);
    Frames(10);
    for (const std::string& shown : e2e::ChineseTextsShown()) ADD_FAILURE() << "home: " << shown;
    struct Window {
        const char* button;
        // A function rather than a pointer, because the window may not exist until its button is
        // tapped.
        std::function<SingleWindowCore*()> window;
    };
    const Window windows[] = {{"Talent", [] { return UITalent::Instance(); }},
                              {"Cards", [] { return ItemCollection::Instance(); }},
                              {"Achievement", [] { return Achievement::Instance(); }},
                              {"Shop", [] { return UIShop::Instance(); }}};
    for (const Window& w : windows) {
        Tap(Child(Home::Instance(), w.button));
        // The null test comes first for a window not made yet. A window that stays away for 30
        // frames ends the test, since the lines below use it.
        ASSERT_GT(RunUntil([&w] { return w.window() && w.window()->IsVisible(); }, 30), 0) << w.button;
        Frames(10);
        for (const std::string& shown : e2e::ChineseTextsShown()) ADD_FAILURE() << w.button << ": " << shown;
        // Closed before the next round, or its texts would be reported under the next button's
        // name.
        w.window()->Hide();
        Frames(2);
    }
    Home::Instance()->ShowFight();  // what walking into the home level's exit does
    ASSERT_GT(RunUntil([] { return CharUpgrade::Instance()->IsVisible(); }, 30), 0);
    Frames(10);
    for (const std::string& shown : e2e::ChineseTextsShown()) ADD_FAILURE() << "hero window: " << shown;
}

}  // namespace
