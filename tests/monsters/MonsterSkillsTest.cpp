// Monster skill components and small behaviours built in code: the summon parameters, the spawn's
// bombs after its caster's death, the self-destruction, the throw without a foe, the rolling ball in
// bullet time, the follower's steps and the debug collision log.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "monsters/Followers.h"
#include "monsters/Monster.h"
#include "monsters/MonsterBombs.h"
#include "monsters/MonsterSetup.h"
#include "monsters/MonsterSkills.h"
#include "tests/monsters/CreatureScene.h"

using namespace Tamble;
using framework::PlayerState;

namespace {

// Each test gets an empty bomb list and a recording bomb maker that stands in for the room's.
// Caster builds a monster around one skill component from a template, leaves the Monster in caster
// and returns the component. The tests then start the skill by hand and let time run with Seconds
// or Frames, so what happens between two checks depends on the spans passed there.
class MonsterSkillsTest : public creaturetest::CreatureScene {
protected:
    // A caster with a machine, a model and one skill object carrying component T.
    template <class T>
    T* Caster(const char* skill, nlohmann::json fields = nlohmann::json::object()) {
        // The type goes into the caller's own fields, so the one JSON object becomes the whole
        // component entry; a test passes just the values it wants to set.
        fields["type"] = engine::ShortTypeName<T>();
        nlohmann::json t = {
            {"name", "caster"},
            {"components",
             {{{"type", "Transform"}},
              {{"type", "Rigidbody"}, {"mass", 1}, {"useGravity", false}},
              {{"type", "CapsuleCollider"}, {"center", {0, 1, 0}}, {"radius", 0.4}, {"height", 2}},
              {{"type", "PlayerStateManager"}},
              {{"type", "Monster"}}}},
            {"children",
             {{{"name", "Model"}, {"components", {{{"type", "Transform"}}, {{"type", "Model"}}}}},
              {{"name", skill},
               {"components", {{{"type", "Transform"}}, {{"type", "SkillInfo"}}, fields}}}}}};
        engine::GameObject* go = engine::Instantiate(engine::Template(t), nullptr);
        caster = go->GetComponent<Monster>();
        return go->transform()->Find(skill)->gameObject()->GetComponent<T>();
    }
    // Checks before every frame and stops as soon as the gaze has started, so no extra frame of
    // turning slips in; after 10 frames it gives up and returns false.
    static bool RunUntilStarted(const GazeToTarget* gaze) {
        for (int i = 0; i < 10 && !gaze->start; ++i) Frames(1);
        return gaze->start;
    }
    struct Bomb {
        glm::vec3 at;
        float time;
        framework::AvatarBase* by;
    };
    // Must stay declared before bombMaker, which holds a reference to it, and scopedBombs, which
    // holds bombMaker's address: members are destroyed in reverse order, so the list goes last.
    std::vector<Bomb> bombs;
    // The room's bombs stand in as plain objects named "Bomb", each recorded when lit.
    struct Bombs : NullMonsterBombs {
        explicit Bombs(std::vector<Bomb>& out) : lit(out) {}
        void Light(glm::vec3 at, framework::AvatarBase* by, OnCreate onCreate) override {
            // The time is the scene's clock at lighting, which lets a test measure the gap from a
            // death. The avatar is kept as a plain pointer: do not follow it once the caster is
            // destroyed.
            lit.push_back({at, engine::Time::time(), by});
            auto* go = engine::GameObject::Create("Bomb");
            go->transform()->SetPosition(at);
            // The callback runs after the object is placed, so it finds the bomb already at its
            // start; an empty callback is allowed.
            if (onCreate) onCreate(go);
        }
        std::vector<Bomb>& lit;
    } bombMaker{bombs};
    const MonsterBombs::Scoped scopedBombs{&bombMaker};
    Monster* caster = nullptr;
};

TEST_F(MonsterSkillsTest, SummonParametersTakeTheCountThenEveryIdThatParses) {
    struct Case {
        std::vector<std::string> params;
        int count;
        std::vector<uint32_t> ids;
    };
    // A bad id is skipped without ending the list: in the fourth case -4 and 8.5 drop out and 7
    // stays. A bad count drops everything, so "x" before 101 leaves no ids at all. A leading plus
    // is accepted.
    const Case cases[] = {
        {{"2", "101", "x", "102"}, 2, {101, 102}},
        {{"2"}, 0, {}},  // a count alone is ignored
        {{"x", "101"}, 0, {}},
        {{"3", "-4", "7", "8.5", ""}, 3, {7}},
        {{"+2", "11", "12"}, 2, {11, 12}},
    };
    for (const Case& c : cases) {
        // A new component for each case, so no count or id carries over from the one before.
        SkillSummon s;
        s.SetParam(c.params);
        // The cases have 4, 1, 2, 5 and 3 parameters, all different, so the size alone tells which
        // one failed.
        EXPECT_EQ(s.summonCount, c.count) << c.params.size();
        EXPECT_EQ(s.summonTableIDList, c.ids) << c.params.size();
    }
}

TEST_F(MonsterSkillsTest, TheSpawnDropsItsBombsAtZeroOneAndTwoSecondsAfterTheDeath) {
    SkillSpawn* spawn = Caster<SkillSpawn>("S_spawn");
    ASSERT_NE(spawn, nullptr);
    caster->transform()->SetPosition({2, 0, 1});
    Seconds(0.5f);
    EXPECT_TRUE(bombs.empty());
    // Taken before SetDead, because the first bomb is due at zero seconds and is measured from
    // this moment.
    const float died = engine::Time::time();
    caster->SetDead(true);
    // Checked before any frame runs: the skill has to leave its parent within SetDead itself, or
    // destroying the caster on the next line would take it along.
    EXPECT_EQ(spawn->transform()->parent(), nullptr) << "detached, it outlives its caster";
    engine::Destroy(caster->gameObject());
    Seconds(2.5f);
    ASSERT_EQ(bombs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(bombs[i].time - died, static_cast<float>(i), 0.06f) << i;
        // The caster stood at x = 2 and is gone by now, so the later bombs need a position that
        // does not come from it.
        EXPECT_FLOAT_EQ(bombs[i].at.x, 2.f);
    }
    // Two more seconds would show a fourth bomb if the one-second series went on.
    Seconds(2.f);
    EXPECT_EQ(bombs.size(), 3u);
}

TEST_F(MonsterSkillsTest, TheSuicideKillsItsCasterAfterTheDelay) {
    SkillSuicide* s = Caster<SkillSuicide>("S_boom", {{"shootDelay", 0.5}});
    ASSERT_NE(s, nullptr);
    Seconds(0.1f);
    caster->GetComponentInChildren<framework::SkillInfo>()->BeginSkill();
    // The two waits bracket the 0.5 s delay: at 0.3 s the caster must still live, at 0.7 s it must
    // be dead.
    Seconds(0.3f);
    EXPECT_FALSE(caster->Dead());
    Seconds(0.4f);
    EXPECT_TRUE(caster->Dead());
}

TEST_F(MonsterSkillsTest, AThrowWithoutAFoeThrowsNothingAndOneWithAFoeLandsOnItsFloorSpot) {
    SkillThrow* t = Caster<SkillThrow>("S_throw", {{"shootDelay", 0.2}});
    ASSERT_NE(t, nullptr);
    Seconds(0.1f);
    auto* skill = caster->GetComponentInChildren<framework::SkillInfo>();
    skill->BeginSkill();
    Seconds(0.5f);
    EXPECT_TRUE(bombs.empty()) << "no foe in the scene";

    auto* hero = engine::GameObject::Create("MainPlayer");
    hero->tag = "TagFriend";
    hero->transform()->SetPosition({4, 1, 2});
    // The first cast is ended so that the second begins afresh and looks for a foe again.
    skill->EndSkill();
    skill->BeginSkill();
    // No frame has run since BeginSkill, so the target is picked at the start of the cast and not
    // at the throw. The foe's height of 1 is flattened to the floor.
    EXPECT_EQ(t->targetPos, glm::vec3(4, 0, 2));
    Seconds(0.4f);
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_FALSE(skill->bulletSkillCancelable);
    // The throw came 0.2 s into the 0.4 s wait, so about 2.4 s have passed since then, enough for
    // the 2 s flight.
    Seconds(2.2f);
    engine::GameObject* bomb = engine::GameObject::Find("Bomb");
    ASSERT_NE(bomb, nullptr);
    EXPECT_NEAR(bomb->transform()->position().x, 4.f, 0.05f) << "landed after its 2 s flight";
    EXPECT_NEAR(bomb->transform()->position().z, 2.f, 0.05f);
}

TEST_F(MonsterSkillsTest, ARollingBallStandsInBulletTimeButDistanceStillStopsIt) {
    // The speed curve is passed as JSON text with the value 4 at both 0 and 10, so the ball rolls
    // evenly for the whole test. At most 0.45 s of rolling covers 1.8, well short of the maximum
    // distance of 3.
    SkillRollingBall* ball = Caster<SkillRollingBall>(
        "S_roll", {{"shootDelay", 0.f}, {"speed", R"({"keys": [[0, 4], [10, 4]]})"}, {"maxDistance", 3.f}});
    ASSERT_NE(ball, nullptr);
    Seconds(0.1f);
    caster->GetComponentInChildren<framework::SkillInfo>()->BeginSkill();
    Seconds(0.2f);
    ASSERT_TRUE(ball->beginRolling);
    ASSERT_TRUE(ball->rollBox);
    const float x0 = ball->rollBox->transform()->position().x;
    Seconds(0.25f);
    const float x1 = ball->rollBox->transform()->position().x;
    EXPECT_NEAR(x1 - x0, caster->lookAt() * 1.f, 0.15f) << "4 per second along its caster's facing";
    caster->PsmNoAdd()->SetBulletTime(true);
    Seconds(0.25f);
    EXPECT_FLOAT_EQ(ball->rollBox->transform()->position().x, x1) << "held by bullet time";
    // The held ball cannot get there by itself, so it is put 3.5 from its starting point, beyond
    // the limit of 3.
    ball->rollBox->transform()->SetPosition({ball->rollingBeingPos.x + 3.5f, 0, 0});
    Seconds(0.05f);
    EXPECT_FALSE(ball->beginRolling) << "past its distance, also in bullet time";
}

TEST_F(MonsterSkillsTest, AFollowerStepsOnlyOnTheAxesWithAGapOfItsRadius) {
    auto* target = engine::GameObject::Create("Creature");
    auto* a = target->AddComponent<framework::AvatarBase>();
    struct Case {
        glm::vec3 start;
        glm::vec3 step;
    };
    // The target stands at the origin and each axis is judged alone against 1.5. From (2, 0.2)
    // only x steps, by 0.05; from (-2, -2) both axes step by the full 0.05, so a diagonal step is
    // longer than a straight one.
    const Case cases[] = {
        {{1.0f, 0, 0.5f}, {0, 0, 0}},       // within 1.5
        {{2.0f, 0, 0.2f}, {-0.05f, 0, 0}},  // only x has the gap
        {{-2.0f, 0, -2.0f}, {0.05f, 0, 0.05f}},
        {{1.5f, 0, 0.f}, {-0.05f, 0, 0}},  // exactly the radius moves
    };
    for (const Case& c : cases) {
        auto* go = engine::GameObject::Create("Coin");
        go->transform()->SetPosition(c.start);
        auto* f = go->AddComponent<ItemFollow>();
        // Marks the follower's delay as already over, so the single FixedUpdate called below moves
        // it at once.
        f->curDelTime = f->delTime;
        f->targeAvatar = a;
        f->FixedUpdate();
        const glm::vec3 moved = go->transform()->position() - c.start;
        EXPECT_NEAR(moved.x, c.step.x, 1e-5f) << c.start.x;
        EXPECT_NEAR(moved.z, c.step.z, 1e-5f) << c.start.x;
    }
}

TEST_F(MonsterSkillsTest, AGazeTurnsTheBoneAboutItsUprightAxisByHalfADegreeAFrameTowardsATarget) {
    // The head bone turns towards a foe beside or behind the model it sits on, never pitching. The model
    // faces the side of its look-at, so the foe is placed in the model's own frame once the gaze runs.
    struct Case {
        const char* where;
        glm::vec3 at;       // in the model's frame: +z ahead
        float yawAfterTen;  // degrees about the upright axis, positive towards +x; 0: either way
    };
    // Ten frames at half a degree give 5 degrees, far from reaching a foe at 90 or 180, so the
    // turn is never cut short by arriving. Straight behind, both ways round are equally long, so
    // only the size is checked.
    const Case cases[] = {
        {"straight behind", {0, 0, -5}, 0.f},
        {"to the right", {5, 0, 0}, 5.f},
        {"to the left", {-5, 0, 0}, -5.f},
    };
    for (const Case& c : cases) {
        // Caster's template has no bone under its model, so this one is written out with a Head
        // for GazeName to find.
        nlohmann::json t = {{"name", "caster"},
                            {"components",
                             {{{"type", "Transform"}},
                              {{"type", "Rigidbody"}, {"mass", 1}, {"useGravity", false}},
                              {{"type", "PlayerStateManager"}},
                              {{"type", "Monster"}}}},
                            {"children",
                             {{{"name", "Model"},
                               {"components", {{{"type", "Transform"}}, {{"type", "Model"}}}},
                               {"children", {{{"name", "Head"}, {"components", {{{"type", "Transform"}}}}}}}},
                              {{"name", "S_gaze"},
                               {"components",
                                {{{"type", "Transform"}},
                                 {{"type", "SkillInfo"}},
                                 {{"type", "GazeToTarget"}, {"GazeName", "Head"}, {"shootDelay", 0}}}}}}}};
        engine::GameObject* go = engine::Instantiate(engine::Template(t), nullptr);
        engine::Transform* head = go->transform()->Find("Model/Head");
        auto* gaze = go->GetComponentInChildren<GazeToTarget>();
        ASSERT_TRUE(head && gaze);
        auto* foe = engine::GameObject::Create("MainPlayer");
        foe->tag = "TagFriend";
        // A first place in world space, just so that the gaze has a foe to find when the skill
        // begins; the place that counts is set after it has started.
        foe->transform()->SetPosition(c.at);
        Seconds(0.1f);
        go->GetComponentInChildren<framework::SkillInfo>()->BeginSkill();
        ASSERT_TRUE(RunUntilStarted(gaze)) << c.where;
        foe->transform()->SetPosition(head->parent()->TransformPoint(c.at));
        // Clears whatever the head turned while the gaze was starting, so that the ten frames
        // below are counted from zero.
        head->SetLocalRotation(glm::quat(1, 0, 0, 0));
        Frames(10);
        const glm::vec3 forward = head->localRotation() * glm::vec3(0, 0, 1);
        EXPECT_NEAR(forward.y, 0.f, 1e-4f) << c.where << ": no pitch";
        // With x first and z second, straight ahead is 0 and a turn towards +x is positive, the
        // same sign as yawAfterTen.
        const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
        if (c.yawAfterTen == 0.f)
            EXPECT_NEAR(std::abs(yaw), 5.f, 0.05f) << c.where;
        else
            EXPECT_NEAR(yaw, c.yawAfterTen, 0.05f) << c.where;
        // Both go before the next case, so that its gaze cannot pick this foe; the frame
        // afterwards lets the removal take effect.
        engine::Destroy(go);
        engine::Destroy(foe);
        Frames(1);
    }
}

TEST_F(MonsterSkillsTest, TheCollisionLogIsADeveloperDebugLine) {
    auto* wall = engine::GameObject::Create("Wall");
    wall->AddComponent<engine::BoxCollider>()->size = {1, 4, 4};
    auto* ball = engine::GameObject::Create("Ball");
    // Ball and wall are both at the origin and gravity is off, so they overlap from the first step
    // and stay near each other without being moved.
    ball->transform()->SetPosition({0, 0, 0});
    ball->AddComponent<engine::Rigidbody>()->useGravity = false;
    ball->AddComponent<engine::SphereCollider>();
    ball->AddComponent<CollissionTest>();
    engine::Log::Capture cap;
    Seconds(0.2f);
    EXPECT_FALSE(cap.Contains("Ball hit Wall")) << "never in a player's run";
    // A fatal assertion needs a function returning void, which this lambda is; a failure leaves
    // only the lambda, not the test.
    auto withDev = [](bool dev) {
        engine::EngineOptions o;
        o.headless = true;
        o.logToFile = false;
        o.dev = dev;
        ASSERT_TRUE(engine::Engine::Instance().Init(o));
    };
    withDev(true);
    Seconds(0.2f);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Debug, "Ball hit Wall"));
    EXPECT_FALSE(cap.Contains(engine::LogLevel::Info, "hit"));
    // The engine is one shared instance, so developer mode is switched off again for the tests
    // that run after this one.
    withDev(false);
}

}  // namespace
