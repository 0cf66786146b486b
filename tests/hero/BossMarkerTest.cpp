// The boss marker components: markers hung under the skill's hit boxes at the begin, one per box for
// boss 10, and only the held one removed when their life runs out.
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/SkillRange.h"
#include "hero/SkillRangeCtr.h"
#include "tests/hero/HeroFixture.h"

namespace hero_test {
namespace {

using framework::AvatarBase;
using framework::SkillInfo;
using Tamble::SkillRange;

// Builds a boss and trigger boxes to stand in for a skill's hit boxes. The tests start the skill
// through SkillInfo and look for markers among the children of those boxes.
class BossMarkers : public HeroFixture {
protected:
    AvatarBase* Boss() {
        auto* go = engine::GameObject::Create("Boss");
        go->tag = "TagEnemy";
        auto* a = go->AddComponent<AvatarBase>();
        a->rig()->useGravity = false;
        go->AddComponent<framework::PlayerStateManager>();
        return a;
    }
    static engine::BoxCollider* Box(engine::GameObject* parent, const std::string& name, glm::vec3 at,
                                    glm::vec3 size) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        go->transform()->SetLocalPosition(at);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->size = size;
        box->SetIsTrigger(true);
        return box;
    }
};

TEST_F(BossMarkers, Boss10MarksEveryBoxAtOnceAndItsLifeRemovesOnlyTheLast) {
    AvatarBase* boss = Boss();
    auto* skill = engine::GameObject::Create("S02");
    skill->transform()->SetParent(boss->transform(), false);
    std::vector<engine::BoxCollider*> boxes;
    for (int i = 0; i < 3; ++i)
        boxes.push_back(
            Box(skill, "Box" + std::to_string(i), {static_cast<float>(i) * 3.f, 1.f, 0.f}, {2, 1, 4}));
    auto* info = skill->AddComponent<SkillInfo>();
    auto* ctr = skill->AddComponent<Tamble::SkillRangeCtr_boss10_S01>();
    ctr->delay = 0.f;
    ctr->life = 1.f;
    info->BeginSkill();
    // References instead of plain pointers, because they turn false once their object is
    // destroyed; the checks after the life has run out depend on that.
    std::vector<engine::Ref<SkillRange>> made;
    for (auto* b : boxes) {
        // No frame has run yet: with a delay of 0 the markers are made inside BeginSkill.
        ASSERT_EQ(b->transform()->childCount(), 1);
        auto* r = b->transform()->GetChild(0)->gameObject()->GetComponent<SkillRange>();
        ASSERT_TRUE(r);
        EXPECT_FLOAT_EQ(r->m_Data.width, 2.f);
        EXPECT_FLOAT_EQ(r->m_Data.length, 4.f);
        // The box hangs at height 1, so -1 puts the marker at the height of the skill object. The
        // -2 in z is half the box length of 4 and places the marker at the box's near edge.
        EXPECT_NEAR(r->transform()->localPosition().y, -1.f, 1e-5f);
        EXPECT_NEAR(r->transform()->localPosition().z, -2.f, 1e-5f);
        made.emplace_back(r);
    }
    EXPECT_EQ(ctr->skillRange.get(), made.back().get());
    // 44 frames are 1.1 s, past the life of 1 s. The component holds just the marker made last, so
    // the first two outlive it.
    Frames(44);
    EXPECT_TRUE(made[0] && made[1]);
    EXPECT_FALSE(made[2]);
    EXPECT_FALSE(ctr->skillRange);
}

TEST_F(BossMarkers, Boss08WaitsItsDelayAndNeedsItsHitBoxChild) {
    AvatarBase* boss = Boss();
    auto* skill = engine::GameObject::Create("S01");
    skill->transform()->SetParent(boss->transform(), false);
    auto* info = skill->AddComponent<SkillInfo>();
    auto* ctr = skill->AddComponent<Tamble::SkillRangeCtr_boss08_S02>();
    info->BeginSkill();
    // 0.15 s, longer than the 0.1 s delay, so the missing marker is not merely late.
    Frames(6);
    EXPECT_FALSE(ctr->skillRange);  // no "HitBox" child: nothing, without a message
    engine::BoxCollider* box = Box(skill, "HitBox", {0, 0.5f, 1}, {1, 1, 3});
    // A second begin starts the delay over and finds the box added since the first one.
    info->BeginSkill();
    Frames(3);  // 0.075 s of the 0.1 s delay
    EXPECT_FALSE(ctr->skillRange);
    // Five frames in all make 0.125 s, just past the delay.
    Frames(2);
    ASSERT_TRUE(ctr->skillRange);
    EXPECT_EQ(ctr->skillRange->transform()->parent(), box->transform());
    EXPECT_NEAR(ctr->skillRange->transform()->localPosition().y, -0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(ctr->skillRange->m_Data.length, 3.f);
}

}  // namespace
}  // namespace hero_test
