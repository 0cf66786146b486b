/*
 * Pins down with tables of cases what the physics queries return: rays, sphere and capsule casts,
 * overlap volumes, collider bounds, nearest points and layer masks. RayScene lays a row of
 * colliders along x, whose near faces fix the expected distances, while the overlap and bounds
 * tests build scenes of their own. The table loops compare each row with its expected values and
 * print the row's text on failure. No simulation step is run in these tests, so the queries have
 * to work from the objects as they currently stand.
 */
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

// Three unit boxes along +x at x = 2 (Wall), 4 (Item), 6 (Wall), and a trigger at x = 1 (Item).
class RayScene : public PhysicsTest {
protected:
    // The base SetUp resets the engine and names the layers, so it has to run before any object is
    // made. Beyond the boxes, a ball at x = 8 and an upright capsule at x = 10 end the row, both
    // on the Item layer.
    void SetUp() override {
        PhysicsTest::SetUp();
        Box("wall2", {2, 0, 0}, {1, 1, 1}, 9);
        Box("item4", {4, 0, 0}, {1, 1, 1}, 10);
        Box("wall6", {6, 0, 0}, {1, 1, 1}, 9);
        // Half a unit wide, so its near face is at 1 - 0.25 = 0.75, ahead of wall2's at 1.5. A
        // query that sees triggers therefore meets the zone first.
        Box("zone1", {1, 0, 0}, {0.5f, 1, 1}, 10)->SetIsTrigger(true);
        Make("ball8", {8, 0, 0}, 10)->AddComponent<SphereCollider>()->radius = 0.5f;
        // Keeps the component's default shape. The distances expected below fit a radius of 0.5
        // and a total height of 2 along y.
        Make("cap10", {10, 0, 0}, 10)->AddComponent<CapsuleCollider>();
    }
};

TEST_F(RayScene, RayHitsTheNearestColliderOfTheMask) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* why;
        glm::vec3 origin, dir;
        float maxDistance;
        std::uint32_t mask;
        QueryTriggerInteraction triggers;
        const char* expected;  // null: no hit
        float distance;
    };
    const std::uint32_t wall = LayerMask::GetMask({"Wall"}), item = LayerMask::GetMask({"Item"});
    // Distances run from the origin to the near face: wall2 starts at 2 - 0.5 = 1.5, and from x =
    // 3 the face of wall6 at 5.5 is 2.5 away. They are in world units whatever the length of the
    // direction, so {5, 0, 0} still gives 1.5. The UseGlobal row relies on the global setting
    // letting queries hit triggers.
    const Case cases[] = {
        {"everything, triggers ignored",
         {0, 0, 0},
         {1, 0, 0},
         inf,
         Physics::AllLayers,
         QueryTriggerInteraction::Ignore,
         "wall2",
         1.5f},
        {"triggers seen by default",
         {0, 0, 0},
         {1, 0, 0},
         inf,
         Physics::AllLayers,
         QueryTriggerInteraction::UseGlobal,
         "zone1",
         0.75f},
        {"item layer skips the walls and the trigger",
         {0, 0, 0},
         {1, 0, 0},
         inf,
         item,
         QueryTriggerInteraction::Ignore,
         "item4",
         3.5f},
        {"wall layer from behind the first wall",
         {3, 0, 0},
         {1, 0, 0},
         inf,
         wall,
         QueryTriggerInteraction::Ignore,
         "wall6",
         2.5f},
        {"direction need not be unit length",
         {0, 0, 0},
         {5, 0, 0},
         inf,
         wall,
         QueryTriggerInteraction::Ignore,
         "wall2",
         1.5f},
        {"too short", {0, 0, 0}, {1, 0, 0}, 1.4f, wall, QueryTriggerInteraction::Ignore, nullptr, 0},
        {"empty mask", {0, 0, 0}, {1, 0, 0}, inf, 0u, QueryTriggerInteraction::Collide, nullptr, 0},
        {"pointing away",
         {0, 0, 0},
         {-1, 0, 0},
         inf,
         Physics::AllLayers,
         QueryTriggerInteraction::Collide,
         nullptr,
         0},
        {"zero direction",
         {0, 0, 0},
         {0, 0, 0},
         inf,
         Physics::AllLayers,
         QueryTriggerInteraction::Collide,
         nullptr,
         0},
        {"passes above",
         {0, 1.5f, 0},
         {1, 0, 0},
         inf,
         Physics::AllLayers,
         QueryTriggerInteraction::Collide,
         nullptr,
         0},
        {"starting inside a box skips it",
         {4, 0, 0},
         {1, 0, 0},
         inf,
         Physics::AllLayers,
         QueryTriggerInteraction::Ignore,
         "wall6",
         1.5f},
    };
    for (const Case& c : cases) {
        // Declared afresh for each row, so a collider left by an earlier hit cannot show up in the
        // check after a miss.
        RaycastHit hit;
        const bool got = Physics::Raycast(c.origin, c.dir, hit, c.maxDistance, c.mask, c.triggers);
        // Stops the test on a mismatch, since the lines below would otherwise compare a name with
        // a null expected string.
        ASSERT_EQ(got, c.expected != nullptr) << c.why;
        // The overload without a hit result must agree with the one that fills it in.
        EXPECT_EQ(Physics::Raycast(c.origin, c.dir, c.maxDistance, c.mask, c.triggers), got) << c.why;
        if (!got) {
            EXPECT_EQ(hit.collider, nullptr) << c.why;
            continue;
        }
        EXPECT_EQ(hit.collider->gameObject()->name, c.expected) << c.why;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.why;
        // Holds because the rows that hit all point along +x; the surface they meet faces back,
        // hence the normal of -1.
        EXPECT_NEAR(hit.point.x, c.origin.x + c.distance, 1e-3f) << c.why;
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f) << c.why;
        EXPECT_EQ(hit.transform(), hit.collider->transform()) << c.why;
    }
}

