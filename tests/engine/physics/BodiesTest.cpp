/*
 * Builds small scenes of colliders and rigid bodies, advances them in fixed steps of 0.02 s, and
 * compares where bodies end up with figures worked out by hand. Scenes are set up first, then
 * stepped, then read back through positions, velocities, ray and overlap queries, or the text
 * lines that ContactLog components gather. That log and the Engine instance are shared state, so a
 * test that plays several scenes calls Reset between them. Tolerances leave room for stepwise
 * integration and for the solver letting shapes sink slightly into each other.
 */
#include <cmath>
#include <limits>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

TEST_F(PhysicsTest, BodyFallsLandsOnTheFloorAndReportsTheContact) {
    Floor()->gameObject()->AddComponent<ContactLog>();
    Rigidbody* ball = Ball("ball", {0, 3, 0});
    auto* log = ball->gameObject()->AddComponent<ContactLog>();
    float lowest = 3.0f;
    // Stepping one at a time lets the deepest point of the landing be caught. The final height
    // alone would hide a ball that sank in and was pushed back out. A centre at 0.35 means 0.15 of
    // overlap for a resting height of 0.5.
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        lowest = std::min(lowest, ball->position().y);
    }
    EXPECT_NEAR(ball->position().y, 0.5f, 0.03f);
    EXPECT_GT(lowest, 0.35f) << "sank into the floor";
    EXPECT_NEAR(glm::length(ball->velocity()), 0.0f, 0.05f);
    EXPECT_NEAR(ball->position().x, 0.0f, 1e-3f);

    // First touch: both sides told once, then stays every step after.
    const auto& lines = ContactLog::lines();
    // Must stop the test here on failure, because the lines below index into the list and read its
    // last element.
    ASSERT_GE(lines.size(), 4u);
    // The floor's side is told before the ball's. The Trapdoor test further down depends on the
    // same order.
    EXPECT_EQ(lines[0], "floor:CollisionEnter ball");
    EXPECT_EQ(lines[1], "ball:CollisionEnter floor");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ball:CollisionEnter floor"), 1);
    EXPECT_EQ(lines.back(), "ball:CollisionStay floor");
    ASSERT_GE(log->lastEnter.contactCount(), 1);
    const ContactPoint& cp = log->lastEnter.GetContact(0);
    EXPECT_NEAR(cp.normal.y, 1.0f, 1e-3f) << "normal points from the floor toward the ball";
    EXPECT_NEAR(cp.point.y, 0.0f, 0.05f);
    EXPECT_EQ(log->lastEnter.gameObject->name, "floor");
    // The floor has a collider but no body, so the contact carries a null rigidbody. Callbacks
    // have to allow for that.
    EXPECT_EQ(log->lastEnter.rigidbody, nullptr);
}

TEST_F(PhysicsTest, EngineFixedStepMovesBodies) {
    Rigidbody* ball = Ball("ball", {0, 10, 0});
    // 40 frames to a second is 0.025 s a frame, longer than one 0.02 s step, so some frames must
    // run two steps for the total to reach 50.
    for (int i = 0; i < 40; ++i) Engine::Instance().RunFrame();  // one second of headless frames
    // 50 steps of 0.02 s under 9.81: about 4.9 units of fall.
    EXPECT_NEAR(ball->position().y, 10.0f - 0.5f * 9.81f, 0.15f);
    // At 0.1962 units/s gained per step, -9.0 is passed at step 46, so losing more than a few
    // steps fails here.
    EXPECT_LT(ball->velocity().y, -9.0f);
}

