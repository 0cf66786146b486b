#pragma once
// Internal to engine/physics: whether two collision objects touch, without working out how deep.

#include <btBulletCollisionCommon.h>

#include <functional>

namespace engine::physics_detail {

// Calls touching(partOfA, partOfB) for every pair of convex parts of a and b that touch, giving the
// verdicts of Bullet's own contact test (sphere pairs by their exact figures, other pairs within `slop`)
// without the penetration solve, which trigger volumes never use.
void ForEachTouchingPart(const btCollisionObject& a, const btCollisionObject& b, float slop,
                         const std::function<void(int, int)>& touching);

}  // namespace engine::physics_detail
