#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

using Lines = std::vector<std::string>;

// A trigger zone at the origin and a kinematic mover that slides through it along x.
class TriggerScene : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        zone = Box("zone", {0, 0, 0}, {1, 1, 1});
        zone->SetIsTrigger(true);
        zone->gameObject()->AddComponent<ContactLog>();
        mover = Ball("mover", {-3, 0, 0}, 0.25f);
        mover->isKinematic = true;
        mover->gameObject()->AddComponent<ContactLog>();
    }
    // Moves the mover by dx per step, n steps, and returns the log lines of those steps.
    Lines Slide(float dx, int n) {
        ContactLog::lines().clear();
        for (int i = 0; i < n; ++i) {
            mover->MovePosition(mover->position() + glm::vec3(dx, 0, 0));
            Steps(1);
        }
        return ContactLog::lines();
    }
    BoxCollider* zone = nullptr;
    Rigidbody* mover = nullptr;
};

TEST_F(TriggerScene, EnterThenStayEveryStepThenExit) {
    // From x = -3 in steps of 0.25: first touch at x = -0.75, last at 0.75, out at 1.0.
    EXPECT_TRUE(Slide(0.25f, 8).empty());  // up to x = -1.0
    EXPECT_EQ(Slide(0.25f, 1), (Lines{"zone:TriggerEnter mover", "mover:TriggerEnter zone"}));
    const Lines stays = Slide(0.25f, 6);  // x = -0.5 .. 0.75
    EXPECT_EQ(stays.size(), 12u);
    for (std::size_t i = 0; i < stays.size(); i += 2) {
        EXPECT_EQ(stays[i], "zone:TriggerStay mover");
        EXPECT_EQ(stays[i + 1], "mover:TriggerStay zone");
    }
    EXPECT_EQ(Slide(0.25f, 1), (Lines{"zone:TriggerExit mover", "mover:TriggerExit zone"}));
    EXPECT_TRUE(Slide(0.25f, 3).empty());
}

TEST_F(TriggerScene, TriggersNeverPushAndFixedVolumesDoNotReportEachOther) {
    // A wall overlapping the trigger has no body: neither side hears of the other.
    Box("wall", {0.4f, 0, 0}, {0.5f, 3, 3})->gameObject()->AddComponent<ContactLog>();
    // A falling ball passes through the trigger unhindered.
    Rigidbody* ball = Ball("ball", {-0.2f, 3, 0}, 0.2f);
    Steps(60);
    EXPECT_LT(ball->position().y, -3.0f);
    for (const auto& l : ContactLog::lines()) {
        EXPECT_EQ(l.find("wall"), std::string::npos) << l;
    }
    EXPECT_NE(std::find(ContactLog::lines().begin(), ContactLog::lines().end(), "zone:TriggerEnter ball"),
              ContactLog::lines().end());
}

TEST_F(TriggerScene, SeveralEnteringInOneStepAreReportedInCreationOrder) {
    Rigidbody* second = Ball("second", {0, 0, -3}, 0.25f);
    Rigidbody* third = Ball("third", {0, 0, 3}, 0.25f);
    for (Rigidbody* b : {second, third}) b->isKinematic = true;
    // Move the later ones in first: order must not depend on that.
    third->MovePosition({0, 0, 0.3f});
    second->MovePosition({0, 0, -0.3f});
    mover->MovePosition({-0.3f, 0, 0});
    Steps(1);
    EXPECT_EQ(ContactLog::lines(), (Lines{"zone:TriggerEnter mover", "mover:TriggerEnter zone",
                                          "zone:TriggerEnter second", "zone:TriggerEnter third"}));
}

// Destroys whatever enters it, at once.
class Shredder : public MonoBehaviour {
public:
    void OnTriggerEnter(Collider* other) override { DestroyImmediate(other->gameObject()); }
};

