// Ground warning markers and the dash, on creatures built in code with the effects bundle of the
// built package: height slots, the flip of planes facing +z, the life timer; the dash's stretch along
// z, its marker, and a wall that cuts it short.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/SkillDash.h"
#include "hero/SkillRange.h"
#include "tests/hero/HeroFixture.h"

namespace hero_test {
namespace {

using framework::AvatarBase;
using framework::SkillInfo;
using Tamble::SkillDash;
using Tamble::SkillRange;

class MarkerTest : public HeroFixture {
protected:
    // The dashers hang in the air: only the wall may touch them.
    static void NoFloor() {
        if (engine::GameObject* floor = engine::GameObject::Find("Floor")) engine::DestroyImmediate(floor);
    }
    static AvatarBase* Creature(const std::string& name, glm::vec3 at, const char* tag) {
        auto* go = engine::GameObject::Create(name);
        go->tag = tag;
        go->transform()->SetPosition(at);
        auto* a = go->AddComponent<AvatarBase>();
        a->rig()->useGravity = false;
        go->AddComponent<framework::PlayerStateManager>();
        return a;
    }
    static SkillRange* Marker(glm::vec3 dir, float life = 3.f) {
        SkillRange::SkillRangeData d;
        d.dir = dir;
        d.length = 4.f;
        d.width = 2.f;
        d.life = life;
        SkillRange* r = SkillRange::AddSkillRange(d);
        RunUntil([r] { return static_cast<bool>(r->m_Plane); }, 40);
        return r;
    }
    // A dash skill under the caster with a 1 x 1 x 2 hit box ahead of it.
    static SkillDash* Dash(AvatarBase* caster, float moveDis, float life, SkillInfo** info) {
        auto* go = engine::GameObject::Create("S_dash");
        go->transform()->SetParent(caster->transform(), false);
        auto* box = engine::GameObject::Create("HitBox");
        box->transform()->SetParent(go->transform(), false);
        auto* col = box->AddComponent<engine::BoxCollider>();
        col->size = {1, 1, 2};
        col->SetIsTrigger(true);
        *info = go->AddComponent<SkillInfo>();
        auto* dash = go->AddComponent<SkillDash>();
        dash->m_MoveDis = moveDis;
        dash->skillLifeTime = life;
        dash->shootDelay = 0.1f;
        return dash;
    }
};

TEST_F(MarkerTest, MarkersTakeFreeHeightSlotsAndPlanesFacingPlusZAreTurned) {
    engine::Ref<SkillRange> a = Marker({1, 0, 0});
    engine::Ref<SkillRange> b = Marker({0, 0, 1});
    engine::Ref<SkillRange> c = Marker({0, 0, -1});
    ASSERT_TRUE(a->m_Plane && b->m_Plane && c->m_Plane);
    EXPECT_NEAR(a->m_Plane->transform()->position().y, 0.f, 1e-5f);
    EXPECT_NEAR(b->m_Plane->transform()->position().y, 0.001f, 1e-5f);
    EXPECT_NEAR(c->m_Plane->transform()->position().y, 0.002f, 1e-5f);
    // Facing +z: turned round and moved to the far end; facing -z: as loaded.
    EXPECT_NEAR(b->m_Plane->transform()->localPosition().z, 4.f, 1e-4f);
    EXPECT_NEAR(c->m_Plane->transform()->localPosition().z, 0.f, 1e-4f);
    EXPECT_FLOAT_EQ(b->m_Renderer->propertyBlock().GetFloat("_Length"), 4.f);
    EXPECT_FLOAT_EQ(b->m_Renderer->propertyBlock().GetFloat("_Width"), 2.f);
    b->Delete();
    b->Delete();  // twice: nothing more
    Frames(1);
    engine::Ref<SkillRange> d = Marker({1, 0, 0}, 0.f);
    EXPECT_EQ(d->m_InUseY, 1);
    // Life 3 s: the first three go, the one with life 0 stays.
    Frames(120);
    EXPECT_FALSE(a);
    EXPECT_FALSE(c);
    ASSERT_TRUE(d);
    EXPECT_EQ(SkillRange::m_UsedY(), std::vector<int>{1});
}

struct StretchCase {
    const char* label;
    glm::vec3 dir;
    float k;
};

class DashStretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(DashStretch, AlongZTheDashIsLonger) {
    EXPECT_NEAR(SkillDash::StretchFactor(glm::normalize(GetParam().dir)), GetParam().k, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Factors, DashStretch,
                         ::testing::Values(StretchCase{"XAxis", {1, 0, 0}, 1.f},
                                           StretchCase{"MinusX", {-3, 0, 0}, 1.f},
                                           StretchCase{"ZAxis", {0, 0, 1}, 2.5f},
                                           StretchCase{"FortyFiveDegrees", {1, 0, -1}, 1.09375f}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MarkerTest, ADashAlongZGoesTwoAndAHalfTimesItsDistanceUnderItsMarker) {
    // On the floor: the dash runs along it.
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    Creature("Hero", {0, 0, 10}, "TagFriend");
    SkillInfo* info = nullptr;
    SkillDash* dash = Dash(caster, 1.f, 0.4f, &info);
    info->BeginSkill();
    ASSERT_TRUE(dash->skillRange);
    EXPECT_NEAR(dash->skillRange->m_Data.length, 2.5f, 1e-4f);
    EXPECT_NEAR(dash->skillRange->m_Data.width, 1.f, 1e-4f);  // the box's width across the dash
    ASSERT_GT(RunUntil([&] { return dash->beginDash; }, 10), 0);
    ASSERT_GT(RunUntil([&] { return !dash->beginDash; }, 40), 0);
    EXPECT_NEAR(caster->transform()->position().z, 2.5f, 1e-3f);
    EXPECT_FALSE(dash->skillRange);
}

TEST_F(MarkerTest, AWallStopsTheDashAtOnce) {
    NoFloor();
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    Creature("Hero", {20, 0, 0}, "TagFriend");
    auto* wall = engine::GameObject::Create("Wall");
    wall->transform()->SetPosition({3, 1, 0});
    wall->AddComponent<engine::BoxCollider>()->size = {1, 4, 10};
    SkillInfo* info = nullptr;
    SkillDash* dash = Dash(caster, 8.f, 0.5f, &info);
    info->BeginSkill();
    ASSERT_GT(RunUntil([&] { return dash->beginDash; }, 10), 0);
    ASSERT_GT(RunUntil([&] { return !dash->beginDash; }, 40), 0);
    const float stoppedAt = caster->transform()->position().x;
    EXPECT_LT(stoppedAt, 3.f);
    EXPECT_FALSE(dash->skillRange);
    Frames(30);  // the move's end never comes afterwards
    EXPECT_NEAR(caster->transform()->position().x, stoppedAt, 0.3f);
    EXPECT_LT(caster->transform()->position().x, 3.f);
}

}  // namespace
}  // namespace hero_test
