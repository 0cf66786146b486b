// The on-screen stick and the HUD's action buttons under scripted pointer input.
#include <glm/geometric.hpp>

#include "HudFixture.h"
#include "engine/core/Prefs.h"

using namespace Tamble;
using hudtest::HudFixture;

namespace {

// Works in the disc's local canvas units throughout: SetUp stores where the disc rests, and each
// test builds its pointer positions as offsets from that point, so a press at rest.x + 40 is 40
// units right of centre.
class StickTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        HudLink::ShowDungeonHud();
        Frames(1);
        trigger = stickWin->stick.get();
        ASSERT_NE(trigger, nullptr);
        // Copied after the HUD has been shown and has run a frame, but before any press. A later
        // copy could hold a base that a press had already moved, and every offset in the tests
        // would shift with it.
        rest = trigger->StickCenter()->transform()->localPosition();
    }
    // Base and Marker read the transforms on every call, so they give the present positions, while
    // rest stays the untouched copy to compare against.
    glm::vec3 Base() { return trigger->StickCenter()->transform()->localPosition(); }
    glm::vec3 Marker() { return trigger->TouchPos()->transform()->localPosition(); }
    StickEventTrigger* trigger = nullptr;
    glm::vec3 rest{0.f};
};

TEST_F(StickTest, APressPlacesTheBaseByTheFloatingRuleAndTheMarkerStaysOnTheDisc) {
    // The canvas is the 1280 x 720 screen, so pixels are canvas units; the disc is 200 across.
    struct Case {
        const char* what;
        bool fixedStick;
        glm::vec2 press;
        glm::vec3 base;  // where the base sits after the press
    };
    // With 60 here, 0.8 of the radius is 48: a press 300 right of rest puts the base 252 right of
    // rest, which leaves the finger 48 from the new centre.
    const float r = HeroHooks::walkRadius;  // 60
    const Case cases[] = {
        {"within the walk radius: the base stays", false, {rest.x + 40.f, rest.y}, rest},
        {"far right: the base follows to 0.8 of the radius", false, {rest.x + 300.f, rest.y},
         {rest.x + 300.f - 0.8f * r, rest.y, 0.f}},
        {"far to the lower left: clamped to (120, 120)", false, {30.f, 20.f}, {120.f, 120.f, 0.f}},
        {"fixed stick: the base never moves", true, {rest.x + 300.f, rest.y}, rest},
    };
    // The cases share one stick, so each must end released with the base back at rest, or the next
    // would start from a displaced disc.
    for (const Case& c : cases) {
        HudLink::SetFixedStick(c.fixedStick);
        Press(c.press);
        EXPECT_NEAR(glm::distance(Base(), c.base), 0.f, 0.01f) << c.what;
        const glm::vec3 d = Marker() - Base();
        EXPECT_LE(glm::length(d), 100.f + 0.01f) << c.what << ": the marker stays on the disc";
        // The marker's offset is the direction itself, unnormalised, with screen y turned into
        // world z and the y component left at zero.
        EXPECT_EQ(stickWin->move_dir(), glm::vec3(d.x, 0.f, d.y)) << c.what;
        ASSERT_TRUE(HudLink::stick());
        EXPECT_EQ(HudLink::stick()->move_dir(), stickWin->move_dir()) << "what the hero controller reads";
        // The base cannot follow here, so a finger 300 away exceeds the disc's 100 and the marker
        // stops at the edge.
        if (c.fixedStick) {
            EXPECT_NEAR(glm::length(d), 100.f, 0.01f) << "pinned to the edge towards the finger";
            EXPECT_GT(d.x, 0.f);
        }
        Release(c.press);
        EXPECT_EQ(Base(), rest) << c.what;
        EXPECT_EQ(Marker(), rest);
        EXPECT_EQ(stickWin->move_dir(), glm::vec3(0.f)) << "zero at once on release";
    }
    // The setting goes through the static HudLink and not the fixture, so the floating stick is
    // put back for whatever runs next.
    HudLink::SetFixedStick(false);
}