TEST_F(TriggerScene, ObjectDestroyedInsideACallbackGetsNoFurtherCalls) {
    zone->gameObject()->AddComponent<Shredder>();
    Slide(0.25f, 9);  // enters on the ninth step
    EXPECT_EQ(GameObject::Find("mover"), nullptr);
    // Only the zone's own log saw the entry (the mover's went with it), and nothing follows.
    EXPECT_EQ(ContactLog::lines(), (Lines{"zone:TriggerEnter mover"}));
    ContactLog::lines().clear();
    Steps(5);
    EXPECT_TRUE(ContactLog::lines().empty());
}

// Gives whatever enters it a log of its own, or turns its collider off, inside the callback.
class Tagger : public MonoBehaviour {
public:
    bool switchOff = false;
    void OnTriggerEnter(Collider* other) override {
        if (switchOff)
            other->SetEnabled(false);
        else if (!other->gameObject()->GetComponent<ContactLog>())
            other->gameObject()->AddComponent<ContactLog>();
    }
};

TEST_F(PhysicsTest, ABehaviourAddedInACallbackHearsTheLaterContactsOfTheSameStep) {
    // The ball meets quiet first, then tagger, in one step: its listeners for the second contact are
    // the ones it has by then.
    for (const char* name : {"quiet", "tagger"}) Box(name, {0, 0, 0}, {1, 1, 1})->SetIsTrigger(true);
    GameObject::Find("tagger")->AddComponent<Tagger>();
    Rigidbody* ball = Ball("ball", {0, 0, 0}, 0.25f);
    ball->isKinematic = true;
    Steps(1);
    EXPECT_EQ(ContactLog::lines(), (Lines{"ball:TriggerEnter tagger"}));
    ContactLog::lines().clear();
    Steps(1);
    EXPECT_EQ(ContactLog::lines(), (Lines{"ball:TriggerStay quiet", "ball:TriggerStay tagger"}));
}

// The listeners a contact is told to are those of the step it is told in, whatever changed between
// steps: a listener added or destroyed, or the volume put under a body that listens too.
TEST_F(PhysicsTest, ContactsAreToldToTheListenersTheCollidersHaveInTheirStep) {
    struct Case {
        const char* name;
        std::function<void(BoxCollider* zone, Rigidbody* ball)> change;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"nothing changed",
         [](BoxCollider*, Rigidbody*) {},
         {"zone:TriggerStay ball", "ball:TriggerStay zone"}},
        {"a second listener on the zone",
         [](BoxCollider* zone, Rigidbody*) { zone->gameObject()->AddComponent<ContactLog>(); },
         {"zone:TriggerStay ball", "zone:TriggerStay ball", "ball:TriggerStay zone"}},
        {"the ball's listener destroyed",
         [](BoxCollider*, Rigidbody* ball) { DestroyImmediate(ball->GetComponent<ContactLog>()); },
         {"zone:TriggerStay ball"}},
        {"the zone carried by a body that listens",
         [](BoxCollider* zone, Rigidbody*) {
             GameObject* carrier = GameObject::Create("carrier");
             carrier->AddComponent<Rigidbody>()->isKinematic = true;
             carrier->AddComponent<ContactLog>();
             zone->transform()->SetParent(carrier->transform(), true);
         },
         {"zone:TriggerStay ball", "carrier:TriggerStay ball", "ball:TriggerStay zone"}},
    };
    for (const Case& c : cases) {
        engine::Engine::Instance().Reset();
        BoxCollider* zone = Box("zone", {0, 0, 0}, {1, 1, 1});
        zone->SetIsTrigger(true);
        zone->gameObject()->AddComponent<ContactLog>();
        Rigidbody* ball = Ball("ball", {0, 0, 0}, 0.25f);
        ball->isKinematic = true;
        ball->gameObject()->AddComponent<ContactLog>();
        Steps(2);  // the enter, then a stay with the lists as they were
        c.change(zone, ball);
        ContactLog::lines().clear();
        Steps(1);
        EXPECT_EQ(ContactLog::lines(), c.expected) << c.name;
    }
}