TEST_F(RayScene, RaycastAllReportsEveryColliderOnTheWayNearestFirst) {
    struct Case {
        const char* why;
        glm::vec3 origin;
        float maxDistance;
        std::uint32_t mask;
        QueryTriggerInteraction triggers;
        std::vector<std::string> names;
        std::vector<float> distances;
    };
    const std::uint32_t wall = LayerMask::GetMask({"Wall"});
    // The ranges cut the row at known places. From x = 2 with a range of 4 the ray ends at x = 6:
    // item4's face at 3.5 is 1.5 away and wall6's at 5.5 is 3.5 away, while ball8 begins at 7.5,
    // beyond the end.
    const Case cases[] = {
        {"all of them",
         {0, 0, 0},
         100,
         Physics::AllLayers,
         QueryTriggerInteraction::Collide,
         {"zone1", "wall2", "item4", "wall6", "ball8", "cap10"},
         {0.75f, 1.5f, 3.5f, 5.5f, 7.5f, 9.5f}},
        {"walls within 6",
         {0, 0, 0},
         6,
         wall,
         QueryTriggerInteraction::Ignore,
         {"wall2", "wall6"},
         {1.5f, 5.5f}},
        {"starting inside a wall skips it",
         {2, 0, 0},
         4,
         Physics::AllLayers,
         QueryTriggerInteraction::Ignore,
         {"item4", "wall6"},
         {1.5f, 3.5f}},
        {"nothing there", {0, 3, 0}, 100, Physics::AllLayers, QueryTriggerInteraction::Collide, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<RaycastHit> hits =
            Physics::RaycastAll(c.origin, {1, 0, 0}, c.maxDistance, c.mask, c.triggers);
        std::vector<std::string> names;
        for (const auto& h : hits) names.push_back(h.collider->gameObject()->name);
        // Equal name lists also mean equal lengths, so the index into distances below stays in
        // range as long as a row gives one distance for each name.
        ASSERT_EQ(names, c.names) << c.why;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_NEAR(hits[i].distance, c.distances[i], 1e-3f) << c.why << " " << names[i];
            EXPECT_NEAR(hits[i].point.x, c.origin.x + c.distances[i], 1e-3f) << c.why << " " << names[i];
            EXPECT_NEAR(hits[i].normal.x, -1.0f, 1e-3f) << c.why << " " << names[i];
        }
    }
    // A zero direction yields an empty list, just as the single ray reports no hit for it.
    EXPECT_TRUE(Physics::RaycastAll({0, 0, 0}, {0, 0, 0}).empty());
}

