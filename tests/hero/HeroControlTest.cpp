// The hero control from the built package: J presses play the normal-attack chain (keyboard and the
// HUD's key path), the stick walks up to the walk radius and runs beyond it, a second move begun
// within 0.35 s runs, control can be withheld, touched pickups are taken by J, and named skills are
// cast against stamina.
#include <cmath>

#include "engine/physics/Rigidbody.h"
#include "framework/avatar/Model.h"
#include "hero/HeroController_Jian.h"
#include "items/ItemBase.h"
#include "tables/QNLocalize.h"
#include "tests/hero/HeroFixture.h"

namespace hero_test {
namespace {

using Tamble::Hero;
using Tamble::HeroControllerBase;

class HeroControl : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        hero = Spawn(21012);
        ASSERT_TRUE(hero);
        psm = hero->PsmNoAdd();
        Frames(2);
    }
    // Presses and releases J on the keyboard, one frame each.
    void TapJ() {
        engine::ScriptedInput::PressKey(engine::KeyCode::J);
        Frames(1);
        engine::ScriptedInput::ReleaseKey(engine::KeyCode::J);
        Frames(1);
    }
    float Speed() const {
        glm::vec3 v = hero->rig()->velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
    Hero* hero = nullptr;
    framework::PlayerStateManager* psm = nullptr;
};

TEST_F(HeroControl, JPressesPlayTheAttackChainInOrderAndWrapAround) {
    std::vector<std::string> played;
    psm->onChangeState.Add(this, "probe", [&](framework::PlayerStateManager* m, PlayerState s) {
        if (s == PlayerState::Attack)
            played.push_back(hero->CurModel()->curAniName() + "#" + std::to_string(m->attackIndex()));
    });
    // One press per step, each made while the step before still plays: the chain goes on.
    for (int i = 0; i < 5; ++i) {
        TapJ();
        ASSERT_GT(RunUntil([&] { return played.size() == static_cast<size_t>(i + 1); }, 40), 0)
            << "step " << i;
    }
    // The onChangeState raise comes before the animation starts, so the name is the one before.
    ASSERT_EQ(played.size(), 5u);
    std::vector<int> indices;
    for (auto& p : played) indices.push_back(std::stoi(p.substr(p.find('#') + 1)));
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 0}));
    // Without a further press the chain ends and the hero stands again, back at the first step.
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Idle; }, 80), 0);
    EXPECT_EQ(psm->attackIndex(), 0);
    EXPECT_FALSE(HeroControllerBase::instance->key_J_Pressed);
}

TEST_F(HeroControl, TheHudKeyPathStartsTheSameAttack) {
    HeroControllerBase::KeyDown(HeroControllerBase::kAttackKey);
    EXPECT_TRUE(HeroControllerBase::instance->key_J_Pressed);
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Attack; }, 5), 0);
    Frames(1);
    EXPECT_EQ(hero->CurModel()->curAniName(), "A_01");
    HeroControllerBase::KeyUp(HeroControllerBase::kAttackKey);
    EXPECT_FALSE(HeroControllerBase::instance->key_J_Pressed);
}

// The keyboard's J and the controller button mapped to it press and release the same attack key.
struct PressCase {
    const char* label;
    bool pad;
};

class HeroPress : public HeroControl, public ::testing::WithParamInterface<PressCase> {
protected:
    void Hold(bool down) {
        if (GetParam().pad)
            down ? engine::ScriptedInput::PressJoystickButton(2)
                 : engine::ScriptedInput::ReleaseJoystickButton(2);
        else
            down ? engine::ScriptedInput::PressKey(engine::KeyCode::J)
                 : engine::ScriptedInput::ReleaseKey(engine::KeyCode::J);
    }
};

TEST_P(HeroPress, AHeldAttackKeyOrButtonPressesOnceAndItsReleaseLetsGo) {
    Hold(true);
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Attack; }, 5), 0);
    EXPECT_TRUE(HeroControllerBase::instance->key_J_Pressed);
    Hold(false);
    Frames(1);
    EXPECT_FALSE(HeroControllerBase::instance->key_J_Pressed);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HeroPress,
                         ::testing::Values(PressCase{"Keyboard", false}, PressCase{"ControllerButton", true}),
                         [](const auto& info) { return std::string(info.param.label); });

struct StickCase {
    const char* label;
    glm::vec3 stick;
    PlayerState state;
};

class HeroStick : public HeroControl, public ::testing::WithParamInterface<StickCase> {};