// Notes its label on a stay, or, with `enterOnly`, on an enter and has no stay of its own.
class Labelled : public MonoBehaviour {
public:
    std::string label;
    void OnTriggerStay(Collider*) override { ContactLog::lines().push_back(label); }
};
class EnterOnly : public MonoBehaviour {
public:
    std::string label;
    void OnTriggerEnter(Collider*) override { ContactLog::lines().push_back(label + " enter"); }
};

TEST_F(PhysicsTest, StaysPassByTheListenersWithoutAStayOfTheirOwnAndTellTheOthersInOrder) {
    BoxCollider* zone = Box("zone", {0, 0, 0}, {1, 1, 1});
    zone->SetIsTrigger(true);
    Rigidbody* ball = Ball("ball", {0, 0, 0}, 0.25f);
    ball->isKinematic = true;
    zone->gameObject()->AddComponent<Labelled>()->label = "a";
    zone->gameObject()->AddComponent<EnterOnly>()->label = "e";
    zone->gameObject()->AddComponent<Labelled>()->label = "b";
    ball->gameObject()->AddComponent<EnterOnly>()->label = "f";
    ball->gameObject()->AddComponent<Labelled>()->label = "c";
    Steps(1);
    EXPECT_EQ(ContactLog::lines(), (Lines{"e enter", "f enter"}));
    for (const char* when : {"first stay", "a later stay", "after a change elsewhere"}) {
        if (std::string(when) == "after a change elsewhere") GameObject::Create("elsewhere");
        ContactLog::lines().clear();
        Steps(1);
        EXPECT_EQ(ContactLog::lines(), (Lines{"a", "b", "c"})) << when;
    }
}

TEST_F(TriggerScene, AColliderSwitchedOffInACallbackLeavesWithoutAnExitAndComesBackWithAnEnter) {
    zone->gameObject()->AddComponent<Tagger>()->switchOff = true;
    EXPECT_EQ(Slide(0.25f, 9), (Lines{"zone:TriggerEnter mover", "mover:TriggerEnter zone"}));
    EXPECT_TRUE(Slide(0.0f, 2).empty());  // still inside, but not there for the physics
    zone->gameObject()->GetComponent<Tagger>()->switchOff = false;
    mover->GetComponent<SphereCollider>()->SetEnabled(true);
    EXPECT_EQ(Slide(0.0f, 2), (Lines{"zone:TriggerEnter mover", "mover:TriggerEnter zone",
                                     "zone:TriggerStay mover", "mover:TriggerStay zone"}));
}

TEST_F(PhysicsTest, TriggersOnBodiesHearEachOtherOnceAStepInPairOrder) {
    // Three trigger balls on kinematic bodies: a and c overlap throughout, b comes into a and leaves.
    auto trigger = [](const char* name, glm::vec3 at) {
        Rigidbody* rb = Ball(name, at, 0.5f);
        rb->isKinematic = true;
        rb->GetComponent<SphereCollider>()->SetIsTrigger(true);
        rb->gameObject()->AddComponent<ContactLog>();
        return rb;
    };
    trigger("a", {0, 0, 0});
    Rigidbody* b = trigger("b", {-4, 0, 0});
    trigger("c", {0.8f, 0, 0});
    struct Case {
        glm::vec3 bAt;
        Lines expected;
    };
    const Case cases[] = {
        {{-4, 0, 0}, {"a:TriggerEnter c", "c:TriggerEnter a"}},
        {{-0.9f, 0, 0}, {"a:TriggerEnter b", "b:TriggerEnter a", "a:TriggerStay c", "c:TriggerStay a"}},
        {{-0.9f, 0, 0}, {"a:TriggerStay b", "b:TriggerStay a", "a:TriggerStay c", "c:TriggerStay a"}},
        {{-4, 0, 0}, {"a:TriggerExit b", "b:TriggerExit a", "a:TriggerStay c", "c:TriggerStay a"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ContactLog::lines().clear();
        b->MovePosition(cases[i].bAt);
        Steps(1);
        EXPECT_EQ(ContactLog::lines(), cases[i].expected) << "step " << i;
    }
}

TEST_F(TriggerScene, TriggerIgnoresLayersTheMatrixSeparates) {
    mover->gameObject()->layer = 10;
    zone->gameObject()->layer = 9;
    Physics::IgnoreLayerCollision(9, 10);
    EXPECT_TRUE(Slide(0.25f, 12).empty());
}

TEST_F(TriggerScene, DisabledTriggerReportsNothingAndHidesFromQueries) {
    zone->SetEnabled(false);
    EXPECT_TRUE(Slide(0.25f, 12).empty());
    // The mover now sits inside the zone; only the mover is found there.
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 0.1f)), Lines{"mover"});
}

