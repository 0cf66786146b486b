// The weapon controllers from the built package: the sword's dodge and heavy attack, the great
// sword's charge steps, parry and spin, the staff's god shield; talents unlock the variants and the
// invulnerability counters are raised and lowered in pairs.
#include "app/CharLevelData.h"
#include "engine/core/Time.h"
#include "framework/avatar/Model.h"
#include "hero/HeroController_DaJian.h"
#include "hero/HeroController_FaZhang.h"
#include "hero/HeroController_Jian.h"
#include "tests/hero/HeroFixture.h"

namespace hero_test {
namespace {

using Tamble::Hero;
using Tamble::HeroControllerBase;

// Presses keys on the sword, great sword and staff controllers and checks the player state, the
// skills started, the stamina and the guard counters that result. SpawnWith stores the talent ids,
// which OnGameMade unlocks in the game before the controller is made, and then keeps the hero's
// state machine in psm. WatchSkills must follow the spawn and precede the key press, because it
// notes starts from then on. The controller under test is reached through
// HeroControllerBase::instance.
class WeaponControl : public HeroFixture {
protected:
    // The talent nodes are owned before the hero spawns: controllers read them when they are made.
    Hero* SpawnWith(uint32_t weaponId, std::vector<int> nodes) {
        // OnGameMade reads this member, so it has to be filled before the spawn; set afterwards,
        // the ids would miss the controller's creation.
        talents = std::move(nodes);
        Hero* hero = Spawn(weaponId);
        // After a failed spawn psm is null, as is the returned hero, so nothing that uses psm may
        // run before the spawn has succeeded.
        psm = hero ? hero->PsmNoAdd() : nullptr;
        Frames(2);
        return hero;
    }
    void OnGameMade(Tamble::Game& g) override {
        for (int id : talents) {
            auto node = std::make_shared<Tamble::AttrNodeData>(id, 1);
            node->RefreshLevTable();
            g.UnlockAttrNode(node);
        }
    }
    // Names of the skills the machine started, in order.
    void WatchSkills() {
        // The name is taken at the moment of the state change, so a skill that follows another
        // directly is noted as well, even if no test code runs between the two. The callback
        // writes into the fixture and is registered under it.
        psm->onChangeState.Add(this, "skills", [this](framework::PlayerStateManager* m, PlayerState s) {
            if (s == PlayerState::Skill && m->skillCur())
                started.push_back(m->skillCur()->gameObject()->name);
        });
    }
    // The handler is called directly, with no frame needed for the key to arrive: dodge and heavy
    // attack have changed the state by the time it returns.
    static void Down(engine::KeyCode k) { HeroControllerBase::KeyDown(k); }
    static void Up(engine::KeyCode k) { HeroControllerBase::KeyUp(k); }

    std::vector<int> talents;
    framework::PlayerStateManager* psm = nullptr;
    std::vector<std::string> started;
};

struct DodgeCase {
    const char* label;
    bool node311;
    const char* heavy;
    // What is left after both actions. The dodge brings stamina to 70; from there "D_kuaisu" takes
    // 25 and leaves 45, while "D" takes 30 and leaves 40.
    float staminaAfter;
};

class SwordDodge : public WeaponControl, public ::testing::WithParamInterface<DodgeCase> {};

TEST_P(SwordDodge, KOutOfADodgeCastsTheHeavyAttackOfTheTalent) {
    const DodgeCase& c = GetParam();
    Hero* hero = SpawnWith(21012, c.node311 ? std::vector<int>{311} : std::vector<int>{});
    ASSERT_TRUE(hero);
    ASSERT_TRUE(dynamic_cast<Tamble::HeroController_Jian*>(HeroControllerBase::instance.get()));
    WatchSkills();
    Down(HeroControllerBase::kDodgeKey);
    ASSERT_EQ(psm->CurStateType(), PlayerState::Dodge);
    EXPECT_FLOAT_EQ(stamina, 70.f);
    // Moves a little way into the dodge, so that the heavy attack interrupts a dodge in progress.
    Frames(3);
    Down(HeroControllerBase::kHeavyAttackKey);
    ASSERT_EQ(started, std::vector<std::string>{c.heavy});
    EXPECT_FLOAT_EQ(stamina, c.staminaAfter);
}

INSTANTIATE_TEST_SUITE_P(Talents, SwordDodge,
                         ::testing::Values(DodgeCase{"WithNode311", true, "D_kuaisu", 45.f},
                                           DodgeCase{"Without", false, "D", 40.f}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WeaponControl, SwordDodgeAndHeavyAttackAreRefusedWithoutStamina) {
    ASSERT_TRUE(SpawnWith(21012, {}));
    // Both the dodge and "D" cost 30, so 20 is too little for either; a refusal must leave state
    // and stamina untouched.
    stamina = 20.f;
    Down(HeroControllerBase::kDodgeKey);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    Down(HeroControllerBase::kHeavyAttackKey);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_FLOAT_EQ(stamina, 20.f);
    EXPECT_EQ(tips.size(), 2u);  // the dodge's toast and "D"'s own
}

TEST_F(WeaponControl, SwordKDuringANormalAttackCastsTheHeavyAttackWhenTheStepEnds) {
    ASSERT_TRUE(SpawnWith(21012, {}));
    WatchSkills();
    Down(HeroControllerBase::kAttackKey);
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Attack; }, 5), 0);
    // Pressed inside an attack step, the key is remembered and not acted on: nothing has started
    // on the next line, and "D" follows within the 40 frames.
    Down(HeroControllerBase::kHeavyAttackKey);
    EXPECT_TRUE(started.empty());
    ASSERT_GT(RunUntil([&] { return !started.empty(); }, 40), 0);
    EXPECT_EQ(started, std::vector<std::string>{"D"});
}