TEST_F(PhysicsTest, GravitySwitchesAndCustomGravity) {
    Rigidbody* none = Ball("none", {0, 10, 0});
    none->useGravity = false;
    Rigidbody* own = Ball("own", {5, 10, 0});
    // Custom gravity replaces the world's instead of adding to it: 50 * 0.5 s gives 25, while a
    // sum of both would give about 29.9.
    own->customGravity = glm::vec3(0, -50, 0);
    Rigidbody* plain = Ball("plain", {10, 10, 0});
    Steps(25);  // half a second
    EXPECT_FLOAT_EQ(none->position().y, 10.0f);
    EXPECT_NEAR(own->velocity().y, -25.0f, 0.01f);
    EXPECT_NEAR(plain->velocity().y, -9.81f * 0.5f, 0.01f);
    // The wide tolerance covers stepwise integration. The formula gives a fall of 6.25, but
    // updating velocity before position over 25 steps gives 50 * 0.0004 * 325 = 6.5.
    EXPECT_NEAR(own->position().y, 10.0f - 0.5f * 50.0f * 0.25f, 0.6f);
}

TEST_F(PhysicsTest, DragSlowsBodiesByFactorPerStep) {
    Rigidbody* slowed = Ball("slowed", {0, 0, 0});
    Rigidbody* free = Ball("free", {0, 0, 5});
    for (Rigidbody* b : {slowed, free}) {
        b->useGravity = false;
        b->SetVelocity({10, 0, 0});
    }
    slowed->drag = 1.0f;
    Steps(50);
    EXPECT_NEAR(free->velocity().x, 10.0f, 1e-4f);
    // Drag divides the velocity by 1 + drag * 0.02 in each step, so 50 steps leave 10 / 2.69 =
    // 3.715. Continuous decay would leave 3.679, which the 0.01 tolerance tells apart.
    EXPECT_NEAR(slowed->velocity().x, 10.0f / std::pow(1.02f, 50.0f), 0.01f);
}

