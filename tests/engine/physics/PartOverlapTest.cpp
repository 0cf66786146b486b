// The trigger overlap test settles most pairs by box tests on the shapes' cores before any distance
// solve. Its verdict must be the distance solve's own: checked here against Bullet's GJK distance on
// poses spread across the band where shapes go from overlapping to apart.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <string>

#include "engine/physics/PartOverlap.h"

namespace {

constexpr float kSlop = 0.01f;

std::unique_ptr<btConvexShape> MakeShape(int kind) {
    switch (kind) {
        case 0:
            return std::make_unique<btBoxShape>(btVector3(0.5f, 0.25f, 0.75f));
        case 1:
            return std::make_unique<btCapsuleShape>(0.3f, 1.0f);
        case 2:
            return std::make_unique<btCapsuleShapeX>(0.2f, 0.6f);
        case 3:
            return std::make_unique<btSphereShape>(0.4f);
        default:
            return std::make_unique<btBoxShape>(btVector3(0.05f, 0.9f, 0.05f));  // a thin pole
    }
}

// Bullet's closest-point verdict: the cores' distance less both margins within the slop, or the cores
// inside each other.
bool ByDistance(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
    btVector3 guess = tb.getOrigin() - ta.getOrigin();
    if (guess.fuzzyZero()) guess = btVector3(1, 0, 0);
    btGjkEpaSolver2::sResults r;
    if (btGjkEpaSolver2::Distance(&a, ta, &b, tb, guess, r))
        return r.distance - a.getMargin() - b.getMargin() <= kSlop;
    return r.status == btGjkEpaSolver2::sResults::Penetrating;
}

btTransform RandomPose(std::mt19937& rng, float spread) {
    std::uniform_real_distribution<float> pos(-spread, spread), angle(-3.14159f, 3.14159f);
    btQuaternion q;
    q.setEulerZYX(angle(rng), angle(rng), angle(rng));
    return btTransform(q, btVector3(pos(rng), pos(rng), pos(rng)));
}

struct PairCase {
    const char* name;
    int a, b;
    float spread;  // how far apart the second shape may be placed on each axis
};

class PartOverlap : public ::testing::TestWithParam<PairCase> {};

TEST_P(PartOverlap, AgreesWithTheDistanceSolveAcrossTheBand) {
    const PairCase& c = GetParam();
    std::unique_ptr<btConvexShape> sa = MakeShape(c.a), sb = MakeShape(c.b);
    btCollisionObject oa, ob;
    oa.setCollisionShape(sa.get());
    ob.setCollisionShape(sb.get());
    std::mt19937 rng(7);
    int touching = 0, apart = 0;
    for (int i = 0; i < 4000; ++i) {
        // Deep, grazing and clear of each other all come up.
        oa.setWorldTransform(RandomPose(rng, 0.2f));
        ob.setWorldTransform(RandomPose(rng, c.spread));
        bool found = false;
        engine::physics_detail::ForEachTouchingPart(oa, ob, kSlop, [&](int, int) { found = true; });
        const bool want = ByDistance(*sa, oa.getWorldTransform(), *sb, ob.getWorldTransform());
        ASSERT_EQ(found, want) << c.name << " pose " << i;
        (want ? touching : apart)++;
    }
    // Both verdicts come up often enough for the sweep to mean something.
    EXPECT_GT(touching, 400) << c.name;
    EXPECT_GT(apart, 400) << c.name;
}

// A compound's parts meet a lone shape by the same solve (boxes against boxes aside, which keep their
// sharp corners): a capsule part against a box.
TEST(PartOverlapCompound, CapsulePartOfACompoundAgreesWithTheDistanceSolve) {
    auto box = MakeShape(0);
    auto capsule = MakeShape(1);
    btCompoundShape compound(false, 1);
    btTransform offset(btQuaternion::getIdentity(), btVector3(0.0f, 0.8f, 0.0f));
    compound.addChildShape(offset, capsule.get());
    btCollisionObject ob, oc;
    ob.setCollisionShape(box.get());
    oc.setCollisionShape(&compound);
    std::mt19937 rng(11);
    int touching = 0, apart = 0;
    for (int i = 0; i < 3000; ++i) {
        ob.setWorldTransform(RandomPose(rng, 0.2f));
        oc.setWorldTransform(RandomPose(rng, 1.8f));
        bool found = false;
        engine::physics_detail::ForEachTouchingPart(ob, oc, kSlop, [&](int mine, int theirs) {
            EXPECT_EQ(mine, 0);
            EXPECT_EQ(theirs, 0);
            found = true;
        });
        // The compound's parts are first tested by their boxes, as Bullet does.
        btVector3 mn1, mx1, mn2, mx2;
        const btTransform part = oc.getWorldTransform() * offset;
        box->getAabb(ob.getWorldTransform(), mn1, mx1);
        capsule->getAabb(part, mn2, mx2);
        const bool want = TestAabbAgainstAabb2(mn1, mx1, mn2, mx2) &&
                          ByDistance(*box, ob.getWorldTransform(), *capsule, part);
        ASSERT_EQ(found, want) << "pose " << i;
        (want ? touching : apart)++;
    }
    EXPECT_GT(touching, 300);
    EXPECT_GT(apart, 300);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PartOverlap,
                         ::testing::Values(PairCase{"box_box", 0, 0, 1.6f}, PairCase{"box_capsule", 0, 1, 1.6f},
                                           PairCase{"capsule_box", 1, 0, 1.6f},
                                           PairCase{"capsule_capsule", 1, 2, 1.1f},
                                           PairCase{"box_sphere", 0, 3, 1.3f},
                                           PairCase{"capsule_sphere", 2, 3, 0.8f},
                                           PairCase{"pole_box", 4, 0, 1.3f}, PairCase{"pole_capsule", 4, 2, 0.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