TEST_F(RayScene, SphereAndCapsuleCastsFindWhatTheShapeWouldTouch) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* why;
        glm::vec3 p1, p2;  // equal: a sphere
        float radius, maxDistance;
        std::uint32_t mask;
        QueryTriggerInteraction triggers;
        const char* expected;  // null: no hit
        float distance, contactX, tolerance;
    };
    const std::uint32_t item = LayerMask::GetMask({"Item"});
    const auto ignore = QueryTriggerInteraction::Ignore;
    // The distance is how far the shape travels, not how far away the contact is: a sphere of
    // radius 0.5 moves 1.5 - 0.5 = 1.0 to touch wall2 at x = 1.5. For cap10 the lying capsule's
    // axis is 0.5 above the centre of the rounded top and the radii add up to 0.75, so they meet
    // sqrt(0.75² - 0.5²) = 0.559 before x = 10, at 9.441. The contact lies two thirds of the way
    // back from that centre, at 10 - 0.373 = 9.627.
    const Case cases[] = {
        {"sphere onto the first wall",
         {0, 0, 0},
         {0, 0, 0},
         0.5f,
         inf,
         Physics::AllLayers,
         ignore,
         "wall2",
         1.0f,
         1.5f,
         1e-3f},
        {"sphere reaches the trigger",
         {0, 0, 0},
         {0, 0, 0},
         0.5f,
         inf,
         Physics::AllLayers,
         QueryTriggerInteraction::Collide,
         "zone1",
         0.25f,
         0.75f,
         1e-3f},
        // A ray at this height passes above; the sphere grazes the wall's top edge (rounded a little).
        {"sphere grazes an edge",
         {0, 0.8f, 0},
         {0, 0.8f, 0},
         0.5f,
         inf,
         Physics::AllLayers,
         ignore,
         "wall2",
         1.07f,
         1.5f,
         0.08f},
        {"sphere starting inside a wall skips it",
         {2, 0, 0},
         {2, 0, 0},
         0.5f,
         inf,
         Physics::AllLayers,
         ignore,
         "item4",
         1.0f,
         3.5f,
         1e-3f},
        {"sphere, items only", {0, 0, 0}, {0, 0, 0}, 0.5f, inf, item, ignore, "item4", 3.0f, 3.5f, 1e-3f},
        {"sphere too short", {0, 0, 0}, {0, 0, 0}, 0.5f, 0.9f, Physics::AllLayers, ignore, nullptr, 0, 0, 0},
        {"standing capsule",
         {0, -0.5f, 0},
         {0, 0.5f, 0},
         0.25f,
         inf,
         Physics::AllLayers,
         ignore,
         "wall2",
         1.25f,
         1.5f,
         1e-3f},
        // Passes over the boxes and the ball to the tall capsule's rounded top.
        {"lying capsule above the boxes",
         {0, 1.0f, -1},
         {0, 1.0f, 1},
         0.25f,
         inf,
         Physics::AllLayers,
         ignore,
         "cap10",
         9.441f,
         9.627f,
         0.01f},
        {"lying capsule, short",
         {0, 1.0f, -1},
         {0, 1.0f, 1},
         0.25f,
         9.0f,
         Physics::AllLayers,
         ignore,
         nullptr,
         0,
         0,
         0},
        {"lying capsule low enough",
         {0, 0.6f, -1},
         {0, 0.6f, 1},
         0.25f,
         inf,
         Physics::AllLayers,
         ignore,
         "wall2",
         1.3f,
         1.5f,
         0.08f},
        {"no radius", {0, 0, 0}, {0, 0, 0}, 0.0f, inf, Physics::AllLayers, ignore, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        // Equal end points select the sphere cast. The direction has length 2 on purpose: the
        // expected distances are still world units, not multiples of it.
        const bool got = c.p1 == c.p2 ? Physics::SphereCast(c.p1, c.radius, {2, 0, 0}, hit, c.maxDistance,
                                                            c.mask, c.triggers)
                                      : Physics::CapsuleCast(c.p1, c.p2, c.radius, {2, 0, 0}, hit,
                                                             c.maxDistance, c.mask, c.triggers);
        ASSERT_EQ(got, c.expected != nullptr) << c.why;
        if (!got) {
            EXPECT_EQ(hit.collider, nullptr) << c.why;
            continue;
        }
        EXPECT_EQ(hit.collider->gameObject()->name, c.expected) << c.why;
        // Edge contacts get a wide tolerance. With a sharp edge the grazing sphere would stop at
        // 1.5 - sqrt(0.5² - 0.3²) = 1.1, and 1.07 give or take 0.08 covers both that and a
        // slightly rounded edge.
        EXPECT_NEAR(hit.distance, c.distance, c.tolerance) << c.why;
        EXPECT_NEAR(hit.point.x, c.contactX, c.tolerance) << c.why;
        // Only roughly backwards, because contacts on edges and round tops tilt the normal; on
        // cap10 its x is about -0.559 / 0.75 = -0.75.
        EXPECT_LT(hit.normal.x, -0.5f) << c.why;
    }
}