TEST_F(PhysicsTest, FrozenAxesStayPut) {
    Floor();
    // A tilted box lands on an edge; with rotation frozen it cannot tip over.
    struct Case {
        std::uint32_t constraints;
        bool staysTilted;
    };
    const Case cases[] = {{RigidbodyConstraints::None, false}, {RigidbodyConstraints::FreezeRotation, true}};
    float x = -6.0f;
    for (const Case& c : cases) {
        GameObject* go = Make("box", {x, 2, 0});
        go->transform()->SetEulerAngles({0, 0, 30});
        go->AddComponent<BoxCollider>();
        Rigidbody* b = go->AddComponent<Rigidbody>();
        b->constraints = c.constraints;
        x += 6.0f;
    }
    GameObject* slider = Make("slider", {6, 2, 0});
    slider->AddComponent<BoxCollider>();
    Rigidbody* sb = slider->AddComponent<Rigidbody>();
    // Held in y, the slider hangs at height 2 with gravity still on, yet stays free to drift along
    // z: 3 s at 1 unit/s brings it near 3.
    sb->constraints = RigidbodyConstraints::FreezePositionY;
    sb->SetVelocity({0, 0, 1});
    Steps(150);
    auto boxes = GameObject::FindGameObjectsWithTag("Untagged");
    int checked = 0;
    // The search also returns other untagged objects, hence the name filter. Since checked indexes
    // cases, the boxes have to come back in the order they were created.
    for (GameObject* g : boxes) {
        if (g->name != "box") continue;
        const float tilt = g->transform()->eulerAngles().z;
        // Distance to the nearest quarter turn, as a box lying on any of its faces is flat: 90 and
        // 270 give 0, while the starting 30 stays 30.
        const bool tilted = std::abs(std::remainder(tilt, 90.0f)) > 5.0f;
        EXPECT_EQ(tilted, cases[checked].staysTilted) << "case " << checked << " tilt " << tilt;
        ++checked;
    }
    // Without this count the loop would pass even if no box had been found.
    EXPECT_EQ(checked, 2);
    EXPECT_FLOAT_EQ(slider->transform()->position().y, 2.0f);
    EXPECT_GT(slider->transform()->position().z, 2.0f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsGameCodeAndPushesDynamicOnes) {
    Floor();
    GameObject* pusher = Make("pusher", {-2, 0.5f, 0});
    pusher->AddComponent<BoxCollider>();
    Rigidbody* k = pusher->AddComponent<Rigidbody>();
    k->isKinematic = true;
    Rigidbody* ball = Ball("ball", {0, 0.5f, 0});
    for (int i = 0; i < 100; ++i) {
        // The target is built from the current position, so it needs a step between moves. 100
        // moves of 0.05 carry the box from -2 to 3.
        k->MovePosition(k->position() + glm::vec3(0.05f, 0, 0));
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(pusher->transform()->position().y, 0.5f, 1e-5f) << "kinematic bodies ignore gravity";
    EXPECT_GT(ball->position().x, 3.4f) << "pushed ahead of the box";
    // A kinematic body's velocity is derived from its motion: 0.05 per 0.02 s step is 2.5.
    EXPECT_NEAR(k->velocity().x, 2.5f, 1e-3f);
}

TEST_F(PhysicsTest, TeleportingADynamicBodyMovesIt) {
    Rigidbody* ball = Ball("ball", {0, 0, 0});
    ball->useGravity = false;
    // This step runs before the teleport, so the test covers moving a body that has already been
    // simulated, not just its starting placement.
    Steps(1);
    ball->transform()->SetPosition({7, 1, 2});
    Steps(1);
    // Exact equality is fair here: with no gravity and no velocity the step has nothing to add to
    // the new position.
    EXPECT_EQ(ball->position(), glm::vec3(7, 1, 2));
}

TEST_F(PhysicsTest, BouncinessCombinesMaterials) {
    struct Case {
        float ballBounce, floorBounce;
        PhysicMaterialCombine mode;
        float minHeight, maxHeight;  // peak after the first bounce, dropped from 3 (centre)
    };
    const Case cases[] = {
        {0.0f, 0.0f, PhysicMaterialCombine::Average, 0.0f, 0.6f},
        {1.0f, 0.0f, PhysicMaterialCombine::Maximum, 2.3f, 3.2f},
        {1.0f, 0.0f, PhysicMaterialCombine::Minimum, 0.0f, 0.6f},
    };
    for (const Case& c : cases) {
        // Clears the previous case's floor and ball, so that the new ball meets a single floor
        // with this case's bounciness.
        Engine::Instance().Reset();
        auto floor = Floor();
        auto fm = std::make_shared<PhysicMaterial>();
        fm->bounciness = c.floorBounce;
        floor->SetMaterial(fm);
        Rigidbody* ball = Ball("ball", {0, 3, 0});
        auto bm = std::make_shared<PhysicMaterial>();
        bm->bounciness = c.ballBounce;
        // The mode is set on the ball's material alone and has to prevail over the floor's
        // default. With 1 and 0, Maximum bounces fully and Minimum not at all.
        bm->bounceCombine = c.mode;
        ball->GetComponent<SphereCollider>()->SetMaterial(bm);
        bool falling = true;
        float peak = 0.0f;
        for (int i = 0; i < 200; ++i) {
            Steps(1);
            // Small upward speeds while settling don't count as a bounce. A ball that never
            // exceeds 0.1 keeps its peak at 0, which the cases without a bounce accept.
            if (falling && ball->velocity().y > 0.1f) falling = false;
            if (!falling) peak = std::max(peak, ball->position().y);
        }
        // The added 0.5 allows for height lost in the bounce: with a minimum of 2.3, a peak of 1.8
        // still passes.
        EXPECT_GE(peak + 0.5f, c.minHeight) << int(c.mode);
        EXPECT_LE(peak, c.maxHeight) << int(c.mode);
    }
}

TEST_F(PhysicsTest, LayerMatrixLetsBodiesPassThrough) {
    Floor();
    Rigidbody* item = Ball("item", {0, 2, 0}, 0.5f, 10);
    Rigidbody* other = Ball("other", {3, 2, 0}, 0.5f, 0);
    Physics::IgnoreLayerCollision(8, 10);
    // Asked with the layers swapped, because the setting belongs to the pair and not to an order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, 8));
    Steps(50);
    EXPECT_LT(item->position().y, -1.0f);
    EXPECT_NEAR(other->position().y, 0.5f, 0.05f);

    // Turning the pair back on later applies to bodies already in the world.
    Physics::IgnoreLayerCollision(8, 10, false);
    item->SetPosition({0, 2, 0});
    // After a second of free fall the item moves down at nearly 10 units/s. Moving it back without
    // clearing that would slam it into the floor.
    item->SetVelocity({0, 0, 0});
    Steps(100);
    EXPECT_NEAR(item->position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ChildCollidersMoveWithTheBodyAndReportToIt) {
    Floor();
    GameObject* root = Make("cart", {0, 2, 0});
    Rigidbody* body = root->AddComponent<Rigidbody>();
    GameObject* wheel = Make("wheel", {0, 0, 0});
    // The wheel has a collider but no body of its own, so it becomes part of the nearest body
    // above it, the cart's. The cart's origin then rests at 1 + 0.25 = 1.25.
    wheel->transform()->SetParent(root->transform(), false);
    wheel->transform()->SetLocalPosition({0, -1, 0});
    wheel->AddComponent<SphereCollider>()->radius = 0.25f;
    auto* log = root->AddComponent<ContactLog>();
    Steps(150);
    // The wheel carries the cart: its bottom rests on the floor.
    EXPECT_NEAR(root->transform()->position().y, 1.25f, 0.05f);
    EXPECT_EQ(wheel->GetComponent<SphereCollider>()->attachedRigidbody(), body);
    EXPECT_NE(log->lastEnter.collider, nullptr);
    // The callback arrives on the object that holds the body, not on the wheel whose collider
    // touched.
    EXPECT_NE(std::find(ContactLog::lines().begin(), ContactLog::lines().end(), "cart:CollisionEnter floor"),
              ContactLog::lines().end());
    RaycastHit hit;
    // The ray runs at the wheel's centre height. The hit names the wheel as the collider's owner
    // but the cart's body as the rigidbody.
    ASSERT_TRUE(Physics::Raycast({-3, 0.25f, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), wheel);
    EXPECT_EQ(hit.rigidbody, body);
}

TEST_F(PhysicsTest, ExplosionPushesBodiesLessWithDistanceAndNotBeyondRadius) {
    // Balls of radius 0.5 whose nearest points lie 1, 2 and 4 from the blast, radius 3, impulse 10, mass 1.
    struct Case {
        float centreX;
        float expectedSpeed;
    };
    const Case cases[] = {
        {1.5f, 10.0f * (1.0f - 1.0f / 3.0f)}, {-2.5f, 10.0f * (1.0f - 2.0f / 3.0f)}, {4.5f, 0.0f}};
    std::vector<Rigidbody*> balls;
    for (const Case& c : cases) {
        balls.push_back(Ball("b", {c.centreX, 0, 0}));
        balls.back()->useGravity = false;
    }
    // Off the axes the distance is still to the sphere's surface, not to its bounding box.
    Rigidbody* diagonal = Ball("d", {1.5f, 1.5f, 0});
    diagonal->useGravity = false;
    // An impulse changes the velocity at once, so it can be read without a step. The surface is
    // 1.621 away, giving 4.60; measured to the bounding box corner at (1, 1) it would be 5.29.
    diagonal->AddExplosionForce(10.0f, {0, 0, 0}, 3.0f, 0.0f, ForceMode::Impulse);
    EXPECT_NEAR(glm::length(diagonal->velocity()), 10.0f * (1.0f - (1.5f * std::sqrt(2.0f) - 0.5f) / 3.0f),
                1e-3f);
    for (Rigidbody* b : balls) b->AddExplosionForce(10.0f, {0, 0, 0}, 3.0f, 0.0f, ForceMode::Impulse);
    for (std::size_t i = 0; i < balls.size(); ++i) {
        const glm::vec3 v = balls[i]->velocity();
        EXPECT_NEAR(glm::length(v), cases[i].expectedSpeed, 1e-3f) << i;
        // A body out of range has no velocity and so no direction to check.
        if (cases[i].expectedSpeed > 0) {
            EXPECT_GT(v.x * cases[i].centreX, 0.0f) << "pushed away, case " << i;
        }
    }
    Steps(10);
    // 10 steps at 6.67 units/s cover about 1.33.
    EXPECT_GT(balls[0]->position().x, 1.5f + 1.0f);
    EXPECT_FLOAT_EQ(balls[2]->position().x, 4.5f);

    // An upward modifier lowers the apparent centre, so a body level with the blast is lifted.
    Rigidbody* lifted = Ball("lifted", {0, 0, 10.5f});
    lifted->useGravity = false;
    lifted->AddExplosionForce(10.0f, {0, 0, 9}, 0.0f, 1.0f, ForceMode::Impulse);
    EXPECT_GT(lifted->velocity().y, 0.0f);
    EXPECT_NEAR(glm::length(lifted->velocity()), 10.0f, 1e-3f) << "radius 0: full strength";
}

TEST_F(PhysicsTest, ForceModesScaleByMassOrNot) {
    struct Case {
        ForceMode mode;
        float expectedSpeedAfterOneStep;
    };
    // Mass 2, push of 10 along x, one step of 0.02 s.
    const Case cases[] = {{ForceMode::Force, 10.0f / 2.0f * 0.02f},
                          {ForceMode::Acceleration, 10.0f * 0.02f},
                          {ForceMode::Impulse, 10.0f / 2.0f},
                          {ForceMode::VelocityChange, 10.0f}};
    std::vector<Rigidbody*> bodies;
    float z = 0;
    for (const Case& c : cases) {
        // The growing z keeps the balls 3 apart, so no contact disturbs the speeds.
        Rigidbody* b = Ball("b", {0, 0, z += 3});
        // Mass is set before the push, so modes that divide by it use 2 whether they act at once
        // or in the step.
        b->mass = 2.0f;
        b->useGravity = false;
        b->AddForce({10, 0, 0}, c.mode);
        bodies.push_back(b);
    }
    Steps(1);
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expectedSpeedAfterOneStep, 1e-4f) << i;
    Steps(1);
    // A force that was kept would have doubled the speed from 0.1 to 0.2 by now.
    EXPECT_NEAR(bodies[0]->velocity().x, cases[0].expectedSpeedAfterOneStep, 1e-4f) << "forces last one step";
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesTheColliderInPlace) {
    Rigidbody* ball = Ball("ball", {0, 5, 0});
    Steps(10);
    // Read before the body is destroyed, because the pointer is dead afterwards. The object itself
    // is then looked up again by name.
    const float y = ball->position().y;
    DestroyImmediate(ball);
    GameObject* go = GameObject::Find("ball");
    ASSERT_NE(go, nullptr);
    Steps(10);
    EXPECT_FLOAT_EQ(go->transform()->position().y, y);
    // The collider must still answer queries at the height where the body left it.
    EXPECT_EQ(Names(Physics::OverlapSphere({0, y, 0}, 0.1f)), std::vector<std::string>{"ball"});
}

}  // namespace

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Template.h"

namespace {

TEST_F(PhysicsTest, TemplatesBuildBodiesAndCollidersFromTheirFields) {
    // Has to come before the template is used, so that the component type names in it can be
    // resolved.
    Physics::RegisterComponents();
    auto tpl = Template::Parse(R"({"name": "crate", "layer": "Item",
        "components": [{"type": "Transform", "localPosition": [0, 4, 0]},
                       {"type": "BoxCollider", "center": [0, 0.25, 0], "size": [1, 0.5, 1]},
                       {"type": "Rigidbody", "mass": 3, "drag": 0.5, "constraints": 112}],
        "children": [{"name": "sensor", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 2}]}]})");
    ASSERT_TRUE(tpl);
    Floor();
    GameObject* crate = Instantiate(*tpl);
    ASSERT_NE(crate, nullptr);
    auto* body = crate->GetComponent<Rigidbody>();
    auto* box = crate->GetComponent<BoxCollider>();
    ASSERT_TRUE(body && box);
    EXPECT_FLOAT_EQ(body->mass, 3.0f);
    EXPECT_TRUE(body->freezeRotation());
    EXPECT_EQ(box->size, glm::vec3(1, 0.5f, 1));
    EXPECT_TRUE(crate->transform()->Find("sensor")->GetComponent<SphereCollider>()->isTrigger());
    // The sensor's sphere reaches 2 below the crate's origin, but as a trigger it must not hold
    // the crate up.
    Steps(200);
    // The box's bottom (centre 0.25 above the origin, half height 0.25) rests on the floor.
    EXPECT_NEAR(crate->transform()->position().y, 0.0f, 0.03f);
    // The copy keeps the fields.
    GameObject* copy = Instantiate(crate);
    EXPECT_FLOAT_EQ(copy->GetComponent<Rigidbody>()->drag, 0.5f);
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->center, glm::vec3(0, 0.25f, 0));
}

}  // namespace

