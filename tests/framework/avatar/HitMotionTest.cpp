// How hits and throws move things: the hurt's push, a random hit box's placements, and a throw that
// meets something on its way.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/SkillInfo.h"
#include "tests/framework/avatar/CreatureFixture.h"

using namespace framework;
using creature_test::CreatureTest;

namespace {

class Target : public AvatarBase {
public:
    void OnDamage(AvatarBase*, HitBox*, int) override { damageFrames.push_back(engine::Time::frameCount()); }
    std::vector<int> damageFrames;
};

class HitMotionTest : public CreatureTest {
protected:
    static engine::GameObject* Wall(float x) {
        auto* wall = engine::GameObject::Create("Wall");
        wall->transform()->SetPosition({x + 0.25f, 1.f, 0.f});
        wall->AddComponent<engine::BoxCollider>()->size = {0.5f, 4.f, 4.f};
        return wall;
    }
    // A random hit box of a begun skill "S_rain" on `caster`, one unit up; `settle` frames pass before
    // the skill begins.
    static HitBox* RainBox(AvatarBase* caster, int settle) {
        auto* go = engine::GameObject::Create("S_rain");
        go->transform()->SetParent(caster->transform(), false);
        auto* s = go->AddComponent<SkillInfo>();
        s->SetLifeTime(100.f);
        if (settle > 0) Frames(settle);
        s->BeginSkill();
        HitBoxGroup* g =
            s->AddHitBoxDynamic(0.5f, 0.f, std::numeric_limits<float>::max(), false, nullptr, false, false);
        g->transform()->SetLocalPosition({0.f, 1.f, 0.f});
        HitBox* box = g->groupBox.get();
        box->random = true;
        return box;
    }
    // Three placements over a target three units ahead: the first a frame in, each two frames long, four
    // frames apart.
    static HitBox* ThreePlacementsAhead(AvatarBase* caster) {
        HitBox* box = RainBox(caster, 2);
        box->RCount = 3;
        box->RFrameBegin = 1;
        box->RFrameDelay = 4;
        box->RFrameLife = 2;
        box->RRangeOffsetX = 3.f;
        return box;
    }
};

TEST_F(HitMotionTest, AHurtPushesTheCreatureAlongItsMoveDistUntilAWallStopsIt) {
    struct Case {
        float dist, speed, smooth;
        float wallAt;      // 0: no wall
        int framesToStop;  // frames until the push has covered its distance
        float expectX;
    };
    const Case cases[] = {
        {1.5f, 12.f, 0.f, 0.f, 6, 1.5f},  // 0.3 a step, five steps after the frame it starts in
        {1.5f, 0.f, 0.1f, 0.f, 5, 1.5f},  // no speed: over its smoothing time, four steps
        {-2.f, 12.f, 0.f, 0.f, 8, -2.f},  // pushed the other way
        {3.f, 12.f, 0.f, 1.f, 11, 0.5f},  // a wall one unit away stops the capsule at its radius
    };
    for (const Case& c : cases) {
        SetUp();  // a fresh room for each case
        if (c.wallAt != 0.f) Wall(c.wallAt);
        AvatarBase* a = MakeCreature();
        PlayerStateManager* psm = a->PsmNoAdd();
        Frames(3);
        const float x0 = a->transform()->position().x;
        HurtInfo info;
        info.moveDist = {c.dist, 0.f, 0.f};
        info.hurtSpeed = c.speed;
        info.hurtSmoothTime = c.smooth;
        info.hurtRecoverTimeTotal = 1.f;  // stays hurt throughout
        psm->Hurt(info);
        ASSERT_EQ(psm->CurStateType(), PlayerState::Hurt);
        Frames(c.framesToStop - 1);
        if (c.wallAt == 0.f) {
            EXPECT_GT(std::abs(a->transform()->position().x - x0 - c.expectX), 0.05f)
                << c.dist << " arrived early";
        }
        Frames(1);
        EXPECT_NEAR(a->transform()->position().x - x0, c.expectX, 0.02f) << c.dist;
        Frames(8);
        EXPECT_NEAR(a->transform()->position().x - x0, c.expectX, 0.02f) << c.dist << " kept sliding";
        if (c.wallAt == 0.f) {
            EXPECT_NEAR(a->rig()->velocity().x, 0.f, 1e-4f) << c.dist;
        }
    }
}

TEST_F(HitMotionTest, ARandomBoxHitsOnlyWhilePlacedAndEachPlacementMayHitAgain) {
    AvatarBase* a = MakeCreature("Caster");
    auto* t = MakeCreature<Target>("Target", {3.f, 0.f, 0.f});
    HitBox* box = ThreePlacementsAhead(a);  // every placement over the target
    std::vector<bool> live;
    std::vector<int> placed;
    const int first = engine::Time::frameCount() + 1;
    for (int f = 0; f < 16; ++f) {
        Frames(1);
        live.push_back(box->live());
        placed.push_back(box->placements());
    }
    // Placed at steps 1, 5 and 9 of the activation, each living two steps; three placements at most.
    EXPECT_EQ(live, (std::vector<bool>{false, true, true, false, false, true, true, false, false, true, true,
                                       false, false, false, false, false}));
    EXPECT_EQ(placed.back(), 3);
    ASSERT_EQ(t->damageFrames.size(), 3u);
    EXPECT_EQ(t->damageFrames[0], first + 1);
    EXPECT_EQ(t->damageFrames[1], first + 5);
    EXPECT_EQ(t->damageFrames[2], first + 9);
}

TEST_F(HitMotionTest, APlacementBringsBackATargetThatStayedWhileAnotherLeft) {
    // Two targets under the placements; the second walks away after the first hit. The one that stays
    // is hit by every placement: its stays after each new placement bring it back in.
    AvatarBase* a = MakeCreature("Caster");
    auto* stays = MakeCreature<Target>("Stays", {3.f, 0.f, 0.f});
    auto* leaves = MakeCreature<Target>("Leaves", {3.f, 0.f, 0.5f});
    ThreePlacementsAhead(a);
    const int first = engine::Time::frameCount() + 1;
    Frames(3);
    ASSERT_EQ(leaves->damageFrames.size(), 1u);
    leaves->transform()->SetPosition({3.f, 0.f, 20.f});
    Frames(13);
    EXPECT_EQ(stays->damageFrames, (std::vector<int>{first + 1, first + 5, first + 9}));
    EXPECT_EQ(leaves->damageFrames.size(), 1u);
}

TEST_F(HitMotionTest, RandomPlacementsSpreadOverTheRangeAroundTheOffset) {
    engine::Random::Seed(3);
    AvatarBase* a = MakeCreature("Caster");
    HitBox* box = RainBox(a, 0);
    box->RRangeX = 4.f;
    box->RRangeZ = 2.f;
    box->RRangeOffsetZ = 1.f;
    float minX = 9, maxX = -9, minZ = 9, maxZ = -9;
    for (int f = 0; f < 60; ++f) {
        Frames(1);
        const glm::vec3 p = box->transform()->localPosition();
        EXPECT_FLOAT_EQ(p.y, 1.f);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    EXPECT_EQ(box->placements(), 60);  // no count: a placement every step
    EXPECT_GE(minX, -2.f);
    EXPECT_LE(maxX, 2.f);
    EXPECT_GE(minZ, 0.f);
    EXPECT_LE(maxZ, 2.f);
    EXPECT_GT(maxX - minX, 3.f);
    EXPECT_GT(maxZ - minZ, 1.5f);
}

TEST_F(HitMotionTest, AThrowThatMayCollideStopsAtTheFirstSolidThingAfterItsLaunch) {
    auto fly = engine::Template::Parse(R"({"name": "FX_Fly", "components": [{"type": "Transform"}]})");
    ASSERT_TRUE(fly);
    struct Case {
        bool canCollide, bindCenter;
        int landFrame;
        float landX;
    };
    for (const Case& c : {Case{false, true, 40, 4.f}, Case{true, false, 18, 1.8f}}) {
        SetUp();
        Wall(2.f);
        // The chest it leaves overlaps it at the launch and never stops it.
        auto* chest = engine::GameObject::Create("Chest");
        chest->transform()->SetPosition({0.f, 1.f, 0.f});
        chest->AddComponent<engine::BoxCollider>()->size = {1.f, 1.f, 1.f};
        Frames(1);
        auto* go = engine::GameObject::Create("Bolt");
        Ballistic::ShootFXInfo info;
        info.gravity = 0.f;
        info.fxRadius = 0.2f;
        info.canCollide = c.canCollide;
        info.fxBindCenter = c.bindCenter;
        info.fxTemplate_fly = std::make_shared<engine::Template>(*fly);
        int landed = 0;
        info.onland = [&] { ++landed; };
        Ballistic::Shoot(go, {0.f, 1.f, 0.f}, {4.f, 1.f, 0.f}, 1.f, info);
        auto* b = go->GetComponent<Ballistic>();
        ASSERT_NE(b->flyEffect(), nullptr);
        EXPECT_FLOAT_EQ(b->flyEffect()->transform()->localPosition().y, c.bindCenter ? 0.f : -0.2f);
        int at = -1;
        for (int f = 1; f <= 45 && at < 0; ++f) {
            Frames(1);
            if (b->landed()) at = f;
        }
        EXPECT_EQ(at, c.landFrame) << c.canCollide;
        EXPECT_EQ(landed, 1);
        EXPECT_NEAR(b->landPoint().x, c.landX, 0.11f) << c.canCollide;
        Frames(5);
        EXPECT_NEAR(go->transform()->position().x, c.landX, 0.11f) << "moved after landing";
    }
}

}  // namespace