struct ChargeCase {
    const char* label;
    bool node421;
    float holdSeconds;  // K held from the press; 0 = held until the charge ends by itself
    const char* release;
};

class GreatSwordCharge : public WeaponControl, public ::testing::WithParamInterface<ChargeCase> {};

TEST_P(GreatSwordCharge, TheReleaseFollowsTheChargeStep) {
    const ChargeCase& c = GetParam();
    ASSERT_TRUE(SpawnWith(23011, c.node421 ? std::vector<int>{421} : std::vector<int>{}));
    ASSERT_TRUE(dynamic_cast<Tamble::HeroController_DaJian*>(HeroControllerBase::instance.get()));
    WatchSkills();
    const float start = engine::Time::time();
    Down(HeroControllerBase::kHeavyAttackKey);
    if (c.holdSeconds > 0.f) {
        // The time is a sum of float steps and may land a hair below the wanted value; the slack
        // of 1e-4 keeps that from delaying the release by a whole frame.
        ASSERT_GT(RunUntil([&] { return engine::Time::time() - start >= c.holdSeconds - 1e-4f; }, 200), 0);
        Up(HeroControllerBase::kHeavyAttackKey);
    }
    // Two skills are enough when the second is not "D_2", because the charge was then skipped;
    // otherwise the wait goes on for the release as the third.
    ASSERT_GT(
        RunUntil([&] { return started.size() >= 3 || (started.size() == 2 && started[1] != "D_2"); }, 200), 0)
        << ::testing::PrintToString(started);
    const std::vector<std::string> wantCharge{"D_1", "D_2", c.release};
    const std::vector<std::string> wantQuick{"D_1", c.release};
    // A release after 0.075 s skips "D_2", one after 0.25 s does not. The rows that hold to the
    // end have 0 seconds, which is also below 0.15, so the test on "D_3_1" is what keeps them on
    // the longer list.
    EXPECT_EQ(started, std::string(c.release) == "D_3_1" && c.holdSeconds < 0.15f ? wantQuick : wantCharge);
    EXPECT_EQ(
        static_cast<Tamble::HeroController_DaJian*>(HeroControllerBase::instance.get())->heavyAttackStep,
        Tamble::HeroController_DaJian::HeavyAttack::Step_None);
    EXPECT_FLOAT_EQ(stamina, 70.f);  // "D_1" costs 30, the rest nothing
}

// With node 421 the charge runs further: holding to the end gives "D_3_3" instead of "D_3_2",
// while letting go at 0.5 s still gives "D_3_2".
INSTANTIATE_TEST_SUITE_P(Steps, GreatSwordCharge,
                         ::testing::Values(ChargeCase{"LetGoDuringTheWindUp", false, 0.075f, "D_3_1"},
                                           ChargeCase{"LetGoEarlyInTheCharge", false, 0.25f, "D_3_1"},
                                           ChargeCase{"SelfReleaseAtFortyPercent", false, 0.f, "D_3_2"},
                                           ChargeCase{"HalfASecondWithNode421", true, 0.5f, "D_3_2"},
                                           ChargeCase{"PastSixtyPercentWithNode421", true, 0.7f, "D_3_3"},
                                           ChargeCase{"HeldToTheEndWithNode421", true, 0.f, "D_3_3"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WeaponControl, AGreatSwordParryThatCatchesAHitAnswersWithOneSpin) {
    Hero* hero = SpawnWith(23011, {});
    WatchSkills();
    Down(HeroControllerBase::kDodgeKey);
    ASSERT_EQ(started, std::vector<std::string>{"gedang"});
    EXPECT_TRUE(hero->godFront());
    psm->successfulDodge = true;  // what the hit path records for a caught hit
    ASSERT_GT(RunUntil([&] { return started.size() == 2; }, 60), 0);
    EXPECT_EQ(started[1], "D_zhan_2");
    EXPECT_FALSE(hero->godFront());
    // Waiting for Idle gives an unwanted second spin time to show up in the list.
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Idle; }, 80), 0);
    EXPECT_EQ(started.size(), 2u);  // no node 422: the counter-spin is the only one
}