TEST_F(RayScene, QueriesSeeObjectsMovedSinceTheLastStepAndNotDisabledOnes) {
    GameObject* wall2 = GameObject::Find("wall2");
    // No step follows the move, so the ray below must already find the row without wall2 and reach
    // item4.
    wall2->transform()->SetPosition({2, 5, 0});
    RaycastHit hit;
    // Triggers are ignored explicitly here, or zone1 would be hit before any of the boxes this
    // test is about.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 100, Physics::AllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject()->name, "item4");
    GameObject::Find("item4")->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 100, Physics::AllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject()->name, "wall6");
    // The next ray leaves its trigger argument at the default and so follows this setting. Were
    // triggers still seen, it would report zone1 instead of wall6.
    Physics::SetQueriesHitTriggers(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "wall6");
}

TEST_F(PhysicsTest, OverlapTestsFindWhatTouchesTheVolume) {
    Box("a", {0, 0, 0}, {1, 1, 1}, 9);
    Box("b", {3, 0, 0}, {1, 1, 1}, 10);
    Make("c", {0, 0, 3}, 10)->AddComponent<SphereCollider>()->radius = 0.5f;
    Box("high", {0, 3, 0}, {1, 1, 1}, 10);
    Box("t", {-3, 0, 0}, {1, 1, 1}, 10)->SetIsTrigger(true);
    auto* cap = Make("cap", {0, 0, -3}, 9)->AddComponent<CapsuleCollider>();
    cap->direction = 0;  // lying along x: reaches x = +-1
    struct Case {
        const char* why;
        // Filled while the table is being built, so all the queries have run before the first
        // comparison.
        std::vector<Collider*> found;
        std::vector<std::string> expected;
    };
    const std::uint32_t item = LayerMask::GetMask({"Item"});
    // Box sizes are half extents: 3.2 reaches b, whose near face is at x = 2.5, and zero height
    // still touches what crosses y = 0 but not "high", which starts at y = 2.5. Turned by 45
    // degrees, the thin box's end comes to 1.5 - 2 x 0.707 = 0.09 in x and z, inside a, which ends
    // at 0.5.
    const Case cases[] = {
        {"small sphere at the centre of a", Physics::OverlapSphere({0, 0, 0}, 0.1f), {"a"}},
        {"sphere reaching a and c", Physics::OverlapSphere({0, 0, 1.5f}, 1.2f), {"a", "c"}},
        {"mask drops a", Physics::OverlapSphere({0, 0, 1.5f}, 1.2f, item), {"c"}},
        {"sphere in the gap", Physics::OverlapSphere({1.5f, 0, 1.5f}, 0.4f), {}},
        {"flat box over the ground, as creatures look around",
         Physics::OverlapBox({0, 0, 0}, {3.2f, 0, 3.2f}),
         {"a", "b", "c", "t", "cap"}},
        {"flat box without triggers",
         Physics::OverlapBox({0, 0, 0}, {3.2f, 0, 3.2f}, glm::quat(1, 0, 0, 0), Physics::AllLayers,
                             QueryTriggerInteraction::Ignore),
         {"a", "b", "c", "cap"}},
        {"long thin box in the gap", Physics::OverlapBox({1.5f, 0, 1.5f}, {0.2f, 0.5f, 2.0f}), {}},
        {"the same box turned onto the diagonal reaches a",
         Physics::OverlapBox({1.5f, 0, 1.5f}, {0.2f, 0.5f, 2.0f},
                             glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0))),
         {"a"}},
        {"capsule end", Physics::OverlapSphere({1.1f, 0, -3}, 0.2f), {"cap"}},
    };
    // Compares whole lists, so the order counts too; the expected names stand in the order the
    // objects were created.
    for (const Case& c : cases) EXPECT_EQ(Names(c.found), c.expected) << c.why;
}

