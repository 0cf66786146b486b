// The game booted from the built package with the HUD of its first scene, a sword hero on a floor and
// scripted pointer input: the stick walks and runs the hero, the attack button starts the attack chain,
// the dodge button spends stamina that refills in fixed steps, a collected coin lands on its counter and
// the hero record's hearts come out on the heart row.
#include "engine/ui/RectTransform.h"
#include "hero/HudLink.h"
#include "items/ItemData.h"
#include "tests/hero/HeroFixture.h"
#include "ui/SingleWindow.h"
#include "ui/UIUtil.h"
#include "ui/hud/DungeonControlPanelUGUI.h"
#include "ui/hud/MoveStickUGUI.h"

namespace hud_test {
namespace {

using framework::PlayerState;

class HudRun : public hero_test::HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        hud = Tamble::DungeonControlPanelUGUI::Instance();
        stickWin = Tamble::MoveStickUGUI::Instance();
        ASSERT_TRUE(hud && stickWin);
        // The fixture stood in for the HUD; the real one takes its place back, as when it woke.
        Tamble::HudLink::Install(static_cast<Tamble::IDungeonHud*>(hud), hud);
        Tamble::HudLink::Install(static_cast<Tamble::IMoveStick*>(stickWin), stickWin);
        hero = Spawn(21012);
        ASSERT_TRUE(hero);
        psm = hero->PsmNoAdd();
        Tamble::HudLink::ShowDungeonHud();
        Frames(2);
    }
    glm::vec2 CenterOf(const char* part) {
        glm::vec2 c[4];
        engine::RectTransform::Of(Tamble::FindChildDeep(hud->gameObject(), part))->GetScreenCorners(c);
        return (c[0] + c[2]) * 0.5f;
    }
    Tamble::DungeonControlPanelUGUI* hud = nullptr;
    Tamble::MoveStickUGUI* stickWin = nullptr;
    Tamble::Hero* hero = nullptr;
    framework::PlayerStateManager* psm = nullptr;
};

TEST_F(HudRun, DraggingTheStickMovesTheHeroAndTheAttackButtonAttacks) {
    const glm::vec2 rest(220.f, 200.f);  // the disc's resting centre, in pixels of the 1280 x 720 screen
    const float startX = hero->transform()->position().x;
    engine::ScriptedInput::PressTouch(1, rest);
    Frames(1);
    engine::ScriptedInput::MoveTouch(1, rest + glm::vec2(40.f, 0.f));
    Frames(8);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Walk) << "40 units: a walk";
    engine::ScriptedInput::MoveTouch(1, rest + glm::vec2(90.f, 0.f));
    Frames(8);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Run) << "90 units: beyond the walk radius";
    EXPECT_GT(hero->transform()->position().x, startX + 0.5f) << "the hero went right";
    engine::ScriptedInput::ReleaseTouch(1, rest + glm::vec2(90.f, 0.f));
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Idle; }, 40), 0);

    const glm::vec2 attack = CenterOf("Attack");
    engine::ScriptedInput::MoveMouse(attack);
    engine::ScriptedInput::PressMouse(0, attack);
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Attack; }, 6), 0);
    engine::ScriptedInput::ReleaseMouse(0, attack);
    Frames(1);
    EXPECT_FALSE(Tamble::HeroControllerBase::instance->key_J_Pressed);
}

TEST_F(HudRun, TheHardPressKeyRunsTheHeroWhereTheStickAloneWalks) {
    const glm::vec2 rest(220.f, 200.f);
    engine::ScriptedInput::PressTouch(1, rest);
    Frames(1);
    engine::ScriptedInput::MoveTouch(1, rest + glm::vec2(40.f, 0.f));
    Frames(8);
    ASSERT_EQ(psm->CurStateType(), PlayerState::Walk);
    engine::ScriptedInput::PressKey(Tamble::HeroControllerBase::kHardPressKey);
    Frames(8);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Run) << "the hard press runs at 40 units";
    engine::ScriptedInput::ReleaseKey(Tamble::HeroControllerBase::kHardPressKey);
    engine::ScriptedInput::ReleaseTouch(1, rest + glm::vec2(40.f, 0.f));
    Frames(8);
}

TEST_F(HudRun, TheDodgeButtonSpendsStaminaThatRefillsInFixedSteps) {
    Tamble::Strength& bar = *hud->strengthBar;
    ASSERT_FLOAT_EQ(bar.strengthCur(), 100.f);
    const glm::vec2 dodge = CenterOf("Dodge");
    engine::ScriptedInput::MoveMouse(dodge);
    engine::ScriptedInput::PressMouse(0, dodge);
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Dodge; }, 6), 0);
    engine::ScriptedInput::ReleaseMouse(0, dodge);
    EXPECT_NEAR(bar.strengthCur(), 70.f, 0.75f) << "a dodge costs 30";
    // One refill of 0.7 per six fixed steps of 0.02 s: about 5.8 a second.
    const float after = bar.strengthCur();
    Frames(40);
    EXPECT_NEAR(bar.strengthCur() - after, 0.7f * 8, 0.71f);
}

TEST_F(HudRun, ACollectedCoinLandsOnItsCounterAndTheRecordsHeartsShow) {
    record->set_coin(0);
    auto* visual = engine::GameObject::Create("CoinVisual");
    visual->transform()->SetPosition({1.f, 0.3f, 1.f});
    hud->PickUpCoin(visual, [this] { record->ChangeCoin(Tamble::ActionType::None, 1); });
    Frames(38);
    EXPECT_EQ(hud->coin()->text(), "x 00");
    ASSERT_GT(RunUntil([&] { return hud->coin()->text() == "x 01"; }, 30), 0);
    EXPECT_EQ(record->coin(), 1);

    record->hp()->SetBase(6);
    record->hp()->SetCurrent(5);
    Frames(1);
    EXPECT_EQ(hud->HeartGrid->transform()->childCount(), 3u);
    EXPECT_EQ(engine::RectTransform::Of(hud->HeartGrid.get())->sizeDelta, glm::vec2(154.f, 42.f));
}

TEST_F(HudRun, TheActiveSlotSlashesItsChargeAndStopsTheRechargeEffectLater) {
    constexpr uint32_t kYumHeart = 41001;  // charge 3
    auto item = std::make_shared<Tamble::ItemData>(kYumHeart, glm::vec3(0.f));
    record->set_activeItem(item);
    ASSERT_TRUE(item->energy && hud->Energy && hud->itemActive);
    item->energy->SetCurrent(1);
    hud->RefreshActiveItem(item.get());
    const engine::Color white = hud->Energy->color();
    // A second later the charge bar flashes black and white.
    Frames(20);
    EXPECT_EQ(hud->Energy->color(), white) << "not before its second";
    EXPECT_GT(RunUntil([&] { return hud->Energy->color().r < 0.5f; }, 90), 0)
        << "the charge bar never flashed";

    // A recharge effect on a charge that is not full goes a second later.
    auto* fx = hud->itemActive->GetComponent<Tamble::UIFXController>();
    hud->PlayActiveItemRechargeFX();
    if (!fx) fx = hud->itemActive->GetComponent<Tamble::UIFXController>();
    ASSERT_TRUE(fx);
    ASSERT_GT(RunUntil([&] { return !fx->fxList.empty(); }, 30), 0) << "the recharge effect never showed";
    EXPECT_GT(RunUntil([&] { return fx->fxList.empty(); }, 90), 0) << "the recharge effect stayed";
}

}  // namespace
}  // namespace hud_test