TEST_F(StickTest, DraggingMovesTheMarkerEveryFrameAndHidingKeepsThePress) {
    Press({rest.x, rest.y});
    // A press exactly on the centre leaves the base alone, so this drag of 50 upwards reads as 50
    // on z and nothing on x.
    Drag({rest.x, rest.y + 50.f});
    EXPECT_NEAR(stickWin->move_dir().z, 50.f, 0.01f);
    EXPECT_NEAR(stickWin->move_dir().x, 0.f, 0.01f);
    Drag({rest.x + 500.f, rest.y});
    EXPECT_NEAR(glm::length(stickWin->move_dir()), 100.f, 0.01f) << "clamped to half the disc";

    // Losing control hides the disc and the marker; the finger is still tracked.
    hud->SetCanControl(false);
    EXPECT_FALSE(trigger->StickCenter()->activeSelf());
    EXPECT_FALSE(trigger->TouchPos()->activeSelf());
    EXPECT_FALSE(HeroHooks::CanControl());
    EXPECT_TRUE(trigger->stickPress);
    // The direction survives the loss of control; it is CanControl that turns false. Only the
    // release further down brings the direction back to zero.
    EXPECT_GT(glm::length(stickWin->move_dir()), 0.f);
    hud->SetCanControl(true);
    EXPECT_TRUE(trigger->StickCenter()->activeSelf());
    Release({rest.x + 500.f, rest.y});
    EXPECT_EQ(stickWin->move_dir(), glm::vec3(0.f));
}

TEST_F(StickTest, DraggingTheStickMovesTheHeroAndAFingerHoldsItWhileTheMouseTapsAttack) {
    framework::AvatarBase* heroAvatar = MakeHero();
    framework::PlayerStateManager* psm = heroAvatar->PsmNoAdd();
    const glm::vec3 start = heroAvatar->transform()->position();
    const glm::vec2 attack = CenterOf(Part("Attack"));
    engine::ScriptedInput::PressTouch(1, {rest.x, rest.y});
    Frames(1);
    engine::ScriptedInput::MoveTouch(1, {rest.x + 30.f, rest.y});
    // Ten frames of 1/40 s give the hero a quarter of a second to walk, enough to pass the 0.1
    // threshold below.
    Frames(10);
    EXPECT_EQ(psm->CurStateType(), framework::PlayerState::Walk) << "30 units: within the walk radius";
    EXPECT_GT(heroAvatar->transform()->position().x, start.x + 0.1f) << "the hero moved along +x";
    Press(attack);
    // The attack press is a second pointer far from the disc; the offset of 30 shows that the
    // stick still follows its own finger.
    EXPECT_NEAR(stickWin->move_dir().x, 30.f, 0.01f);
    EXPECT_TRUE(psm->attackPress) << "the controller took the attack key";
    Release(attack);
    // The whole record is compared, so a key sent by the stick's drag would fail here as well.
    EXPECT_EQ(keys, (std::vector<std::string>{"down 106", "up 106"}));
    engine::ScriptedInput::ReleaseTouch(1, {rest.x + 30.f, rest.y});
    Frames(1);
    EXPECT_EQ(stickWin->move_dir(), glm::vec3(0.f));
}

// Gives each test a hero whose state machine receives the buttons' keys, and an empty key record,
// since the tests compare that record as a whole.
class ButtonsTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        heroAvatar = MakeHero();
        psm = heroAvatar->PsmNoAdd();
        HudLink::ShowDungeonHud();
        Frames(1);
        keys.clear();  // the show releases the attack button
    }
    framework::AvatarBase* heroAvatar = nullptr;
    framework::PlayerStateManager* psm = nullptr;
};

TEST_F(ButtonsTest, AttackHeavyAttackAndDodgeSendTheirKeysAndPictures) {
    struct Case {
        const char* button;
        std::vector<std::string> keys;
        // Null for a button without a pressed and an idle picture; the loop then skips the picture
        // checks.
        const char* pressedPicture;
        const char* idlePicture;
    };
    const Case cases[] = {
        {"Attack", {"down 106", "up 106"}, "AttackPress", "AttackNormal"},  // J
        {"HeavyAttack", {"down 107", "up 107"}, "HeavyAttackPress", "HeavyAttackNormal"},  // K
        {"Dodge", {"down " + std::to_string(static_cast<int>(engine::KeyCode::LeftShift))}, nullptr,
         nullptr},  // a release sends nothing
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the list holds just this button's events.
        keys.clear();
        const glm::vec2 at = CenterOf(Part(c.button));
        Press(at);
        if (c.pressedPicture) {
            EXPECT_TRUE(Part(c.pressedPicture)->activeSelf()) << c.button;
            EXPECT_FALSE(Part(c.idlePicture)->activeSelf()) << c.button;
        }
        Release(at);
        EXPECT_EQ(keys, c.keys) << c.button;
        if (c.pressedPicture) EXPECT_TRUE(Part(c.idlePicture)->activeSelf()) << c.button;
    }
}