TEST_P(HeroStick, DeflectionDecidesBetweenWalkAndRun) {
    stick = GetParam().stick;
    Frames(6);
    EXPECT_EQ(psm->CurStateType(), GetParam().state);
    const float expected = GetParam().state == PlayerState::Run ? psm->runSpeedX : psm->walkSpeedX;
    EXPECT_NEAR(Speed(), expected, 0.05f * expected);
    EXPECT_GT(hero->transform()->position().x, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Deflections, HeroStick,
                         ::testing::Values(StickCase{"Small", {20, 0, 0}, PlayerState::Walk},
                                           StickCase{"AtTheWalkRadius", {60, 0, 0}, PlayerState::Walk},
                                           StickCase{"OneBeyond", {61, 0, 0}, PlayerState::Run},
                                           StickCase{"Diagonal", {43, 0, 43}, PlayerState::Run}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(HeroControl, AFullKeyboardDeflectionRuns) {
    engine::ScriptedInput::PressKey(engine::KeyCode::D);
    Frames(6);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Run);
    EXPECT_GT(hero->transform()->position().x, 0.1f);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::D);
    Frames(4);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
}

TEST_F(HeroControl, ASecondShortTouchWithinTheWindowRunsAndAThirdWalksAgain) {
    auto touch = [this](int frames) {
        stick = {20, 0, 0};
        Frames(frames);
        const PlayerState s = psm->CurStateType();
        stick = {0, 0, 0};
        Frames(3);
        return s;
    };
    EXPECT_EQ(touch(3), PlayerState::Walk);  // 0.15 s between the starts of the moves
    EXPECT_EQ(touch(3), PlayerState::Run);
    EXPECT_EQ(touch(3), PlayerState::Walk);
    // Past the window the count starts again: two slow touches both walk.
    Frames(20);
    EXPECT_EQ(touch(3), PlayerState::Walk);
    Frames(16);  // 0.55 s after that move began
    EXPECT_EQ(touch(3), PlayerState::Walk);
}

TEST_F(HeroControl, WithheldControlStopsTheStickButKeepsTheRunFlag) {
    stick = {70, 0, 0};
    Frames(5);
    ASSERT_EQ(psm->CurStateType(), PlayerState::Run);
    control = false;
    Frames(5);
    EXPECT_FALSE(psm->isMoving);
    EXPECT_TRUE(psm->run);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    const float x = hero->transform()->position().x;
    Frames(5);
    EXPECT_NEAR(hero->transform()->position().x, x, 0.02f);
    // The keyboard's J is not read either.
    engine::ScriptedInput::PressKey(engine::KeyCode::J);
    Frames(3);
    EXPECT_FALSE(HeroControllerBase::instance->key_J_Pressed);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
}

TEST_F(HeroControl, JTakesATouchedPickupOnlyWhileStandingOrMoving) {
    // Two trinket pickups thrown onto the hero's spot: one is touched once they have landed, the other
    // when the first has gone.
    std::vector<std::shared_ptr<Tamble::ItemData>> laid;
    for (uint32_t id : {51001u, 51002u}) {
        laid.push_back(std::make_shared<Tamble::ItemData>(id, glm::vec3(0.f)));
        auto* go = engine::GameObject::Create("Item_" + std::to_string(id));
        Tamble::ItemBase::AddKind(go, "Item")->Init(laid.back(), glm::vec3(0.f), 0.3f);
    }
    auto touched = [] {
        const Tamble::ItemBase* item = Tamble::ItemBase::itemTouched.get();
        return item ? item->data : nullptr;
    };
    ASSERT_GT(RunUntil([&] { return touched() != nullptr; }, 60), 0);
    const auto first = touched(), second = first == laid[0] ? laid[1] : laid[0];
    TapJ();
    ASSERT_GT(RunUntil([&] { return record->trinket == first; }, 20), 0);
    // During the pick-up gesture the press leaves the touched pickup lying.
    ASSERT_GT(RunUntil([&] { return touched() == second; }, 20), 0);
    ASSERT_EQ(psm->CurStateType(), PlayerState::Perform);
    TapJ();
    Frames(10);
    EXPECT_EQ(record->trinket, first);
    EXPECT_EQ(touched(), second);
    // Standing again, the next press takes it.
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Idle; }, 120), 0);
    TapJ();
    ASSERT_GT(RunUntil([&] { return record->trinket == second; }, 20), 0);
    EXPECT_EQ(touched(), nullptr);
}

struct SkillCase {
    const char* label;
    const char* skill;
    float stamina;
    bool cast;
    float staminaAfter;
    bool toast;
};

class HeroSkillStamina : public HeroControl, public ::testing::WithParamInterface<SkillCase> {};

TEST_P(HeroSkillStamina, ASkillIsCastOnlyWhenItsCostIsCovered) {
    const SkillCase& c = GetParam();
    stamina = c.stamina;
    const bool cast = HeroControllerBase::instance->UseSkill(c.skill);
    EXPECT_EQ(cast, c.cast);
    EXPECT_FLOAT_EQ(stamina, c.staminaAfter);
    EXPECT_EQ(psm->CurStateType(), c.cast ? PlayerState::Skill : PlayerState::Idle);
    if (c.toast) {
        ASSERT_EQ(tips.size(), 1u);
        EXPECT_EQ(tips[0].first, Tamble::QNLocalizeEx::Localize(std::string("体力不足 !")));
        EXPECT_FLOAT_EQ(tips[0].second, 0.f);
    } else {
        EXPECT_TRUE(tips.empty());
    }
    if (c.cast) {
        Frames(2);
        EXPECT_EQ(hero->CurModel()->curAniName(), c.skill);
    }
}

INSTANTIATE_TEST_SUITE_P(Costs, HeroSkillStamina,
                         ::testing::Values(SkillCase{"Covered", "D", 100.f, true, 70.f, false},
                                           SkillCase{"Exactly", "D", 30.f, true, 0.f, false},
                                           SkillCase{"ShortWithToast", "D", 29.f, false, 29.f, true},
                                           SkillCase{"ShortWithoutToast", "D_kuaisu", 10.f, false, 10.f,
                                                     false},
                                           SkillCase{"FreeSkill", "S_fuhuo", 0.f, true, 0.f, false},
                                           SkillCase{"NotASlot", "gedang", 100.f, false, 100.f, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(HeroControl, WithoutAStaminaBarEverySkillIsRefused) {
    standIn->staminaBar = false;
    EXPECT_FALSE(HeroControllerBase::instance->UseSkill("S_fuhuo"));
    EXPECT_FALSE(HeroControllerBase::instance->UseSkill("D"));
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
}

TEST_F(HeroControl, ASkillThatCannotStartNowSpendsNoStamina) {
    hero->SetDead(true);
    Frames(1);
    EXPECT_FALSE(HeroControllerBase::instance->UseSkill("D"));
    EXPECT_FLOAT_EQ(stamina, 100.f);
    EXPECT_TRUE(tips.empty());
}

}  // namespace
}  // namespace hero_test
