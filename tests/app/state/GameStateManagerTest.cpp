/*
 * Runs the game state manager through whole state switches and compares the order of its steps,
 * events and state callbacks with fixed lists. The two states, the step event and the other event
 * handlers all append to one trace, which the fixture owns and the states reach through a global
 * pointer. A switch advances only as frames are run, so the fixture starts it and then pumps
 * frames until loading ends. Smaller tests cover refused switches, throwing handlers, companion
 * scene names and controller wrapping.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../ui/UiGameSupport.h"
#include "app/BootScene.h"
#include "app/state/GameStateManager.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "monsters/TimeManager.h"
#include "tests/support/LogRule.h"
#include "ui/GameStateLoadingUGUI.h"

namespace Tamble {

// Two plain states that say when the switch calls them.
std::vector<std::string>* gTrace = nullptr;
// Does nothing while no fixture has set the pointer, so a state may be called outside a test's
// lifetime without writing to a dead vector.
void Trace(const std::string& s) {
    if (gTrace) gTrace->push_back(s);
}

class StateA : public GameState<StateA> {
public:
    void OnExit() override { Trace("A.OnExit"); }

protected:
    // Gives the frame back twice, so this step spans several frames. The progress passed to pro is
    // relative to the step: 1.0 here corresponds to the loading text moving from 22% when
    // LoadResOne begins to 61% when LoadResTwo begins.
    engine::Routine LoadResOne(ProgressFn pro) override {
        co_await engine::NextFrame{};
        pro(0.5f);
        Trace("A.half");
        co_await engine::NextFrame{};
        pro(1.f);
    }
    void OnAllLoadEnd() override { Trace("A.OnAllLoadEnd"); }
};

// Leaves LoadResOne to the base class, which shows that the loading text still reaches 61% without
// a state reporting progress itself.
class StateB : public GameState<StateB> {
protected:
    void OnAllLoadEnd() override { Trace("B.OnAllLoadEnd"); }
};

}  // namespace Tamble

namespace {

using namespace Tamble;

class SwitchTest : public uigame::UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        RegisterAppTypes();
        gTrace = &trace;
        mgr = engine::GameObject::Create("GameStateManager")->AddComponent<GameStateManager>();
        loading = LoadWindow<GameStateLoadingUGUI>("GameStateLoadingUGUI");
        Frame();  // the loading screen starts and subscribes to the load end
        // Stores the step name with the text on screen at that moment, so each percentage in the
        // expected lists is the one shown as the step is announced, before its own work has moved
        // it.
        mgr->onSwitchStep.Add(this, "step", [this](std::string_view s) {
            trace.push_back(std::string(s) + " " + loading->text->text());
        });
        mgr->beforeCleanLastState.Add(this, "before",
                                      [this] { trace.push_back("event:beforeCleanLastState"); });
        mgr->onStateExit.Add(this, "exit", [this](IGameState*) { trace.push_back("event:onStateExit"); });
        mgr->onLoadEnd.Add(this, "end", [this](IGameState*) { trace.push_back("event:onLoadEnd"); });
    }
    void TearDown() override {
        // Cleared before the base teardown because the states are reached through Instance() and
        // the vector dies with the fixture.
        gTrace = nullptr;
        UiGameFixture::TearDown();
    }
    // Starts a switch and runs it to its end. The limit of 200 frames turns a switch that never
    // finishes into failed checks instead of a hang.
    void RunSwitch(IGameState* to) {
        mgr->ChangeState(to);
        for (int i = 0; i < 200 && mgr->IsLoading(); ++i) Frame();
        Frame(3);  // the fade-in task
    }
    std::vector<std::string> trace;
    GameStateManager* mgr = nullptr;
    GameStateLoadingUGUI* loading = nullptr;
};

TEST_F(SwitchTest, FirstAndLaterSwitchesRunTheirStepsInTheFixedOrder) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Can not find Window in Children! Client Tamble.UICameraFilter");
    RunSwitch(StateA::Instance());
    // Each step is announced before its work, so a step line comes ahead of the event or callback
    // it leads to. With no state to leave, the list has no OnExit, onStateExit or unload lines.
    const std::vector<std::string> first = {
        // The first switch has no state to leave: straight to the bundle load.
        "ShowLoading Loading...0%",
        "beforeCleanLastState Loading...0%",
        "event:beforeCleanLastState",
        "LoadBundles Loading...0%",
        "OnEnter Loading...22%",
        "LoadResOne Loading...22%",
        "A.half",
        "LoadResTwo Loading...61%",
        "OnAllLoadEnd Loading...100%",
        "A.OnAllLoadEnd",
        "CameraFilter Loading...100%",
        "onLoadEnd Loading...100%",
        "event:onLoadEnd",
        "FadeIn Loading...100%"};
    EXPECT_EQ(trace, first);
    EXPECT_EQ(mgr->CurState(), StateA::Instance());
    EXPECT_EQ(mgr->LastState(), nullptr);
    EXPECT_FALSE(loading->IsVisible()) << "the fade-in hides the loading screen";

    trace.clear();
    // Any value other than 1 would do: the check at the end of the test needs something for the
    // switch to reset.
    TimeManager::Instance()->timeScale = 0.5f;
    RunSwitch(StateB::Instance());
    // Leaving StateA adds the exit and unload steps between the cleanup event and LoadBundles. The
    // bar stays at 0% until UnloadBundles, shows 12% at LoadBundles, and from OnEnter on matches
    // the first switch.
    const std::vector<std::string> second = {// The text of the last switch, until ShowLoading resets it.
                                             "ShowLoading Loading...100%",
                                             "beforeCleanLastState Loading...0%",
                                             "event:beforeCleanLastState",
                                             "OnExit Loading...0%",
                                             "A.OnExit",
                                             "onStateExit Loading...0%",
                                             "event:onStateExit",
                                             "UnloadScenes Loading...0%",
                                             "TimeScaleAndPurge Loading...0%",
                                             "UnloadBundles Loading...0%",
                                             "LoadBundles Loading...12%",
                                             "OnEnter Loading...22%",
                                             "LoadResOne Loading...22%",
                                             "LoadResTwo Loading...61%",
                                             "OnAllLoadEnd Loading...100%",
                                             "B.OnAllLoadEnd",
                                             "CameraFilter Loading...100%",
                                             "onLoadEnd Loading...100%",
                                             "event:onLoadEnd",
                                             "FadeIn Loading...100%"};
    EXPECT_EQ(trace, second);
    EXPECT_EQ(mgr->LastState(), StateA::Instance());
    EXPECT_EQ(mgr->CurState(), StateB::Instance());
    EXPECT_EQ(TimeManager::Instance()->timeScale, 1.f);
}

TEST_F(SwitchTest, ASwitchAskedForDuringASwitchIsRefusedWithItsLine) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "Can not find Window in Children! Client Tamble.UICameraFilter");
    const testsupport::ExpectLog expected2(engine::LogLevel::Error,
                                           "Can't ChangeState To GameStateManager (Tamble.StateA). "
                                           "GameStateManager (Tamble.StateA) Is Loading !!");
    RunSwitch(StateA::Instance());
    // Created after the first switch, so its log lines are not part of the count below.
    engine::Log::Capture cap;
    mgr->ChangeState(StateB::Instance());
    // No frame runs between the two calls, so the switch to StateB is still under way when StateA
    // is asked for.
    mgr->ChangeState(StateA::Instance());
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                             "Can't ChangeState To GameStateManager (Tamble.StateA). GameStateManager "
                             "(Tamble.StateA) Is Loading !!"));
    // Counted before any frame runs, so errors logged by later steps of the switch cannot add to
    // the single refusal.
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 1);
    // Waits here instead of calling RunSwitch, which would ask for yet another switch while this
    // one is running.
    for (int i = 0; i < 200 && mgr->IsLoading(); ++i) Frame();
    EXPECT_EQ(mgr->CurState(), StateB::Instance()) << "the running switch is not disturbed";
}

TEST_F(SwitchTest, OneThrowingCleanupHandlerDoesNotStopTheOthersOrTheSwitch) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Can not find Window in Children! Client Tamble.UICameraFilter");
    int ran = 0;
    mgr->beforeCleanLastState.Add(this, "throws", [] { throw std::runtime_error("bomb"); });
    // Added after the throwing handler, so a count of 1 shows that the exception did not cut off
    // the handlers behind it.
    mgr->beforeCleanLastState.Add(this, "after", [&ran] { ++ran; });
    RunSwitch(StateA::Instance());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(mgr->CurState(), StateA::Instance());
}

TEST_F(SwitchTest, LoadEndRaisedOnceWhenTheFlagIsClearedTwice) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Can not find Window in Children! Client Tamble.UICameraFilter");
    RunSwitch(StateA::Instance());
    trace.clear();
    // The first switch has already cleared the flag. If a second clear raised the event again, the
    // fixture's handler would put "event:onLoadEnd" in the emptied trace.
    mgr->SetIsLoading(false);
    EXPECT_TRUE(trace.empty());
}

TEST(CompanionScene, CutBeforeTheLastUnderscoreThenEveryLBecomesS) {
    // "level_l_1" is cut to "level_l" and then becomes "seves_s". Only the last underscore counts,
    // so "l1_2_3" keeps its first one. A name without an underscore gives an empty result, not the
    // name itself, and so does one whose only underscore comes first.
    const std::pair<const char*, const char*> cases[] = {
        {"l1_2_3", "s1_2"}, {"level_l_1", "seves_s"}, {"l1_", "s1"}, {"_x", ""}, {"plain", ""}, {"", ""}};
    for (auto [level, companion] : cases)
        EXPECT_EQ(GameStateManager::CompanionSceneName(level), companion) << level;
}

TEST_F(SwitchTest, AMissingHeroControllerStaysEmptyAndUnwrapped) {
    auto card = std::make_shared<engine::AnimatorController>();
    // Set before both calls, so the empty slot stays null because it was empty and not for want of
    // this controller.
    mgr->controller_card = card;
    engine::ControllerPtr slot;
    mgr->OverrideControler(slot);
    EXPECT_EQ(slot, nullptr);
    engine::ControllerPtr hero = std::make_shared<engine::AnimatorController>();
    mgr->OverrideControler(hero);
    // The call replaces the pointer it is given. The cast yields null for a plain controller as
    // well as for an empty pointer, so this one check rules out both.
    EXPECT_NE(std::dynamic_pointer_cast<const engine::AnimatorOverrideController>(hero), nullptr);
}

}  // namespace
