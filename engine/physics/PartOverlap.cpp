#include "engine/physics/PartOverlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <cmath>

namespace engine::physics_detail {
namespace {

struct Part {
    const btCollisionShape* shape;
    btTransform pose;
    int index;
};

template <class F>
void ForEachPart(const btCollisionObject& o, F&& f) {
    const btCollisionShape* s = o.getCollisionShape();
    const btTransform& t = o.getWorldTransform();
    if (!s->isCompound()) {
        f(Part{s, t, 0});
        return;
    }
    const auto* c = static_cast<const btCompoundShape*>(s);
    for (int i = 0; i < c->getNumChildShapes(); ++i)
        f(Part{c->getChildShape(i), t * c->getChildTransform(i), i});
}

// Separating axes of two boxes: their 3 + 3 face normals and the 9 cross products of their edges. Edge
// axes get the same small allowance as Bullet's box-box test, which keeps near-parallel edges stable.
bool BoxesOverlap(const btVector3& ha, const btTransform& ta, const btVector3& hb, const btTransform& tb) {
    const btMatrix3x3& A = ta.getBasis();
    const btMatrix3x3& B = tb.getBasis();
    const btVector3 d = tb.getOrigin() - ta.getOrigin();
    btScalar R[3][3], Q[3][3], pa[3];
    for (int i = 0; i < 3; ++i) {
        pa[i] = A.getColumn(i).dot(d);
        for (int j = 0; j < 3; ++j) {
            R[i][j] = A.getColumn(i).dot(B.getColumn(j));
            Q[i][j] = std::fabs(R[i][j]);
        }
    }
    for (int i = 0; i < 3; ++i)
        if (std::fabs(pa[i]) - (ha[i] + hb[0] * Q[i][0] + hb[1] * Q[i][1] + hb[2] * Q[i][2]) > 0)
            return false;
    for (int j = 0; j < 3; ++j) {
        const btScalar pb = B.getColumn(j).dot(d);
        if (std::fabs(pb) - (hb[j] + ha[0] * Q[0][j] + ha[1] * Q[1][j] + ha[2] * Q[2][j]) > 0) return false;
    }
    constexpr btScalar kFudge = 1e-5f;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar ra = ha[i1] * (Q[i2][j] + kFudge) + ha[i2] * (Q[i1][j] + kFudge);
            const btScalar rb = hb[j1] * (Q[i][j2] + kFudge) + hb[j2] * (Q[i][j1] + kFudge);
            const btScalar t = std::fabs(pa[i2] * R[i1][j] - pa[i1] * R[i2][j]);
            if (t - (ra + rb) > SIMD_EPSILON) return false;
        }
    }
    return true;
}

// The solid the distance solve works on before the margin rounds it out, as half extents of a box in
// the part's frame: a box's inner box, a capsule's segment along its axis, a sphere's centre.
bool CoreBox(const btCollisionShape* s, btVector3& half) {
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            half = static_cast<const btBoxShape*>(s)->getHalfExtentsWithoutMargin();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(s);
            half.setZero();
            half[c->getUpAxis()] = c->getHalfHeight();
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            half.setZero();
            return true;
        default:
            return false;
    }
}

// The box test allows near-parallel edges a sliver (kFudge above); overlapping cores count as touching
// only when the margins and the slop are far wider than that sliver.
constexpr btScalar kSureReach = 1e-3f;

// Lone shapes meet as Bullet's closest-point test has them (boxes rounded by their margins, like any
// convex pair); the parts of a compound as its contact test has them (boxes with sharp corners).
bool Touch(const Part& a, const Part& b, bool compound, float slop) {
    const int ta = a.shape->getShapeType(), tb = b.shape->getShapeType();
    if (ta == SPHERE_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape*>(a.shape)->getRadius() +
                           static_cast<const btSphereShape*>(b.shape)->getRadius();
        return (b.pose.getOrigin() - a.pose.getOrigin()).length() <= r;
    }
    if (compound && ta == BOX_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)
        return BoxesOverlap(static_cast<const btBoxShape*>(a.shape)->getHalfExtentsWithMargin(), a.pose,
                            static_cast<const btBoxShape*>(b.shape)->getHalfExtentsWithMargin(), b.pose);
    if (!a.shape->isConvex() || !b.shape->isConvex()) return false;
    const auto* ca = static_cast<const btConvexShape*>(a.shape);
    const auto* cb = static_cast<const btConvexShape*>(b.shape);
    // Most pairs of a crowded room are settled by two box tests on the shapes' cores before the
    // distance solve: cores that overlap touch; a core that misses the other's core grown by both
    // margins and the slop is apart. Only the band between the two needs the distance.
    btVector3 coreA, coreB;
    if (CoreBox(a.shape, coreA) && CoreBox(b.shape, coreB)) {
        const btScalar reach = ca->getMargin() + cb->getMargin() + slop;
        if (!BoxesOverlap(coreA + btVector3(reach, reach, reach), a.pose, coreB, b.pose)) return false;
        if (reach > kSureReach && BoxesOverlap(coreA, a.pose, coreB, b.pose)) return true;
    }
    btVector3 guess = b.pose.getOrigin() - a.pose.getOrigin();
    if (guess.fuzzyZero()) guess = btVector3(1, 0, 0);
    btGjkEpaSolver2::sResults r;
    // The distance of the shapes' cores; their margins round them out to their full size.
    if (btGjkEpaSolver2::Distance(ca, a.pose, cb, b.pose, guess, r))
        return r.distance - ca->getMargin() - cb->getMargin() <= slop;
    return r.status == btGjkEpaSolver2::sResults::Penetrating;
}

bool AabbsOverlap(const Part& a, const Part& b) {
    btVector3 mina, maxa, minb, maxb;
    a.shape->getAabb(a.pose, mina, maxa);
    b.shape->getAabb(b.pose, minb, maxb);
    return TestAabbAgainstAabb2(mina, maxa, minb, maxb);
}

}  // namespace

void ForEachTouchingPart(const btCollisionObject& a, const btCollisionObject& b, float slop,
                         const std::function<void(int, int)>& touching) {
    // A compound's parts are first tested by their boxes, as Bullet does before any part's contact test.
    const bool compound = a.getCollisionShape()->isCompound() || b.getCollisionShape()->isCompound();
    ForEachPart(a, [&](const Part& pa) {
        ForEachPart(b, [&](const Part& pb) {
            if (compound && !AabbsOverlap(pa, pb)) return;
            if (Touch(pa, pb, compound, slop)) touching(pa.index, pb.index);
        });
    });
}

}  // namespace engine::physics_detail
