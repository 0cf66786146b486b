// The trigger overlap test settles most pairs by box tests on the shapes' cores before any distance
// solve. Its verdict must be the distance solve's own: checked here against Bullet's GJK distance on
// poses spread across the band where shapes go from overlapping to apart.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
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

// A box against a capsule or a sphere is settled by the distance of their cores (a box and a segment
// or a point) unless that lies within a millimetre of the reach, where the distance solve decides. The
// reference here is plain: the segment sampled finely and refined by ternary search (the distance of a
// point to a box is exact, and convex along the segment).
float SegmentToBox(const btVector3& half, const btVector3& p, const btVector3& q, btVector3& onSegment) {
    auto at = [&](float t) {
        const btVector3 x = p + (q - p) * t;
        btVector3 out;
        for (int i = 0; i < 3; ++i) out[i] = std::max(std::fabs(x[i]) - half[i], 0.0f);
        return out.length();
    };
    float best = 0.0f;
    for (int i = 1; i <= 64; ++i)
        if (at(i / 64.0f) < at(best)) best = i / 64.0f;
    float lo = std::max(best - 1 / 64.0f, 0.0f), hi = std::min(best + 1 / 64.0f, 1.0f);
    for (int i = 0; i < 60; ++i) {
        const float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (at(m1) < at(m2) ? hi : lo) = at(m1) < at(m2) ? m2 : m1;
    }
    onSegment = p + (q - p) * ((lo + hi) / 2);
    return at((lo + hi) / 2);
}

struct GrazeCase {
    const char* name;
    int box, round;  // a box shape and a capsule or sphere
};

class PartOverlapGraze : public ::testing::TestWithParam<GrazeCase> {};

TEST_P(PartOverlapGraze, BoxAgainstARoundShapeIsSettledByTheCoresDistanceJustInsideAndJustOutside) {
    const GrazeCase& c = GetParam();
    std::unique_ptr<btConvexShape> box = MakeShape(c.box), round = MakeShape(c.round);
    const btVector3 half = static_cast<btBoxShape*>(box.get())->getHalfExtentsWithoutMargin();
    btVector3 axis(0, 0, 0);
    if (auto* cap = dynamic_cast<btCapsuleShape*>(round.get())) axis[cap->getUpAxis()] = cap->getHalfHeight();
    const float reach = box->getMargin() + round->getMargin() + kSlop;
    btCollisionObject ob, orr;
    ob.setCollisionShape(box.get());
    orr.setCollisionShape(round.get());
    std::mt19937 rng(5);
    for (int i = 0; i < 500; ++i) {
        const btTransform tb = RandomPose(rng, 0.2f);
        const btTransform tr = RandomPose(rng, 1.6f);
        // In the box's frame: the round shape's core and its nearest point to the box.
        const btTransform rel = tb.inverseTimes(tr);
        btVector3 near;
        const float gap0 = SegmentToBox(half, rel(-axis), rel(axis), near);
        if (gap0 < 1e-2f) continue;  // cores inside each other have no direction to move along
        btVector3 onBox;
        for (int k = 0; k < 3; ++k) onBox[k] = std::clamp(near[k], -half[k], half[k]);
        const btVector3 away = tb.getBasis() * ((near - onBox) / gap0);
        for (const float gap : {-0.05f, -0.004f, -0.0015f, -0.0004f, 0.0004f, 0.0015f, 0.004f, 0.05f}) {
            // Moved along the line of the nearest points, the cores are as far apart as wanted.
            btTransform moved = tr;
            moved.setOrigin(tr.getOrigin() + away * (reach + gap - gap0));
            ob.setWorldTransform(tb);
            orr.setWorldTransform(moved);
            for (const bool boxFirst : {true, false}) {
                bool found = false;
                engine::physics_detail::ForEachTouchingPart(boxFirst ? ob : orr, boxFirst ? orr : ob, kSlop,
                                                            [&](int, int) { found = true; });
                // Within the millimetre the solve's answer stands, which depends on the order it is asked in.
                const bool solve = boxFirst ? ByDistance(*box, tb, *round, moved) : ByDistance(*round, moved, *box, tb);
                const bool want = std::fabs(gap) > 1e-3f ? gap < 0 : solve;
                ASSERT_EQ(found, want) << c.name << " pose " << i << " gap " << gap << " box first " << boxFirst;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PartOverlapGraze,
                         ::testing::Values(GrazeCase{"box_capsule", 0, 1}, GrazeCase{"box_capsule_x", 0, 2},
                                           GrazeCase{"box_sphere", 0, 3}, GrazeCase{"pole_capsule", 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Shapes, PartOverlap,
                         ::testing::Values(PairCase{"box_box", 0, 0, 1.6f}, PairCase{"box_capsule", 0, 1, 1.6f},
                                           PairCase{"capsule_box", 1, 0, 1.6f},
                                           PairCase{"capsule_capsule", 1, 2, 1.1f},
                                           PairCase{"box_sphere", 0, 3, 1.3f},
                                           PairCase{"capsule_sphere", 2, 3, 0.8f},
                                           PairCase{"pole_box", 4, 0, 1.3f}, PairCase{"pole_capsule", 4, 2, 0.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