TEST_F(TriggerScene, TriggerOnAMovingBodyFollowsIt) {
    // A hit volume carried by the mover: a child trigger without a body of its own.
    GameObject* hitbox = Make("hitbox", {0, 0, 0});
    hitbox->transform()->SetParent(mover->transform(), false);
    hitbox->transform()->SetLocalPosition({0, 0, 2});
    auto* hb = hitbox->AddComponent<SphereCollider>();
    hb->radius = 0.25f;
    hb->SetIsTrigger(true);
    hitbox->AddComponent<ContactLog>();
    Box("target", {0, 0, 2}, {0.5f, 0.5f, 0.5f});
    // The target has no body, but the hit box rides on the mover's.
    const Lines lines = Slide(0.25f, 16);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "hitbox:TriggerEnter target"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "mover:TriggerEnter target"), lines.end())
        << "the body's object hears of its child's trigger";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "hitbox:TriggerExit target"), lines.end());
}

TEST_F(TriggerScene, PartsOfABodyAreFilteredOneByOneAndItsOwnTriggerIgnoresIt) {
    // The mover carries a second solid part on another layer and a hit box that overlaps its body.
    GameObject* arm = Make("arm", {0, 0, 0});
    arm->transform()->SetParent(mover->transform(), false);
    arm->layer = 11;
    arm->AddComponent<BoxCollider>()->size = glm::vec3(0.3f);
    GameObject* hitbox = Make("hitbox", {0, 0, 0});
    hitbox->transform()->SetParent(mover->transform(), false);
    auto* hb = hitbox->AddComponent<SphereCollider>();
    hb->radius = 0.5f;
    hb->SetIsTrigger(true);
    hitbox->AddComponent<ContactLog>();
    mover->gameObject()->layer = 10;
    zone->gameObject()->layer = 9;
    Physics::IgnoreLayerCollision(9, 10);
    const Lines lines = Slide(0.25f, 12);
    auto has = [&](const char* line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("zone:TriggerEnter arm")) << "the arm's layer meets the zone's";
    EXPECT_FALSE(has("zone:TriggerEnter mover")) << "the body's own layer is separated";
    EXPECT_TRUE(has("zone:TriggerEnter hitbox"));
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("hitbox:TriggerEnter mover"), std::string::npos) << l;
        EXPECT_EQ(l.find("hitbox:TriggerEnter arm"), std::string::npos) << l;
    }
}

}  // namespace

