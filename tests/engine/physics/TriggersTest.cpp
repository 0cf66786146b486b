#include <algorithm>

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