TEST_F(ButtonsTest, LosingControlOrHidingReleasesTheHeldAttack) {
    const glm::vec2 at = CenterOf(Part("Attack"));
    Press(at);
    ASSERT_TRUE(psm->attackPress);
    hud->SetCanControl(false);
    // The key goes up although the pointer is still down: losing control ends the hold by itself.
    EXPECT_EQ(keys, (std::vector<std::string>{"down 106", "up 106"}));
    EXPECT_TRUE(Part("AttackNormal")->activeSelf());
    hud->Hide();
    EXPECT_FALSE(psm->attackPress) << "hiding clears the state machine's attack-held flag";
    // Ends the scripted press begun at the top, which neither the loss of control nor the hiding
    // did.
    Release(at);
}

TEST_F(ButtonsTest, TheBombIsSpentBeforeTheActionAndGivenBackWhenTheActionRefuses) {
    hero->bomb = 2;
    hud->bombBut()->SetActive(true);  // as a bomb pickup does
    Frames(2);
    ASSERT_TRUE(psm->BombUsable());
    Press(CenterOf(Part("BombBut")));
    Release(CenterOf(Part("BombBut")));
    EXPECT_EQ(hero->bomb, 1);
    EXPECT_EQ(hud->bomb()->text(), "01");
    EXPECT_EQ(psm->CurStateType(), framework::PlayerState::Bomb);
    EXPECT_TRUE(hud->bombButton->CoolingDown());

    // An effect that answers the spend by stopping the hero: the bomb action then refuses.
    Frames(80);  // bomb state and its cooldowns over
    ASSERT_TRUE(psm->BombUsable());
    int hooked = 0;
    // The hook runs inside the spend, before the bomb action is tried. Disabling the state machine
    // there makes the action refuse after the bomb has been taken: the count goes from 1 to 0 and
    // back to 1.
    hero->beforeChangeBomb.Add(this, "stop", [&](int32_t&, ActionType) {
        ++hooked;
        psm->SetEnabled(false);
    });
    const int progressBefore = hooked;
    // Calls the click handler directly, so the result does not depend on pointer handling.
    hud->OnClickBombButton();
    EXPECT_EQ(hooked, progressBefore + 1) << "the spend ran its hook once, the give-back none";
    EXPECT_EQ(hero->bomb, 1) << "the bomb count is unchanged";
    EXPECT_EQ(hud->bomb()->text(), "01");
    EXPECT_FALSE(hud->bombButton->CoolingDown()) << "no cooldown for a refused bomb";
    psm->SetEnabled(true);
}

// A fill of 1 covers the button and 0 leaves it clear. At 20 stamina both covers are up for all
// three weapons. Exactly 30 is enough for the great sword's dodge and heavy attack, so the limit
// is inclusive. The staff at 40 clears only the dodge, since its heavy attack needs more than the
// sword's.
TEST_F(ButtonsTest, TheStaminaCoversFollowTheWeaponClass) {
    struct Case {
        uint32_t weapon;
        float stamina;
        float dodgeFill, heavyFill;
    };
    const Case cases[] = {
        {hudtest::kSword, 20.f, 1.f, 1.f},      {hudtest::kStaff, 20.f, 1.f, 1.f},
        {hudtest::kGreatSword, 20.f, 1.f, 1.f}, {hudtest::kStaff, 40.f, 0.f, 1.f},
        {hudtest::kSword, 40.f, 0.f, 0.f},      {hudtest::kGreatSword, 30.f, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        HoldWeapon(c.weapon);
        hud->strengthBar->SetStrengthCur(c.stamina);
        // The covers are read after a frame has run with the new weapon and stamina.
        Frames(1);
        EXPECT_EQ(hud->dodgeCover->fillAmount, c.dodgeFill) << c.weapon << " at " << c.stamina;
        EXPECT_EQ(hud->heavyAttackCover->fillAmount, c.heavyFill) << c.weapon << " at " << c.stamina;
    }
}

}  // namespace