TEST_F(PhysicsTest, WorldBoundsFollowTransformCentreAndScale) {
    Collider* box = Box("box", {2, 3, 3}, {2, 1, 1});
    box->transform()->SetEulerAngles({0, 90, 0});
    // The offset is in the box's own space. The quarter turn about y carries +x to -z, so the
    // world centre becomes z = 3 - 1 = 2, and the long half extent of 1 moves from x to z.
    static_cast<BoxCollider*>(box)->center = {1, 0, 0};
    GameObject* s = Make("s", {0, 0, 0});
    s->transform()->SetLocalScale({1, 3, 2});
    auto* sphere = s->AddComponent<SphereCollider>();
    sphere->radius = 0.5f;
    auto* cap = Make("c", {0, 0, 0})->AddComponent<CapsuleCollider>();
    cap->radius = 0.5f;
    // The height includes both round ends, so the capsule reaches 1.5 up and down, and its
    // straight part runs from y = -1 to 1.
    cap->height = 3.0f;
    struct Case {
        const char* why;
        Bounds b;
        glm::vec3 centre, extents;
    };
    // The sphere stays round under uneven scale: the largest factor, 3, gives a radius of 0.5 x 3
    // = 1.5 on every axis.
    const Case cases[] = {
        {"turned box with an offset centre", box->bounds(), {2, 3, 2}, {0.5f, 0.5f, 1.0f}},
        {"sphere takes the largest scale", sphere->bounds(), {0, 0, 0}, {1.5f, 1.5f, 1.5f}},
        {"upright capsule", cap->bounds(), {0, 0, 0}, {0.5f, 1.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(c.b.center[i], c.centre[i], 1e-4f) << c.why;
            EXPECT_NEAR(c.b.extents[i], c.extents[i], 1e-4f) << c.why;
        }
    }
    struct Near {
        const char* why;
        glm::vec3 got, expected;
    };
    // The turned box spans z = 1 to 3, so a point at z = 5 maps to its face at 3, while a point
    // already inside comes back unchanged.
    const Near nearest[] = {
        {"beside the turned box", box->ClosestPoint({2, 3, 5}), {2, 3, 3}},
        {"inside the box", box->ClosestPoint({2, 3, 2}), {2, 3, 2}},
        {"above the stretched sphere", sphere->ClosestPoint({0, 4, 0}), {0, 1.5f, 0}},
        {"beside the capsule's body", cap->ClosestPoint({3, 0.5f, 0}), {0.5f, 0.5f, 0}},
        {"above the capsule's cap", cap->ClosestPoint({0, 5, 0}), {0, 1.5f, 0}},
    };
    for (const Near& n : nearest)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n.got[i], n.expected[i], 1e-4f) << n.why;
    EXPECT_TRUE(sphere->bounds().Intersects(cap->bounds()));
    // The box's bounds start at y = 2.5, above the capsule's top at 1.5, so a gap on one axis is
    // enough to keep them apart.
    EXPECT_FALSE(box->bounds().Intersects(cap->bounds()));
}

TEST(LayerMaskTest, MasksByNameIgnoreUnknownNames) {
    // This test uses no fixture, so nothing resets the engine around it and it has to name its own
    // layer.
    Layers::Set(12, "Trap");
    // Each known name sets the bit of its layer number: Trap gives 4096 and Default, layer 0,
    // gives 1. The unknown name adds no bit.
    EXPECT_EQ(LayerMask::GetMask({"Trap", "Default", "NoSuchLayer"}), (1u << 12) | 1u);
    EXPECT_EQ(LayerMask::NameToLayer("Trap"), 12);
    // No names give a mask of 0, with which the ray test above expects no hit.
    EXPECT_EQ(LayerMask::GetMask({}), 0u);
}

}  // namespace