namespace {

TEST_F(PhysicsTest, BrokenPoseOrVelocitySitsOutWithoutHarmingOthers) {
    Floor();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Rigidbody* broken = Ball("broken", {0, 2, 0});
    Rigidbody* wild = Ball("wild", {3, 2, 0});
    Rigidbody* fine = Ball("fine", {-3, 2, 0});
    broken->transform()->SetPosition({nan, 2, 0});
    wild->SetVelocity({nan, 0, 0});
    // The body gets a NaN velocity and a NaN force, while its position stays valid. Both must be
    // dropped before they reach the position, and the body then falls as usual.
    wild->AddForce({0, nan, 0});
    Steps(100);
    EXPECT_NEAR(fine->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(wild->position().y, 0.5f, 0.05f) << "a broken velocity is dropped";
    EXPECT_TRUE(std::isfinite(wild->position().x));
    RaycastHit hit;
    // Queries must go on working while a body with a NaN position exists. The ray meets the ball
    // at x = -3 first.
    EXPECT_TRUE(Physics::Raycast({-6, 0.5f, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "fine");
    // Given a sane pose again, it takes part again.
    broken->transform()->SetPosition({0, 2, 0});
    Steps(100);
    EXPECT_NEAR(broken->position().y, 0.5f, 0.05f);
}

}  // namespace

namespace {

// A heap of bodies dropped onto each other; returns where each ends up.
std::vector<glm::vec3> DropHeap(int steps) {
    auto* floor = engine::GameObject::Create("floor")->AddComponent<BoxCollider>();
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->size = {20, 1, 20};
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 30; ++i) {
        GameObject* go = GameObject::Create("b");
        // The 0.9 spacing exceeds the 0.8 size of every piece, so nothing overlaps at the start.
        // The small sideways offsets make the column topple: piece 5 starts at (0.6, 5.5, 0.2).
        go->transform()->SetPosition({0.3f * float(i % 3), 1.0f + 0.9f * float(i), 0.2f * float(i % 2)});
        if (i % 2)
            go->AddComponent<SphereCollider>()->radius = 0.4f;
        else
            go->AddComponent<BoxCollider>()->size = glm::vec3(0.8f);
        bodies.push_back(go->AddComponent<Rigidbody>());
    }
    for (int i = 0; i < steps; ++i) Physics::Simulate(0.02f);
    std::vector<glm::vec3> out;
    // Positions are copied out because the bodies don't outlive the Reset between the two runs.
    for (Rigidbody* b : bodies) out.push_back(b->position());
    return out;
}

TEST_F(PhysicsTest, TheSameSceneStepsToTheSameBitsWhenPlayedAgain) {
    const auto first = DropHeap(300);
    Engine::Instance().Reset();
    const auto second = DropHeap(300);
    ASSERT_EQ(first.size(), second.size());
    // Compared without tolerance, so any state that survives Reset and alters the solving order or
    // a rounding shows up here.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
    // The heap really moved: something tumbled off the column.
    float spread = 0.0f;
    // Starting offsets reach at most 0.6 + 0.2 = 0.8, so a value above 1 proves movement. Two
    // heaps that never moved would match trivially.
    for (const auto& p : first) spread = std::max(spread, std::abs(p.x) + std::abs(p.z));
    EXPECT_GT(spread, 1.0f);
}

}  // namespace

namespace {

// Removes whatever lands on it, inside the callback.
class Trapdoor : public MonoBehaviour {
public:
    // The object vanishes while contacts are still being reported, so the reporting code must not
    // touch it again for the ball's side of the same pair.
    void OnCollisionEnter(const Collision& c) override { DestroyImmediate(c.gameObject); }
};

TEST_F(PhysicsTest, BodyDestroyedInsideACollisionCallbackGetsNoFurtherCalls) {
    Floor()->gameObject()->AddComponent<Trapdoor>();
    Ball("ball", {0, 1, 0})->gameObject()->AddComponent<ContactLog>();
    // Dropped from the same height, this ball lands along with the first, so contacts still
    // waiting to be reported must survive the first removal.
    Ball("other", {3, 1, 0});
    Steps(60);
    EXPECT_EQ(GameObject::Find("ball"), nullptr);
    EXPECT_EQ(GameObject::Find("other"), nullptr);
    EXPECT_EQ(ContactLog::lines(), std::vector<std::string>{})
        << "the floor's side runs first and removes the ball";
}

}  // namespace

namespace {

TEST_F(PhysicsTest, FrictionOfMaterialsDecidesHowFarABoxSlides) {
    Floor();
    struct Case {
        const char* why;
        float friction;
        PhysicMaterialCombine mode;
        float minTravel, maxTravel;
    };
    // Pushed at 4 units/s along x; default friction 0.6 against the floor's 0.6.
    const Case cases[] = {
        {"ice: no friction wins with Minimum", 0.0f, PhysicMaterialCombine::Minimum, 7.5f, 8.5f},
        {"default", 0.6f, PhysicMaterialCombine::Average, 0.5f, 2.5f},
    };
    std::vector<Rigidbody*> boxes;
    float z = -4.0f;
    for (const Case& c : cases) {
        // z is raised before use, giving lanes at 0 and 4 where the boxes can't touch.
        GameObject* go = Make("box", {0, 0.5f, z += 4.0f});
        auto* col = go->AddComponent<BoxCollider>();
        auto m = std::make_shared<PhysicMaterial>();
        m->dynamicFriction = c.friction;
        // Minimum picks the box's 0 over the floor's 0.6, so it keeps 4 units/s and travels 8.
        // Averaging to 0.3 would stop it after about 2.7. The default box stops after about 16 /
        // (2 * 0.6 * 9.81) = 1.36.
        m->frictionCombine = c.mode;
        col->SetMaterial(m);
        boxes.push_back(go->AddComponent<Rigidbody>());
    }
    Steps(5);  // settle onto the floor
    for (Rigidbody* b : boxes) b->SetVelocity({4, 0, 0});
    Steps(100);  // two seconds
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_GE(boxes[i]->position().x, cases[i].minTravel) << cases[i].why;
        EXPECT_LE(boxes[i]->position().x, cases[i].maxTravel) << cases[i].why;
    }
}

}  // namespace
