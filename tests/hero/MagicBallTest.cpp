// The staff's magic ball from the built package: thrown after its delay, charged by the first hits of
// "A_04" groups up to the hero's level, called back by K with its talent, exploding when it is back.
#include "framework/avatar/HitBox.h"
#include "hero/HeroController_FaZhang.h"
#include "hero/SkillMagicBall.h"
#include "tests/hero/HeroFixture.h"

namespace hero_test {
namespace {

using Tamble::HeroControllerBase;
using Tamble::SkillBase;
using Tamble::SkillMagicBall;

class MagicBall : public HeroFixture {
protected:
    void OnGameMade(Tamble::Game& g) override {
        for (int id : talents) {
            auto node = std::make_shared<Tamble::AttrNodeData>(id, 1);
            node->RefreshLevTable();
            g.UnlockAttrNode(node);
        }
    }
    void Throw(std::vector<int> nodes) {
        talents = std::move(nodes);
        hero = Spawn(22011);
        ASSERT_TRUE(hero);
        psm = hero->PsmNoAdd();
        staff = dynamic_cast<Tamble::HeroController_FaZhang*>(HeroControllerBase::instance.get());
        ASSERT_TRUE(staff);
        ball = SkillBase::skillDic().at("D")->skillInfoGO->GetComponent<SkillMagicBall>();
        ASSERT_TRUE(ball);
        Frames(2);
        HeroControllerBase::KeyDown(HeroControllerBase::kHeavyAttackKey);
        ASSERT_EQ(psm->CurStateType(), PlayerState::Skill);
        ASSERT_EQ(staff->m_AliveMagicBalls.size(), 1u);
        EXPECT_FALSE(ball->Out());  // listed at the begin, out only once thrown
        thrownAt = engine::Time::time();
        ASSERT_GT(RunUntil([&] { return ball->Out(); }, 20), 0);
        EXPECT_NEAR(engine::Time::time() - thrownAt, 0.3f, 0.03f);
        thrownAt = engine::Time::time();
        ASSERT_TRUE(ball->magicBallGO);
    }
    // One "A_04" group that has hurt `victims` creatures reports a hit.
    void A04Hit(int victims) {
        framework::SkillInfo* a04 = SkillBase::skillDic().at("A_04")->skillInfo.get();
        framework::HitBoxGroup* g = a04->AddHitBoxDynamic(0.5f, 0.f, 0.05f, false, nullptr, false, true);
        for (int i = 0; i < victims; ++i) g->AddHurtAvatar();
        psm->onHitTarget.Invoke(psm, g);
    }
    std::vector<int> talents;
    Tamble::Hero* hero = nullptr;
    framework::PlayerStateManager* psm = nullptr;
    Tamble::HeroController_FaZhang* staff = nullptr;
    SkillMagicBall* ball = nullptr;
    float thrownAt = 0.f;
};

TEST_F(MagicBall, FirstA04HitsChargeItUpToTheLevelAndItExplodesOnReturn) {
    Throw({});
    EXPECT_EQ(ball->level, 1);
    EXPECT_FLOAT_EQ(ball->scale, 0.8f);
    A04Hit(2);  // a later victim of a group: no charge
    EXPECT_EQ(ball->index, 0);
    for (int i = 0; i < 4; ++i) A04Hit(1);
    EXPECT_EQ(ball->index, 1);
    EXPECT_FLOAT_EQ(ball->scale, 1.f);
    // Without node 211 K does nothing while the ball is out.
    const float before = stamina;
    HeroControllerBase::KeyDown(HeroControllerBase::kHeavyAttackKey);
    EXPECT_FLOAT_EQ(stamina, before);
    EXPECT_FALSE(ball->takeBack);
    // Out for 2 s, hanging 5 s, back in 0.8 s.
    ASSERT_GT(RunUntil([&] { return ball->explode; }, 400), 0);
    EXPECT_NEAR(engine::Time::time() - thrownAt, 2.f + 5.f + 0.8f, 0.1f);
    ASSERT_TRUE(ball->explodeCol);
    const float r0 = ball->explodeCol->radius;
    EXPECT_NEAR(r0, 0.4f, 0.05f);  // scale 1 x 0.4, grown by at most a step
    Frames(2);
    EXPECT_GT(ball->explodeCol->radius, r0);
    EXPECT_TRUE(staff->m_AliveMagicBalls.empty());
    // The heavy key is free again.
    ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Idle; }, 20), 0);
    HeroControllerBase::KeyDown(HeroControllerBase::kHeavyAttackKey);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Skill);
}

TEST_F(MagicBall, WithItsTalentKCallsTheBallBackAfterAQuarterOfItsFlight) {
    Throw({211});
    HeroControllerBase::KeyDown(HeroControllerBase::kHeavyAttackKey);
    EXPECT_TRUE(ball->takeBack);
    ASSERT_GT(RunUntil([&] { return ball->explode; }, 400), 0);
    EXPECT_NEAR(engine::Time::time() - thrownAt, 2.f + 0.5f + 0.8f, 0.1f);
}

// A ball that never flies must not hold the heavy key: it leaves the list when its skill object is
// disabled before the throw and when its delay ends with the skill's timeline gone.
class BallNeverThrown : public MagicBall, public ::testing::WithParamInterface<bool> {};

TEST_P(BallNeverThrown, ItLeavesTheListOfLiveBalls) {
    const bool disable = GetParam();
    {
        hero = Spawn(22011);
        ASSERT_TRUE(hero);
        psm = hero->PsmNoAdd();
        staff = dynamic_cast<Tamble::HeroController_FaZhang*>(HeroControllerBase::instance.get());
        ASSERT_TRUE(staff);
        engine::GameObject* d = SkillBase::skillDic().at("D")->skillInfoGO.get();
        ball = d->GetComponent<SkillMagicBall>();
        Frames(2);
        HeroControllerBase::KeyDown(HeroControllerBase::kHeavyAttackKey);
        ASSERT_EQ(staff->m_AliveMagicBalls.size(), 1u);
        if (disable) {
            d->SetActive(false);
            EXPECT_TRUE(staff->m_AliveMagicBalls.empty());
            Frames(20);
            EXPECT_FALSE(ball->magicBallGO) << "no throw while disabled";
            d->SetActive(true);
            ASSERT_GT(RunUntil([&] { return psm->CurStateType() == PlayerState::Idle; }, 80), 0);
            HeroControllerBase::KeyDown(HeroControllerBase::kHeavyAttackKey);
            EXPECT_EQ(psm->CurStateType(), PlayerState::Skill) << "the heavy key casts again";
        } else {
            engine::DestroyImmediate(d->GetComponent<framework::SkillInfo>());
            Frames(20);
            EXPECT_FALSE(ball->magicBallGO);
            EXPECT_TRUE(staff->m_AliveMagicBalls.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, BallNeverThrown, ::testing::Values(true, false), [](const auto& info) {
    return std::string(info.param ? "Disabled" : "TimelineGone");
});

}  // namespace
}  // namespace hero_test