namespace {

// One step's delivery order, which replays depend on: exits of the last step's trigger pairs, then this
// step's trigger pairs in serial order whatever their phase, then collisions; in a pair the lower serial
// hears first.
TEST_F(PhysicsTest, AStepDeliversTriggerExitsThenTriggerPairsBySerialThenCollisions) {
    for (const char* name : {"zoneA", "zoneB"}) {
        BoxCollider* zone = Box(name, {name[4] == 'A' ? 0.0f : 10.0f, 0, 0}, {1, 1, 1});
        zone->SetIsTrigger(true);
        zone->gameObject()->AddComponent<ContactLog>();
    }
    Box("floor", {0, -10.5f, 0}, {20, 1, 20});
    auto mover = [&](const char* name, glm::vec3 at) {
        Rigidbody* b = Ball(name, at, 0.25f);
        b->isKinematic = true;
        b->gameObject()->AddComponent<ContactLog>();
        return b;
    };
    Rigidbody* leaver = mover("leaver", {0, 0, 0});
    mover("stayer", {10, 0, 0});
    Rigidbody* comer = mover("comer", {0, 0, 5});
    Ball("faller", {0, -9.75f, 0}, 0.25f)->gameObject()->AddComponent<ContactLog>();
    Steps(10);  // the faller settles on the floor
    ContactLog::lines().clear();
    leaver->MovePosition({0, 0, -5});
    comer->MovePosition({0, 0, 0});
    Steps(1);
    EXPECT_EQ(ContactLog::lines(),
              (Lines{"zoneA:TriggerExit leaver", "leaver:TriggerExit zoneA", "zoneA:TriggerEnter comer",
                     "comer:TriggerEnter zoneA", "zoneB:TriggerStay stayer", "stayer:TriggerStay zoneB",
                     "faller:CollisionStay floor"}));
}

// A crowd of hit volumes riding on moving bodies, among pillars: every step many pairs come, stay and go.
// Each volume notes what it hears, and the notes must tell one consistent story: a pair is entered when
// it was not touching, stays or exits when it was, every touching pair is heard again the next step
// (or exits), exits come first, and each group is in the pairs' serial order.
class CrowdNote : public engine::MonoBehaviour {
public:
    struct Heard {
        int phase;  // 0 enter, 1 stay, 2 exit
        std::uint64_t self, other;
    };
    static std::vector<Heard>& heard() {
        static std::vector<Heard> h;
        return h;
    }
    void OnTriggerEnter(Collider* c) override { Note(0, c); }
    void OnTriggerStay(Collider* c) override { Note(1, c); }
    void OnTriggerExit(Collider* c) override { Note(2, c); }

private:
    void Note(int phase, Collider* other) {
        heard().push_back({phase, GetComponent<BoxCollider>()->serial(), other->serial()});
    }
};

TEST_F(PhysicsTest, ACrowdsTriggerPairsComeStayAndGoConsistentlyAndInSerialOrderEveryStep) {
    for (float x : {-1.0f, 2.5f}) Box("pillar", {x, 0, 0.5f}, {0.6f, 2, 0.6f});
    std::vector<Rigidbody*> bodies;
    std::vector<BoxCollider*> volumes;
    for (int i = 0; i < 24; ++i) {
        Rigidbody* body = Ball("body" + std::to_string(i), {0, 0, 0}, 0.3f);
        body->isKinematic = true;
        GameObject* hit = Make("hit" + std::to_string(i), {0, 0, 0});
        hit->transform()->SetParent(body->transform(), false);
        hit->transform()->SetLocalPosition({0.5f, 0, 0});
        BoxCollider* box = hit->AddComponent<BoxCollider>();
        box->size = {0.8f, 0.6f, 0.8f};
        box->SetIsTrigger(true);
        hit->AddComponent<CrowdNote>();
        bodies.push_back(body);
        volumes.push_back(box);
    }
    // Each body circles its own spot on a tight grid, at its own speed.
    auto place = [&](int step) {
        for (int i = 0; i < 24; ++i) {
            const float a = 0.07f * step * (1 + i % 5) + i;
            const glm::vec3 spot{(i % 6) * 1.1f - 3.0f, 0, (i / 6) * 1.1f - 1.5f};
            bodies[static_cast<size_t>(i)]->MovePosition(spot + 0.6f * glm::vec3(std::cos(a), 0, std::sin(a)));
        }
    };
    using Key = std::pair<std::uint64_t, std::uint64_t>;  // (hearing volume, other)
    std::set<Key> touching;
    int enters = 0, stays = 0, exits = 0;
    for (int step = 0; step < 150; ++step) {
        place(step);
        // Switched off, a volume leaves its pairs without an exit; switched on again, it enters anew.
        if (step == 60 || step == 90)
            for (int i : {3, 11, 17}) {
                volumes[static_cast<size_t>(i)]->SetEnabled(step == 90);
                const std::uint64_t gone = volumes[static_cast<size_t>(i)]->serial();
                std::erase_if(touching, [&](const Key& k) { return k.first == gone || k.second == gone; });
            }
        CrowdNote::heard().clear();
        Steps(1);
        std::set<Key> now, heardOf;
        bool pastExits = false;
        Key lastPair{0, 0};
        for (const CrowdNote::Heard& h : CrowdNote::heard()) {
            const Key k{h.self, h.other};
            const Key pair{std::min(h.self, h.other), std::max(h.self, h.other)};
            ASSERT_TRUE(heardOf.insert(k).second) << "heard twice in step " << step;
            if (h.phase == 2) {
                ASSERT_FALSE(pastExits) << "an exit after the pairs of now in step " << step;
                ASSERT_TRUE(touching.count(k)) << "an exit of a pair that was not touching, step " << step;
                ++exits;
            } else {
                if (!pastExits) lastPair = {0, 0};
                pastExits = true;
                ASSERT_EQ(h.phase == 1, touching.count(k) == 1)
                    << (h.phase == 1 ? "a stay of a new pair" : "an enter of a touching pair") << ", step " << step;
                (h.phase == 1 ? stays : enters)++;
                now.insert(k);
            }
            ASSERT_LE(lastPair, pair) << "out of serial order in step " << step;
            lastPair = pair;
        }
        for (const Key& k : touching) ASSERT_TRUE(heardOf.count(k)) << "a touching pair went unheard, step " << step;
        touching = std::move(now);
    }
    // The crowd really churned.
    EXPECT_GT(enters, 300);
    EXPECT_GT(exits, 300);
    EXPECT_GT(stays, 1500);
}

// What a trigger volume counts as touching, shape by shape: spheres by their exact figures, other pairs
// within a hundredth (boxes with corners rounded by their margins); a volume off its object's centre
// only where the boxes round its part and the other meet, and then boxes with sharp corners.
struct TouchCase {
    const char* name;
    int zone;     // 0 box of 1, 1 sphere of radius 0.5, 2 upright capsule (radius 0.25, height 1),
                  // 3 box of 1 centred at x = 1
    int other;    // on a kinematic body: 0 box of 0.5, 1 sphere of radius 0.25, 2 capsule along x
    float x;      // the other's position on the x axis
    float turnY;  // the other's turn about y, in degrees
    bool touches;
};

class TriggerTouch : public PhysicsTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TriggerTouch, ReportsExactlyTheTouchingPairs) {
    const TouchCase& c = GetParam();
    GameObject* zoneGo = Make("zone", {0, 0, 0});
    Collider* zone = nullptr;
    if (c.zone == 0 || c.zone == 3) {
        auto* b = zoneGo->AddComponent<BoxCollider>();
        b->size = glm::vec3(1);
        if (c.zone == 3) b->center = {1, 0, 0};
        zone = b;
    } else if (c.zone == 1) {
        auto* s = zoneGo->AddComponent<SphereCollider>();
        s->radius = 0.5f;
        zone = s;
    } else {
        auto* k = zoneGo->AddComponent<CapsuleCollider>();
        k->radius = 0.25f;
        k->height = 1.0f;
        zone = k;
    }
    zone->SetIsTrigger(true);
    zoneGo->AddComponent<ContactLog>();
    GameObject* go = Make("other", {c.x, 0, 0});
    go->transform()->SetRotation(glm::angleAxis(glm::radians(c.turnY), glm::vec3(0, 1, 0)));
    if (c.other == 0) {
        go->AddComponent<BoxCollider>()->size = glm::vec3(0.5f);
    } else if (c.other == 1) {
        go->AddComponent<SphereCollider>()->radius = 0.25f;
    } else {
        auto* k = go->AddComponent<CapsuleCollider>();
        k->radius = 0.25f;
        k->height = 1.0f;
        k->direction = 0;
    }
    go->AddComponent<Rigidbody>()->isKinematic = true;
    Steps(1);
    const Lines& lines = ContactLog::lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "zone:TriggerEnter other") != lines.end(), c.touches)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerTouch,
    ::testing::Values(TouchCase{"sphere_sphere_in", 1, 1, 0.749f, 0, true},
                      TouchCase{"sphere_sphere_apart", 1, 1, 0.753f, 0, false},
                      TouchCase{"box_box_in", 0, 0, 0.749f, 0, true},
                      TouchCase{"box_box_within_slop", 0, 0, 0.758f, 0, true},
                      TouchCase{"box_box_apart", 0, 0, 0.765f, 0, false},
                      TouchCase{"box_turned_box_corner_in", 0, 0, 0.851f, 45, true},
                      TouchCase{"box_turned_box_rounded_corner_short", 0, 0, 0.8536f, 45, false},
                      TouchCase{"box_sphere_within_slop", 0, 1, 0.755f, 0, true},
                      TouchCase{"box_sphere_apart", 0, 1, 0.765f, 0, false},
                      TouchCase{"box_capsule_deep", 0, 2, 0.3f, 0, true},
                      TouchCase{"box_capsule_within_slop", 0, 2, 1.005f, 0, true},
                      TouchCase{"box_capsule_apart", 0, 2, 1.02f, 0, false},
                      TouchCase{"capsule_capsule_within_slop", 2, 2, 0.755f, 0, true},
                      TouchCase{"capsule_capsule_apart", 2, 2, 0.765f, 0, false},
                      TouchCase{"sphere_box_deep", 1, 0, 0.0f, 30, true},
                      TouchCase{"offset_box_sphere_in", 3, 1, 1.74f, 0, true},
                      TouchCase{"offset_box_sphere_apart", 3, 1, 1.755f, 0, false},
                      TouchCase{"offset_box_box_in", 3, 0, 1.748f, 0, true},
                      TouchCase{"offset_box_box_apart", 3, 0, 1.753f, 0, false},
                      TouchCase{"offset_box_turned_box_corner_in", 3, 0, 1.8516f, 45, true},
                      TouchCase{"offset_box_missed_on_the_other_side", 3, 1, -0.3f, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What each trigger pair hears in a step, keyed (hearing collider, other) by serial.
class PairNote : public engine::MonoBehaviour {
public:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    static std::set<Key>& heard() {
        static std::set<Key> h;
        return h;
    }
    void OnTriggerEnter(Collider* c) override { Note(c); }
    void OnTriggerStay(Collider* c) override { Note(c); }

private:
    void Note(Collider* other) { heard().insert({GetComponent<Collider>()->serial(), other->serial()}); }
};

// A scattered crowd of volumes of many sizes: round triggers riding on bodies (each body with a small
// solid ball of its own), fixed round triggers and fixed solid balls, on three layers of which two are
// separated, with two long walls and a long hit bar on a body that reach across the room. Spheres touch
// by their exact figures and the boxes lie square, so every pair that touches is known: each step every
// one of them, and no other, is heard, however the volumes lie along the room. Pairs within a few
// hundredths of touching are left out: there the shapes' rounding and the slop decide.
TEST_F(PhysicsTest, EveryTouchingTriggerPairOfAScatteredCrowdIsHeardAndNoOther) {
    Physics::IgnoreLayerCollision(11, 12);
    struct Volume {
        Collider* collider;
        Rigidbody* body;    // the body it moves with, if any
        Transform* placed;  // what a scatter places: its own transform or its body's
        glm::vec3 offset;   // from what is placed
        float radius;       // 0 for a box
        glm::vec3 half;     // a box's half size
        bool listens;       // has a PairNote of its own
        bool scattered;     // placed anew by each scatter
    };
    std::vector<Volume> crowd;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 90; ++i) {
        const bool trigger = i % 3 != 2, carried = i % 4 != 3;
        const float radius = 0.1f + 1.2f * unit(rng) * unit(rng);
        const int layer = std::array{0, 11, 12}[static_cast<std::size_t>(i % 3)];
        GameObject* go = Make("v" + std::to_string(i), {0, 0, 0}, layer);
        auto* s = go->AddComponent<SphereCollider>();
        s->radius = radius;
        s->SetIsTrigger(trigger);
        go->AddComponent<PairNote>();
        if (!carried) {
            crowd.push_back({s, nullptr, go->transform(), {0, 0, 0}, radius, {}, true, true});
            continue;
        }
        Rigidbody* body = Ball("carrier" + std::to_string(i), {0, 0, 0}, 0.05f, layer);
        body->isKinematic = true;
        go->transform()->SetParent(body->transform(), false);
        go->transform()->SetLocalPosition({0.3f, 0, 0});
        crowd.push_back({s, body, body->transform(), {0.3f, 0, 0}, radius, {}, true, true});
        auto* own = body->GetComponent<SphereCollider>();
        crowd.push_back({own, body, body->transform(), {0, 0, 0}, 0.05f, {}, false, false});
    }
    // Long in x, so that along x they stay open past everything else.
    for (float z : {-6.0f, 6.0f}) {
        BoxCollider* wall = Box("wall", {0, 0, z}, {30, 2, 0.4f});
        wall->gameObject()->AddComponent<PairNote>();
        crowd.push_back({wall, nullptr, wall->transform(), {0, 0, 0}, 0, {15, 1, 0.2f}, true, false});
    }
    Rigidbody* barBody = Ball("barCarrier", {0, 0, 0}, 0.05f);
    barBody->isKinematic = true;
    BoxCollider* bar = Box("bar", {0, 0, 0}, {24, 0.3f, 0.3f});
    bar->SetIsTrigger(true);
    bar->transform()->SetParent(barBody->transform(), false);
    bar->gameObject()->AddComponent<PairNote>();
    crowd.push_back({bar, barBody, barBody->transform(), {0, 0, 0}, 0, {12, 0.15f, 0.15f}, true, false});
    auto* barOwn = barBody->GetComponent<SphereCollider>();
    crowd.push_back({barOwn, barBody, barBody->transform(), {0, 0, 0}, 0.05f, {}, false, false});

    auto centre = [](const Volume& v) { return v.placed->position() + v.offset; };
    // Between the surfaces; negative inside each other. A box is a ball of radius 0 about its box.
    auto gap = [&](const Volume& a, const Volume& b) {
        const glm::vec3 apart = glm::max(glm::abs(centre(a) - centre(b)) - a.half - b.half, glm::vec3(0.0f));
        return glm::length(apart) - a.radius - b.radius;
    };
    int pairs = 0;
    for (int round = 0; round < 12; ++round) {
        for (Volume& v : crowd)
            if (v.scattered)
                v.placed->SetPosition({unit(rng) * 16 - 8, unit(rng) * 2 - 1, unit(rng) * 11 - 5.5f});
        barBody->transform()->SetPosition({unit(rng) * 4 - 2, unit(rng) * 2 - 1, unit(rng) * 8 - 4});
        PairNote::heard().clear();
        Steps(1);
        std::set<PairNote::Key> want, heard = PairNote::heard();
        for (const Volume& a : crowd)
            for (const Volume& b : crowd) {
                if (&a == &b || (!a.collider->isTrigger() && !b.collider->isTrigger())) continue;
                const PairNote::Key key{a.collider->serial(), b.collider->serial()};
                const float g = gap(a, b);
                if (std::fabs(g) < 0.06f) {
                    heard.erase(key);
                    continue;
                }
                if (!a.listens || g > 0) continue;
                if (!a.body && !b.body) continue;          // two fixed volumes
                if (a.body && a.body == b.body) continue;  // one body
                if (Physics::GetIgnoreLayerCollision(a.collider->gameObject()->layer,
                                                     b.collider->gameObject()->layer))
                    continue;
                want.insert(key);
            }
        EXPECT_EQ(heard, want) << "round " << round;
        pairs += static_cast<int>(want.size());
    }
    // The crowd is busy enough for the rule to mean something.
    EXPECT_GT(pairs, 12 * 40);
}

}  // namespace
