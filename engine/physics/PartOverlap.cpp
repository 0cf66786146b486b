#include "engine/physics/PartOverlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <optional>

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

// The distance solve stops within 1e-4 of the distance; a pair whose worked-out distance is this close to
// the reach keeps the solve's own verdict, so that a grazing pair comes out as it always has.
constexpr btScalar kGrazeBand = 1e-3f;

// Distance from the segment p + t d (t in [0, 1]; a point when d is zero) to the box of half extents h
// about the origin. The squared distance is a convex sum of one quadratic per axis between the points
// where the segment crosses the box's faces: the least of each piece's minimum is the distance.
btScalar SegmentBoxDistance(const btVector3& p, const btVector3& d, const btVector3& h) {
    auto squared = [&](btScalar t) {
        btScalar sum = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar out = std::max(std::fabs(p[i] + t * d[i]) - h[i], btScalar(0));
            sum += out * out;
        }
        return sum;
    };
    btScalar ts[8] = {0, 1};
    int n = 2;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) continue;
        for (const btScalar face : {-h[i], h[i]}) {
            const btScalar t = (face - p[i]) / d[i];
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    for (int k = 1; k < n; ++k)  // at most eight: in place
        for (int m = k; m > 0 && ts[m] < ts[m - 1]; --m) std::swap(ts[m], ts[m - 1]);
    btScalar best = std::min(squared(0), squared(1));
    for (int k = 0; k + 1 < n; ++k) {
        const btScalar lo = ts[k], hi = ts[k + 1];
        if (!(hi > lo)) continue;
        const btScalar mid = (lo + hi) / 2;
        btScalar a = 0, b = 0;  // the piece is sum (e + t d)^2: least at t = -sum(e d) / sum(d d)
        for (int i = 0; i < 3; ++i) {
            const btScalar x = p[i] + mid * d[i];
            if (x > h[i])
                b += (p[i] - h[i]) * d[i];
            else if (x < -h[i])
                b += (p[i] + h[i]) * d[i];
            else
                continue;
            a += d[i] * d[i];
        }
        if (a > 0) best = std::min(best, squared(std::clamp(-b / a, lo, hi)));
    }
    return std::sqrt(best);
}

// A box against a capsule or a sphere, whose core is a segment or a point: the distance of the cores
// has a closed form, which settles the pair without the distance solve unless it grazes.
std::optional<bool> BoxSegmentVerdict(const Part& a, const Part& b, btScalar reach) {
    const bool boxFirst = a.shape->getShapeType() == BOX_SHAPE_PROXYTYPE;
    const Part& box = boxFirst ? a : b;
    const Part& round = boxFirst ? b : a;
    const int rt = round.shape->getShapeType();
    if (box.shape->getShapeType() != BOX_SHAPE_PROXYTYPE ||
        (rt != CAPSULE_SHAPE_PROXYTYPE && rt != SPHERE_SHAPE_PROXYTYPE))
        return std::nullopt;
    btVector3 half(0, 0, 0);
    if (rt == CAPSULE_SHAPE_PROXYTYPE) {
        const auto* c = static_cast<const btCapsuleShape*>(round.shape);
        half[c->getUpAxis()] = c->getHalfHeight();
    }
    const btTransform rel = box.pose.inverseTimes(round.pose);
    const btVector3 from = rel(-half), to = rel(half);
    const btScalar dist =
        SegmentBoxDistance(from, to - from, static_cast<const btBoxShape*>(box.shape)->getHalfExtentsWithoutMargin());
    if (std::fabs(dist - reach) <= kGrazeBand) return std::nullopt;
    return dist < reach;
}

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
    // Most pairs of a crowded room are settled before the distance solve. A box and a round shape by
    // their cores' distance; others by two box tests on the cores: cores that overlap touch (most pairs
    // of a crowd, so tested first); a core that misses the other's core grown by both margins and the
    // slop is apart. Only the band between the two needs the distance.
    btVector3 coreA, coreB;
    if (CoreBox(a.shape, coreA) && CoreBox(b.shape, coreB)) {
        const btScalar reach = ca->getMargin() + cb->getMargin() + slop;
        if (const std::optional<bool> v = BoxSegmentVerdict(a, b, reach)) return *v;
        if (reach > kSureReach && BoxesOverlap(coreA, a.pose, coreB, b.pose)) return true;
        if (!BoxesOverlap(coreA + btVector3(reach, reach, reach), a.pose, coreB, b.pose)) return false;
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
