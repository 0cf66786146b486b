// The bouncing monster: the reflection rule with its unnormalised floor normal, the ignored contacts
// after a bounce, bullet time, the launch at the foe, and a real bounce off a wall in the physics step.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "monsters/MonsterSetup.h"
#include "monsters/PingPangAvatar.h"
#include "tests/monsters/CreatureScene.h"

using namespace Tamble;
using framework::PlayerState;

namespace {

// Drives a bouncing monster mostly by hand: a test writes the flight velocity into its model,
// feeds it made-up contacts or state changes, and reads the velocity back. Calling
// OnCheckCollision and FixedUpdate directly lets the tests count fixed steps exactly. Only the
// wall test lets the scene run and produce the contact itself. Each monster remembers its last
// bounce, which decides both whether the next contact counts and what bullet time gives back.
class PingPangTest : public creaturetest::CreatureScene {
protected:
    void SetUp() override { CreatureScene::SetUp(); }

    static PingPangAvatar* Make(glm::vec3 at) {
        // The reflect flag starts on, as a skill launches the monster only while it is set. No
        // frame runs before the monster is returned, so the tests call it straight after it is
        // built.
        nlohmann::json t = {
            {"name", "m_bouncer_prf"},
            {"components",
             {{{"type", "Transform"}, {"localPosition", {at.x, at.y, at.z}}},
              {{"type", "Rigidbody"}, {"mass", 1}, {"useGravity", false}},
              {{"type", "SphereCollider"}, {"center", {0, 0.5, 0}}, {"radius", 0.5}},
              {{"type", "PlayerStateManager"}},
              {{"type", "PingPangAvatar"}, {"bNeedCalcReflect", true}}}},
            {"children",
             {{{"name", "Model"}, {"components", {{{"type", "Transform"}}, {{"type", "Model"}}}}}}}};
        engine::GameObject* go = engine::Instantiate(engine::Template(t), nullptr);
        return go->GetComponent<PingPangAvatar>();
    }
    // Only the normal is filled in. If the bounce comes to read more of the contact, this helper
    // must supply it too.
    static engine::Collision Contact(glm::vec3 normal) {
        engine::Collision c;
        engine::ContactPoint p;
        p.normal = normal;
        c.contacts.push_back(p);
        return c;
    }
    static glm::vec3 Vel(PingPangAvatar* p) { return p->CurModel()->addtionVeloccity; }
};

// Compares each axis within a thousandth, since the square roots in the bounce leave rounding
// errors.
void ExpectVec(glm::vec3 got, glm::vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

TEST_F(PingPangTest, ReflectionKeepsTheShortenedFloorNormal) {
    // Half the root of 2 on two axes makes a unit vector, so 4 * s on x and z is a flight at speed
    // 4.
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* what;
        glm::vec3 velocity, normal, bounced;
    };
    // In the sloped case the unit direction gives v . n = -0.566, so x becomes 0.707 - 0.905 =
    // -0.198. Scaled back to speed 4 that is about (-1.08, 0, 3.85); a normal brought back to
    // length 1 would give (-2.83, 0, 2.83).
    const Case cases[] = {
        {"head-on wall", {4, 0, 0}, {-1, 0, 0}, {-4, 0, 0}},
        {"glancing wall", {4 * s, 0, 4 * s}, {-1, 0, 0}, {-4 * s, 0, 4 * s}},
        // n = (-0.8, 0, 0): r = v - 2 (v . n) n = (-0.198, 0, 0.707), not the mirror image.
        {"sloped contact",
         {4 * s, 0, 4 * s},
         {-0.8f, 0.6f, 0},
         glm::normalize(glm::vec3(-0.19799f, 0, 0.70711f)) * 4.f},
        {"vertical speed is dropped", {4, 3, 0}, {-1, 0, 0}, {-4, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case needs its own monster, as a contact straight after the bounce of the case
        // before would be ignored.
        PingPangAvatar* p = Make({0, 0, 0});
        p->CurModel()->addtionVeloccity = c.velocity;
        p->OnCheckCollision(Contact(c.normal));
        ExpectVec(Vel(p), c.bounced, c.what);
        // Despite its name, curVecDir carries the full speed of 4 and not a unit direction.
        ExpectVec(p->curVecDir, c.bounced, c.what);
        // lastVecDir is the flight before the bounce at length 1, with its vertical part kept: (4,
        // 3, 0) gives (0.8, 0.6, 0).
        ExpectVec(p->lastVecDir, glm::normalize(c.velocity), c.what);
        engine::Destroy(p->gameObject());
    }
}

TEST_F(PingPangTest, ContactsWithinFourFixedStepsAfterABounceAreIgnored) {
    PingPangAvatar* p = Make({0, 0, 0});
    p->CurModel()->addtionVeloccity = {4, 0, 0};
    p->OnCheckCollision(Contact({-1, 0, 0}));
    ExpectVec(Vel(p), {-4, 0, 0}, "first bounce");
    for (int step = 1; step <= 4; ++step) {
        // This normal faces the returning flight, so a contact that counted would show at once as
        // +4. The four contacts come after 0, 1, 2 and 3 fixed steps.
        p->OnCheckCollision(Contact({1, 0, 0}));
        ExpectVec(Vel(p), {-4, 0, 0}, "ignored");
        p->FixedUpdate();
    }
    p->OnCheckCollision(Contact({1, 0, 0}));
    ExpectVec(Vel(p), {4, 0, 0}, "the fifth step bounces again");
    // Each bounce that counted adds one entry; the four ignored contacts add none.
    EXPECT_EQ(p->listDrawInfo.size(), 2u);
}

TEST_F(PingPangTest, BulletTimeStopsTheFlightAndGivesBackTheLastBounce) {
    PingPangAvatar* p = Make({0, 0, 0});
    auto* psm = p->PsmNoAdd();
    // Before any bounce the flight has nothing to give back.
    p->CurModel()->addtionVeloccity = {4, 0, 0};
    psm->SetBulletTime(true);
    // The velocity is checked after a fixed step, both on entering bullet time and on leaving it.
    p->FixedUpdate();
    ExpectVec(Vel(p), {0, 0, 0}, "held");
    psm->SetBulletTime(false);
    p->FixedUpdate();
    // The 4 written by hand is not restored, because only a bounce or a launch is remembered.
    ExpectVec(Vel(p), {0, 0, 0}, "still until it bounces or launches");
    // After a bounce it goes on with the movement after it.
    p->CurModel()->addtionVeloccity = {4, 0, 0};
    p->OnCheckCollision(Contact({-1, 0, 0}));
    psm->SetBulletTime(true);
    p->FixedUpdate();
    ExpectVec(Vel(p), {0, 0, 0}, "held again");
    psm->SetBulletTime(false);
    p->FixedUpdate();
    ExpectVec(Vel(p), {-4, 0, 0}, "released");
}

TEST_F(PingPangTest, ASkillLaunchesAtTheFoeOnlyFromStill) {
    auto* hero = engine::GameObject::Create("MainPlayer");
    hero->tag = "TagFriend";
    // The foe is 3 away but the launch speed is 4: distance gives only the direction.
    hero->transform()->SetPosition({0, 0, 3});
    PingPangAvatar* p = Make({0, 0, 0});
    p->OnStateChange(p->PsmNoAdd(), PlayerState::Skill);
    ExpectVec(Vel(p), {0, 0, 4}, "launched at speed 4");
    // The flight points along -x while the foe is along +z, so a second launch would be plain to
    // see.
    p->CurModel()->addtionVeloccity = {-4, 0, 0};
    p->OnStateChange(p->PsmNoAdd(), PlayerState::Skill);
    ExpectVec(Vel(p), {-4, 0, 0}, "already flying");
    p->OnStateChange(p->PsmNoAdd(), PlayerState::Hurt);
    ExpectVec(Vel(p), {0, 0, 0}, "any other state stops it");
    // The monster is at rest here, so only the cleared flag can hold the launch back.
    p->SetBNeedCalcReflect(false);
    p->OnStateChange(p->PsmNoAdd(), PlayerState::Skill);
    ExpectVec(Vel(p), {0, 0, 0}, "bouncing off: no launch");
}

TEST_F(PingPangTest, AWallTurnsTheFlightBackAtSpeedFour) {
    auto* wall = engine::GameObject::Create("Wall");
    // The near face is at x = 2.5, so the sphere of radius 0.5 touches when the monster reaches x
    // = 2. The wall's centre is level with the sphere's, which keeps the normal horizontal.
    wall->transform()->SetPosition({3, 0.5f, 0});
    wall->AddComponent<engine::BoxCollider>()->size = {1, 4, 10};
    PingPangAvatar* p = Make({0, 0, 0});
    Frames(1);
    p->CurModel()->addtionVeloccity = {4, 0, 0};
    bool bounced = false;
    for (int i = 0; i < 120 && !bounced; ++i) {
        Frames(1);
        bounced = Vel(p).x < 0.f;
    }
    ASSERT_TRUE(bounced) << "it reached the wall";
    ExpectVec(Vel(p), {-4, 0, 0}, "off the wall");
    EXPECT_NEAR(glm::length(Vel(p)), 4.f, 1e-3f);
    Frames(20);
    // It turned near x = 2, so being below 1.5 shows that the body itself moves back and not only
    // the stored velocity.
    EXPECT_LT(p->transform()->position().x, 1.5f) << "and flies back";
}

}  // namespace