TEST_F(WeaponControl, ControllersDestroyedMidActionLowerOnlyWhatTheyRaised) {
    Hero* hero = SpawnWith(23011, {});
    // A guard raised by someone else stays up through all of this.
    hero->SetGodFrontNumber(1);
    Down(HeroControllerBase::kDodgeKey);
    ASSERT_EQ(psm->CurStateType(), PlayerState::Skill);
    // The parry had raised the front counter from 1 to 2, and the destruction must take back
    // exactly one. Lowering two would fail the next check; lowering none would fail the one after
    // the -1 below.
    engine::DestroyImmediate(HeroControllerBase::instance.get());
    EXPECT_TRUE(hero->godFront());
    hero->SetGodFrontNumber(-1);
    EXPECT_FALSE(hero->godFront());

    // The staff's shield, also ended by the destruction, and a staff controller that never shielded.
    record->set_weaponData(std::make_shared<Tamble::ItemData>(22011, glm::vec3(0.f)));
    // The new weapon brings another model and controller, which takes frames to load; pressing the
    // key earlier would not reach the staff.
    ASSERT_GT(RunUntil([&] { return Loaded(hero) && hero->Profession() == "zhujue_fazhang"; }, 200), 0);
    hero->SetGodBackNumber(1);
    hero->SetGodFrontNumber(1);
    Down(HeroControllerBase::kDodgeKey);
    engine::DestroyImmediate(HeroControllerBase::instance.get());
    EXPECT_TRUE(hero->godBack());
    EXPECT_TRUE(hero->godFront());
    // This controller never raised the shield, so its destruction may lower neither counter,
    // though both are up.
    hero->gameObject()->AddComponent<Tamble::HeroController_FaZhang>();
    engine::DestroyImmediate(HeroControllerBase::instance.get());
    EXPECT_TRUE(hero->godBack());
    EXPECT_TRUE(hero->godFront());
}

TEST_F(WeaponControl, TheStaffShieldGuardsBothSidesForOneSecond) {
    Hero* hero = SpawnWith(22011, {});
    auto* staff = dynamic_cast<Tamble::HeroController_FaZhang*>(HeroControllerBase::instance.get());
    ASSERT_TRUE(staff);
    Down(HeroControllerBase::kDodgeKey);
    EXPECT_TRUE(staff->usingGodShield);
    EXPECT_TRUE(hero->godFront() && hero->godBack());
    EXPECT_FLOAT_EQ(stamina, 70.f);
    Down(HeroControllerBase::kDodgeKey);  // while up: nothing, no cost
    EXPECT_FLOAT_EQ(stamina, 70.f);
    Frames(3);
    ASSERT_TRUE(staff->fxGodShield);
    Frames(36);  // 0.975 s
    EXPECT_TRUE(staff->usingGodShield);
    // 39 frames were 0.975 s; these two reach 1.025 s, just past the shield's second.
    Frames(2);
    EXPECT_FALSE(staff->usingGodShield);
    EXPECT_FALSE(hero->godFront() || hero->godBack());
    // The effect object outlives the shield by a frame, so its reference is checked one frame
    // later than the flag.
    Frames(1);
    EXPECT_FALSE(staff->fxGodShield);

    stamina = 20.f;
    Down(HeroControllerBase::kDodgeKey);
    EXPECT_FALSE(staff->usingGodShield);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_FLOAT_EQ(tips[0].second, 0.f);
    // K casts the magic ball skill for its 45.
    stamina = 100.f;
    // The magic ball is cast from Idle, so the state left by the earlier presses has to end first.
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Idle; }, 10), 0);
    Down(HeroControllerBase::kHeavyAttackKey);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Skill);
    EXPECT_FLOAT_EQ(stamina, 55.f);
}

}  // namespace
}  // namespace hero_test
