// The movement tuning window on its shipped layout, with the pause window that opens it and writes its
// fixed-stick setting: slider values and texts, the walk radius the stick and hero read, the run speed
// handed to the hero on continue, and the stored preference.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UiGameSupport.h"
#include "app/Game.h"
#include "engine/core/Prefs.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "hero/HeroData.h"
#include "hero/HeroHooks.h"
#include "hero/HudLink.h"
#include "ui/GameLocalConfig.h"
#include "ui/Pause.h"
#include "ui/UIHeroAR.h"

namespace {

using namespace Tamble;

// The stored preference and the static walk radius both outlive a window, so the fixture clears
// the first around each test and checks that the second returns to 60.
class GameLocalConfigTest : public uigame::UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        // A value left in the preferences would otherwise decide how the window starts.
        engine::Prefs::DeleteKey(HudLink::kFixedStickPref);
    }
    void TearDown() override {
        engine::Prefs::DeleteKey(HudLink::kFixedStickPref);
        // The hero data holds a pointer to an avatar in the test scene, so the game lets go of it
        // before the base class tears the scene down.
        Game::SetCurHeroData(nullptr);
        UiGameFixture::TearDown();
        EXPECT_FLOAT_EQ(HeroHooks::walkRadius, 60.f) << "the radius goes back with the window";
    }
    // The ASSERT here returns only from this helper. Callers wrap it in ASSERT_NO_FATAL_FAILURE so
    // that a failed load ends the test before a null window is used.
    void Open() {
        config = LoadWindow<GameLocalConfig>("GameLocalConfig");
        pause = LoadWindow<Pause>("Pause");
        ASSERT_TRUE(config && pause);
        Frame();  // the window starts
    }
    // Each slider has its own child named Values, so the search starts from the slider and not
    // from the window. Open() must have run.
    std::string Text(const char* slider) const {
        return FindChildComponent<engine::Text>(FindChildDeep(config->gameObject(), slider), "Values")
            ->text();
    }

    GameLocalConfig* config = nullptr;
    Pause* pause = nullptr;
};

TEST_F(GameLocalConfigTest, SlidersStartAtTheDefaultsAndSetValuesOverTheirRange) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FLOAT_EQ(config->RadiusScrollbar->value(), 0.75f);
    EXPECT_FLOAT_EQ(config->runSpeedXScrollbar->value(), 0.48f);
    EXPECT_FALSE(config->FixedStick()) << "no stored preference";
    pause->OnClickLocalConfig();
    ASSERT_TRUE(config->IsVisible()) << "the pause window opens it";
    EXPECT_EQ(Text("walkRadius"), "60.000");
    EXPECT_EQ(Text("runSpeedX"), "4.800");

    struct Case {
        float slider, radius;
        const char* text;
    };
    // Both ends of the range and its middle: 0.5 x 80 = 40. The shared radius follows each change
    // at once, without waiting for the continue button.
    for (const Case& c : {Case{1.f, 80.f, "80.000"}, Case{0.f, 0.f, "0.000"}, Case{0.5f, 40.f, "40.000"}}) {
        config->RadiusScrollbar->SetValue(c.slider);
        EXPECT_FLOAT_EQ(config->walkRadius, c.radius);
        EXPECT_FLOAT_EQ(HeroHooks::walkRadius, c.radius) << "the stick and the hero read it";
        EXPECT_EQ(Text("walkRadius"), c.text);
    }
    config->runSpeedXScrollbar->SetValue(0.65f);
    EXPECT_FLOAT_EQ(config->runSpeedX, 6.5f);
    EXPECT_EQ(Text("runSpeedX"), "6.500");
}

TEST_F(GameLocalConfigTest, ContinueHandsTheRunSpeedToTheHeroAndCloses) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto hero = std::make_shared<HeroData>();
    Game::SetCurHeroData(hero);
    auto* go = engine::GameObject::Create("MainPlayer");
    // A kinematic body is not moved by gravity or forces, so physics leaves this bare hero alone.
    go->AddComponent<engine::Rigidbody>()->isKinematic = true;
    hero->avatar = go->AddComponent<framework::AvatarBase>();
    config->Show();
    config->runSpeedXScrollbar->SetValue(0.3f);
    // The slider at 0.3 stands for a speed of 3. Unlike the radius, it is checked on the hero only
    // after this click.
    Click(FindChildDeep(config->gameObject(), "Continue"));
    EXPECT_FALSE(config->IsVisible());
    EXPECT_FLOAT_EQ(hero->avatar->Psm()->runSpeedX, 3.f);
}

TEST_F(GameLocalConfigTest, TheFixedStickIsStoredAndReadBackOnTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(Open());
    pause->OnFixedStick(true);
    EXPECT_TRUE(config->FixedStick());
    // The fallback of -1 tells a key that was never written from a stored 0, which matters for the
    // switched-off check below.
    EXPECT_EQ(engine::Prefs::GetInt(HudLink::kFixedStickPref, -1), 1);
    EXPECT_TRUE(HudLink::FixedStick()) << "what the stick reads";
    pause->OnFixedStick(false);
    EXPECT_EQ(engine::Prefs::GetInt(HudLink::kFixedStickPref, -1), 0);

    // Written past the windows on purpose of the check: the first window still has the stick off,
    // so a true result in the new one can only come from the stored value.
    engine::Prefs::SetInt(HudLink::kFixedStickPref, 1);
    auto* again = LoadWindow<GameLocalConfig>("GameLocalConfig");
    Frame();
    EXPECT_TRUE(again->FixedStick()) << "a stored 1 reads as on";
}

}  // namespace

namespace {

using UIHeroARTest = uigame::UiGameFixture;

// The notice survives one tap on the mask and goes with the second. Closing and showing the window
// again brings the notice back and sets the tap count to 0.
TEST_F(UIHeroARTest, TheWindowSaysTheFeatureIsUnavailableAndMakesWayForTaps) {
    auto* window = LoadWindow<Tamble::UIHeroAR>("UIHeroAR");
    ASSERT_TRUE(window);
    window->Show(nullptr);
    ASSERT_TRUE(window->IsVisible());
    ASSERT_TRUE(window->tip);
    EXPECT_EQ(window->tip->text(), "该功能只有iOS真机设备支持");
    EXPECT_TRUE(window->tip->gameObject()->activeSelf());
    Click(FindChildDeep(window->gameObject(), "Mask"));
    EXPECT_TRUE(window->tip->gameObject()->activeSelf()) << "the first tap only counts";
    Click(FindChildDeep(window->gameObject(), "Mask"));
    EXPECT_FALSE(window->tip->gameObject()->activeSelf());
    Click(FindChildDeep(window->gameObject(), "Close"));
    EXPECT_FALSE(window->IsVisible());
    window->Show(nullptr);
    EXPECT_TRUE(window->tip->gameObject()->activeSelf()) << "every opening starts the count again";
    EXPECT_EQ(window->maskClickCnt, 0);
}

}  // namespace
