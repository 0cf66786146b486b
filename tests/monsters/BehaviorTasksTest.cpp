// The game's tree tasks on small creatures over a baked floor: walking, the candidate searches and their
// draws, teleporting, skill casts and the conditions.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TreeLoader.h"
#include "engine/bt/Variables.h"
#include "engine/core/Random.h"
#include "engine/nav/NavBake.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/SkillRange.h"
#include "hero/SkillRepeat.h"
#include "monsters/Monster.h"
#include "monsters/MonsterSetup.h"
#include "monsters/MovementTasks.h"
#include "monsters/SkillTasks.h"
#include "tests/framework/avatar/CreatureFixture.h"
#include "tests/support/LogRule.h"

using namespace Tamble;
using engine::bt::TaskStatus;
using framework::PlayerState;

namespace {

// A 12 x 12 floor, top at y = 0: the mesh covers x and z in [-6, 6].
const char* kFloor = R"({"name": "TaskFloor", "roots": [
  {"name": "Floor", "layer": "Floor", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "size": [12, 1, 12]}]}]})";

// Hands out scripted float draws (then the low end) and notes every range asked for.
class ScriptedRandom : public engine::IRandom {
public:
    // The vector behind asked is borrowed from the fixture, so the generator has to be gone before
    // the fixture is.
    ScriptedRandom(std::deque<float> floats, std::vector<std::pair<float, float>>* asked)
        : floats_(std::move(floats)), asked_(asked) {}
    // The top is exclusive, so the highest value is hi - 1: Range(2, 5) gives 4. An empty range
    // gives lo.
    int Range(int lo, int hi) override { return hi > lo ? hi - 1 : lo; }
    // Notes the range first, so a test can check the order of draws, then hands out the next
    // scripted value as it stands. The value isn't clamped to the range, so a script may hold
    // numbers outside it. With the script used up it gives lo.
    float Range(float lo, float hi) override {
        asked_->emplace_back(lo, hi);
        if (floats_.empty()) return lo;
        const float v = floats_.front();
        floats_.pop_front();
        return v;
    }
    float value() override { return 0.f; }
    void Seed(std::uint64_t) override {}

private:
    std::deque<float> floats_;
    std::vector<std::pair<float, float>>* asked_;
};

// Common ground of the tests: the creature fixture with the monster types registered and a baked
// floor loaded. A test either runs a tree through Run and frames, or builds a task by hand, sets
// its avatar and calls it directly, which leaves out the calls a tree would make.
class TaskTest : public creature_test::CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        engine::bt::BehaviorTree::RegisterComponent();
        RegisterMonsterTypes();
        engine::bt::GlobalVariables::Instance().Reset();
        engine::bt::BehaviorLibrary::Instance().Reset();
        std::vector<std::uint8_t> bytes;
        std::string error;
        // Baking turns the level's JSON into mesh bytes, and loading makes them the mesh in use.
        // Both are asserted, because without a mesh the searches and walks below would fail for
        // the wrong reason.
        ASSERT_TRUE(engine::BakeLevelNavMesh(kFloor, bytes, &error)) << error;
        ASSERT_TRUE(engine::LoadLevelNavMesh("TaskFloor", bytes, &error)) << error;
    }
    void TearDown() override {
        // Dropped first, because a ScriptedRandom holds a pointer to asked, which dies with this
        // fixture.
        engine::Random::SetGenerator(nullptr);
        engine::bt::BehaviorLibrary::Instance().Reset();
        engine::NavMesh::Clear();
        CreatureTest::TearDown();
    }
    // Installs a new script in place of the running one. The notes in asked are not cleared, so
    // counts and indexes go on from earlier scripts of the same test.
    void Script(std::deque<float> floats) {
        engine::Random::SetGenerator(std::make_unique<ScriptedRandom>(std::move(floats), &asked));
    }
    // A monster with a body, an agent and the skill "S_test" (cool-down 1 s).
    Monster* MakeMonster(const char* name, glm::vec3 at) {
        auto* root = engine::GameObject::Create(name);
        root->SetActive(false);
        root->transform()->SetPosition(at);
        auto* model = engine::GameObject::Create("Model");
        model->transform()->SetParent(root->transform(), false);
        model->AddComponent<framework::Model>();
        nlohmann::json fields = {{"controller", "fixture_creature"}};
        engine::JsonReadVisitor reader(fields);
        model->AddComponent<engine::Animator>()->Visit(reader);
        // The machine and the agent before the avatar, as a template lists them.
        root->AddComponent<framework::PlayerStateManager>();
        root->AddComponent<engine::NavMeshAgent>();
        Monster* m = root->AddComponent<Monster>();
        root->SetActive(true);
        // The body gets the position as well as the transform, so physics starts from the same
        // place.
        m->rig()->SetPosition(at);
        auto* skillGo = engine::GameObject::Create("S_test");
        skillGo->transform()->SetParent(m->transform(), false);
        auto* info = skillGo->AddComponent<framework::SkillInfo>();
        skillGo->AddComponent<framework::SkillCoolDown>()->CdTotal = 1.f;
        // The slot makes the skill known to the state machine; the tasks ask for it as S_test.
        framework::SkillControlInfo slot;
        slot.skillInfo = info;
        m->PsmNoAdd()->skillList.push_back(slot);
        return m;
    }
    // The tag matters: the distance condition that is given targetTag TagFriend finds the hero by
    // it.
    framework::AvatarBase* MakeHero(glm::vec3 at) {
        auto* h = MakeCreature<framework::AvatarBase>("MainPlayer", at);
        h->gameObject()->tag = "TagFriend";
        return h;
    }
    // Runs `root` (a node) as the tree of `go`, with the variable "Hero" set to `hero`.
    engine::bt::BehaviorTree* Run(engine::GameObject* go, nlohmann::json root, engine::GameObject* hero) {
        // Found is left unset, so nodes that aim at it have no target; other nodes write their
        // result to it, to Count or to Right.
        nlohmann::json doc = {{"variables",
                               {{{"name", "Hero"}, {"type", "GameObject"}},
                                {{"name", "Found"}, {"type", "GameObject"}},
                                {{"name", "Count"}, {"type", "Int"}, {"value", 0}},
                                {{"name", "Right"}, {"type", "Bool"}, {"value", false}}}},
                              {"root", std::move(root)}};
        const std::string name = "T" + std::to_string(++trees);
        auto tree = engine::bt::BehaviorLibrary::Instance().Add(name, doc);
        EXPECT_TRUE(tree) << doc.dump();
        auto* bt = go->AddComponent<engine::bt::BehaviorTree>();
        bt->SetExternalBehavior(tree);
        // Hero has to be set after the tree is attached, which brings its variables, and before it
        // is enabled, since tasks may read their target as they start.
        bt->SetVariableValue("Hero", engine::Ref<engine::GameObject>(hero));
        bt->EnableBehavior();
        return bt;
    }
    // Steps one frame at a time and stops at the first finished status. False means the tree was
    // still running after the given frames, which callers treat as a failed test.
    static bool RunUntilDone(engine::bt::BehaviorTree* bt, int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            if (bt->executionStatus() == TaskStatus::Success || bt->executionStatus() == TaskStatus::Failure)
                return true;
        }
        return false;
    }
    std::vector<std::pair<float, float>> asked;
    int trees = 0;
};

// The slime starts left of the hero, so with offsetX 1.2 the aim is x 3 - 1.2 = 1.8, z 0.5. Both
// scripted draws are 0, which keeps chance out of the aim.
TEST_F(TaskTest, SeekWalksThePathToTheSideOfTheTarget) {
    Monster* slime = MakeMonster("slime", {-4.f, 0.f, 0.f});
    framework::AvatarBase* hero = MakeHero({3.f, 0.f, 0.5f});
    Script({0.f, 0.f});  // offsetZ 0, side value 0
    auto* bt =
        Run(slime->gameObject(),
            {{"type", "Seek"}, {"target", {{"var", "Hero"}}}, {"offsetX", 1.2}, {"offsetZRandomRange", 0.3}},
            hero->gameObject());
    Frames(2);
    EXPECT_EQ(slime->PsmNoAdd()->CurStateType(), PlayerState::MoveToTarget);
    ASSERT_TRUE(RunUntilDone(bt, 400));
    EXPECT_EQ(bt->executionStatus(), TaskStatus::Success);
    const glm::vec3 p = slime->transform()->position();
    // Left of the hero (it came from the left), at its offset, level with it.
    EXPECT_NEAR(p.x, 3.f - 1.2f, 0.25f);
    EXPECT_NEAR(p.z, 0.5f, 0.25f);
    // The z offset was drawn before the side value.
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], (std::pair<float, float>(-0.3f, 0.3f)));
    EXPECT_EQ(asked[1], (std::pair<float, float>(-1.f, 1.f)));
}

TEST_F(TaskTest, AHurtCreatureFailsItsMoveOnTheNextTick) {
    Monster* slime = MakeMonster("slime", {-4.f, 0.f, 0.f});
    framework::AvatarBase* hero = MakeHero({4.f, 0.f, 0.f});
    auto* bt =
        Run(slime->gameObject(), {{"type", "MoveTo"}, {"target", {{"var", "Hero"}}}, {"offset", {0, 0, 0}}},
            hero->gameObject());
    Frames(3);
    // Running has to be seen before the hit, or a walk that failed for another reason would pass
    // as well. After the forced Hurt state a single frame must be enough to end the task.
    ASSERT_EQ(bt->executionStatus(), TaskStatus::Running);
    slime->PsmNoAdd()->ChangeState(PlayerState::Hurt, true);
    Frames(1);
    EXPECT_EQ(bt->executionStatus(), TaskStatus::Failure);
}

TEST_F(TaskTest, DestinationsAreRefusedWhileHurtOrCastingAndCloseOnesKeepTheWalk) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn,
                                           "Creature \"m\" has no animation state \"standup\"");
    Monster* m = MakeMonster("m", {0.f, 0.f, 0.f});
    // The task is used without a tree, so the avatar and the agent it works on are set by hand.
    MoveTo task;
    task.avatar = m;
    task.navMeshAgent = m->GetComponent<engine::NavMeshAgent>();
    EXPECT_TRUE(task.SetDestination({3.f, 0.f, 0.f}, nullptr));
    ASSERT_TRUE(task.destination_cur.has_value());
    // The new point is about 0.14 away (0.1 in x and in z), so the call reports success but keeps
    // the old destination and with it the running walk.
    EXPECT_TRUE(task.SetDestination({3.1f, 0.f, 0.1f}, nullptr));
    EXPECT_FLOAT_EQ(task.destination_cur->x, 3.f);  // within 0.2: untouched
    for (PlayerState s : {PlayerState::Hurt, PlayerState::StandUp, PlayerState::Die, PlayerState::Skill,
                          PlayerState::SkillReset}) {
        m->PsmNoAdd()->ChangeState(s, true);
        EXPECT_FALSE(task.SetDestination({-3.f, 0.f, 0.f}, nullptr)) << framework::PlayerStateName(s);
    }
    // Back to Idle, so that the refusal after this can come from the path and not from the state.
    m->PsmNoAdd()->ResetStateToIdle();
    EXPECT_FALSE(task.SetDestination({30.f, 0.f, 0.f}, nullptr)) << "no complete path off the mesh";
    task.Stop();
}

// The offset is halved until the point lies on the mesh, at most three times; the fourth candidate
// is used whether it fits or not. From x 30 the offset 2 goes to 1, 0.5 and 0.25, so the result is
// 30.25 although the floor ends at 6.
TEST_F(TaskTest, TheHalvingSearchUsesItsFourthCandidateWhenNoneIsOnTheMesh) {
    struct Case {
        glm::vec3 around, offset, point, offsetAfter;
    };
    const Case cases[] = {
        {{0, 0, 0}, {3, 0, 2}, {3, 0, 2}, {3, 0, 2}},                    // first on the mesh
        {{0, 0, 0}, {16, 0, 0}, {4, 0, 0}, {4, 0, 0}},                   // 16, 8 (over 1 off), then 4
        {{30, 0, 0}, {2, 0, 2}, {30.25f, 0, 0.25f}, {0.25f, 0, 0.25f}},  // halved three times
    };
    MoveDiffToTarget m;
    for (const Case& c : cases) {
        // The search writes the offset it ended with back into its argument, so each case needs a
        // copy of its own.
        glm::vec3 off = c.offset;
        const glm::vec3 p = MoveDiffToTarget::HalvingSearch(m, c.around, off);
        EXPECT_NEAR(p.x, c.point.x, 1e-5f);
        EXPECT_NEAR(p.z, c.point.z, 1e-5f);
        EXPECT_EQ(p.y, 0.f);
        EXPECT_NEAR(off.x, c.offsetAfter.x, 1e-5f);
        EXPECT_NEAR(off.z, c.offsetAfter.z, 1e-5f);
    }
}

// The drawn offset gives the distances and the creature's place gives the signs. For a creature at
// (3, 0, -2) the offset (2, 0, 1) becomes (2, 0, -1), so the point falls on the side where it
// already stands.
TEST_F(TaskTest, OffsetsLieOnTheCreaturesSideOfTheTarget) {
    struct Case {
        glm::vec3 self, target;
        glm::vec3 point;
    };
    // Drawn offset (2, 0, 1): x turns towards the creature, z too.
    const Case cases[] = {
        {{-3, 0, 2}, {0, 0, 0}, {-2, 0, 1}},   // left of it and above
        {{3, 0, 2}, {0, 0, 0}, {2, 0, 1}},     // right, above
        {{3, 0, -2}, {0, 0, 0}, {2, 0, -1}},   // right, below
        {{-3, 0, 0}, {0, 0, 0}, {-2, 0, -1}},  // level: z is negated unless the target is below
    };
    for (const Case& c : cases) {
        Monster* self = MakeMonster("self", c.self);
        auto* target = engine::GameObject::Create("target");
        target->transform()->SetPosition(c.target);
        MoveDiffToTarget task;
        task.avatar = self;
        task.target.SetValue(engine::Ref<engine::GameObject>(target));
        // Equal ends leave a draw nothing to choose, so the side rule is tested without a script.
        task.minOffset = task.maxOffset = {2, 0, 1};
        const glm::vec3 p = task.OffsetPoint();
        EXPECT_NEAR(p.x, c.point.x, 1e-5f);
        EXPECT_NEAR(p.z, c.point.z, 1e-5f);
    }
}

// With the target at x 0 and offsetX 1.5 the two candidates are x -1.5 and x 1.5. ToNearby takes
// the creature's own side, ToTheLeft and ToTheRight ignore where it stands, and ToRandom goes by
// the sign of randomVal: 0.5 picks the right, -0.5 the left.
TEST_F(TaskTest, SeekSidesFollowItsLocation) {
    struct Case {
        int location;
        float randomVal;
        float selfX;
        float expectX;
    };
    const Case cases[] = {
        {Seek::ToNearby, 0.f, -3.f, -1.5f},  // from the left: the left side
        {Seek::ToNearby, 0.f, 3.f, 1.5f},
        {Seek::ToTheLeft, 0.f, 3.f, -1.5f},  // left first, whatever side it stands on
        {Seek::ToTheRight, 0.f, -3.f, 1.5f},
        {Seek::ToRandom, 0.5f, -3.f, 1.5f},
        {Seek::ToRandom, -0.5f, 3.f, -1.5f},
    };
    auto* target = engine::GameObject::Create("target");
    for (const Case& c : cases) {
        Monster* self = MakeMonster("self", {c.selfX, 0.f, 0.f});
        Seek task;
        task.avatar = self;
        task.target.SetValue(engine::Ref<engine::GameObject>(target));
        task.location = c.location;
        task.randomVal = c.randomVal;
        task.offsetX.SetValue(1.5f);
        EXPECT_FLOAT_EQ(task.SeekPoint().x, c.expectX) << c.location << " " << c.selfX;
    }
    // Both sides off the mesh: the target itself.
    target->transform()->SetPosition({5.5f, 0.f, 0.f});
    Monster* self = MakeMonster("far", {0.f, 0.f, 0.f});
    Seek task;
    task.avatar = self;
    task.target.SetValue(engine::Ref<engine::GameObject>(target));
    task.offsetX.SetValue(14.f);  // 19.5 and -8.5: both more than 1 off the mesh
    EXPECT_FLOAT_EQ(task.SeekPoint().x, 5.5f);
}

TEST_F(TaskTest, TeleportLandsBehindTheTargetsFacing) {
    // Both facings are tried because behind depends on them: facing 1 lands at x -1.5, facing -1
    // at x 1.5. The first draw is the way back, the second the z offset, so the script's order
    // matters.
    for (float facing : {1.f, -1.f}) {
        Monster* m = MakeMonster("jumper", {-4.f, 0.f, -4.f});
        framework::AvatarBase* hero = MakeHero({0.f, 0.f, 0.f});
        hero->SetLookAt(facing);
        Script({0.5f, 0.25f});  // back 1 + 0.5, z + 0.25
        Teleport task;
        task.avatar = m;
        task.target.SetValue(engine::Ref<engine::GameObject>(hero->gameObject()));
        EXPECT_EQ(task.OnUpdate(), TaskStatus::Success);
        EXPECT_FLOAT_EQ(m->transform()->position().x, -facing * 1.5f);
        EXPECT_FLOAT_EQ(m->transform()->position().z, 0.25f);
        EXPECT_EQ(m->PsmNoAdd()->CurStateType(), PlayerState::Idle);
    }
}

// The hero stands 14 past the floor's edge, so no candidate near it can be on the mesh. Five z
// draws are tested and dropped; the sixth, 0.6, is taken as it is, so the jump ends off the floor
// at x 20, z 0.6 and still reports success.
TEST_F(TaskTest, TeleportUsesItsSixthDrawUntested) {
    Monster* m = MakeMonster("jumper", {0.f, 0.f, 0.f});
    framework::AvatarBase* hero = MakeHero({20.f, 0.f, 0.f});  // off the mesh
    Script({0.f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    Teleport task;
    task.avatar = m;
    task.target.SetValue(engine::Ref<engine::GameObject>(hero->gameObject()));
    EXPECT_EQ(task.OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(asked.size(), 7u);  // the back draw, then six z draws
    EXPECT_FLOAT_EQ(m->transform()->position().x, 20.f);
    EXPECT_FLOAT_EQ(m->transform()->position().z, 0.6f);
    // In a skill it refuses unless interruptible.
    m->PsmNoAdd()->ChangeState(PlayerState::Skill, true);
    EXPECT_EQ(task.OnUpdate(), TaskStatus::Failure);
    task.skillInterruptable.SetValue(true);
    // The script is used up by now, so these draws return the low end of their range; the status
    // is all that counts here.
    EXPECT_EQ(task.OnUpdate(), TaskStatus::Success);
}

TEST_F(TaskTest, ASkillOnCoolDownFailsAtOnceAndTheNoResetCastEndsEarlier) {
    Monster* m = MakeMonster("caster", {0.f, 0.f, 0.f});
    Frames(1);
    UseSkill full;
    full.avatar = m;
    full.skillName = "S_test";
    UseSkillWithoutReset quick;
    quick.avatar = m;
    quick.skillName = "S_test";
    // OnStart makes the cast, and a skill that isn't null means it was accepted. The direct calls
    // below stand in for the ticks a tree would make.
    full.OnStart();
    ASSERT_TRUE(full.skill);
    EXPECT_EQ(m->PsmNoAdd()->CurStateType(), PlayerState::Skill);
    EXPECT_EQ(full.OnUpdate(), TaskStatus::Running);
    // The cast ends (the fixture's clip is 0.5 s); SkillReset follows for 0.15 s.
    for (int i = 0; i < 80 && m->PsmNoAdd()->CurStateType() == PlayerState::Skill; ++i) Frames(1);
    ASSERT_EQ(m->PsmNoAdd()->CurStateType(), PlayerState::SkillReset);
    // In SkillReset the full cast is still running, while the other kind already counts its skill
    // as ended. That is the difference the test is after; quick itself is not started, just asked.
    EXPECT_EQ(full.OnUpdate(), TaskStatus::Running);
    EXPECT_TRUE(quick.bSkillEnd());
    // Cast again at once: on cool-down, refused; the plain cast forgets its skill and fails.
    m->PsmNoAdd()->ResetStateToIdle();
    // The cool-down is 1 s and the clip took 0.5 s, so the second cast comes too early. Idle was
    // restored first, which leaves the cool-down as the reason for the refusal.
    full.OnStart();
    EXPECT_FALSE(full.skill);
    EXPECT_EQ(full.OnUpdate(), TaskStatus::Failure);
}

TEST_F(TaskTest, RandomRepeaterCountStaysBelowItsMaximum) {
    Monster* m = MakeMonster("counter", {0.f, 0.f, 0.f});
    // The real generator is needed here, since the scripted one would give the same number each
    // time; the fixed seed keeps the run repeatable.
    engine::Random::SetGenerator(nullptr);
    engine::Random::Seed(7);
    auto* bt = Run(m->gameObject(),
                   {{"type", "Repeater"},
                    {"count", 200},
                    {"children",
                     {{{"type", "RandomRepeaterCount"},
                       {"RepeatCount", {{"var", "Count"}}},
                       {"MinCount", 2},
                       {"Maxcount", 5}}}}},
                   nullptr);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        Frames(1);
        seen.insert(std::get<int>(bt->GetVariable("Count")->value));
    }
    // Maxcount 5 is exclusive. The declared start value 0 would show up in the set too, so this
    // also proves that Count was written before the first reading.
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
}

TEST_F(TaskTest, DistanceConditionsIncludeTheirLowerEdges) {
    Monster* m = MakeMonster("watcher", {0.f, 0.f, 0.f});
    framework::AvatarBase* hero = MakeHero({1.f, 0.f, 0.5f});
    struct Case {
        nlohmann::json node;
        glm::vec3 heroAt;
        TaskStatus want;
    };
    // The rectangle includes its low edges and leaves out the high ones: z -1 is in, z 1 and x 2
    // are out. The XZ test still takes a target exactly x away, while 1.01 against x 1 is too far.
    const Case cases[] = {
        {{{"type", "WithinDistanceXZ"},
          {"targetObject", {{"var", "Hero"}}},
          {"x", 1.0},
          {"z", 1.0},
          {"returnedObject", {{"var", "Found"}}}},
         {1.f, 0.f, 0.5f},
         TaskStatus::Success},  // exactly x away
        {{{"type", "WithinDistanceXZ"}, {"targetTag", "TagFriend"}, {"x", 1.0}, {"z", 1.0}},
         {1.01f, 0.f, 0.f},
         TaskStatus::Failure},
        // A 2 x 2 rectangle ahead (facing +x), centred at x = 1: [0, 2) by [-1, 1).
        {{{"type", "WithinDistanceByRect"}, {"targetObject", {{"var", "Hero"}}}, {"Range", {2, 2, 2}}},
         {0.f, 0.f, -1.f},
         TaskStatus::Success},
        {{{"type", "WithinDistanceByRect"}, {"targetObject", {{"var", "Hero"}}}, {"Range", {2, 2, 2}}},
         {2.f, 0.f, 0.f},
         TaskStatus::Failure},
        {{{"type", "WithinDistanceByRect"}, {"targetObject", {{"var", "Hero"}}}, {"Range", {2, 2, 2}}},
         {0.5f, 0.f, 1.f},
         TaskStatus::Failure},
    };
    for (const Case& c : cases) {
        hero->transform()->SetPosition(c.heroAt);
        m->SetLookAt(1.f);
        auto* bt = Run(m->gameObject(), c.node, hero->gameObject());
        Frames(1);
        EXPECT_EQ(bt->executionStatus(), c.want) << c.node.dump();
        // Removed at once, so the next case doesn't run with two trees on the creature.
        engine::DestroyImmediate(bt);
    }
}

TEST_F(TaskTest, MonsterConditionsAndWakeUp) {
    Monster* m = MakeMonster("pack", {0.f, 0.f, 0.f});
    // The shared group index ties the two monsters together: waking one must wake the other.
    m->SetGroupIndex(2);
    Monster* other = MakeMonster("packmate", {1.f, 0.f, 0.f});
    other->SetGroupIndex(2);
    // Runs a single node as a tree for one frame and gives its status. The conditions and one-tick
    // tasks asked here are finished by then.
    auto status = [&](nlohmann::json node) {
        auto* bt = Run(m->gameObject(), node, nullptr);
        Frames(1);
        const TaskStatus s = bt->executionStatus();
        engine::DestroyImmediate(bt);
        return s;
    };
    EXPECT_EQ(status({{"type", "IsMonsterWakeup"}}), TaskStatus::Failure);
    EXPECT_EQ(status({{"type", "MonsterWakeup"}}), TaskStatus::Success);
    EXPECT_TRUE(other->wakeup());
    // Fails on the fresh monster and holds once its health share is down to 0.9.
    EXPECT_EQ(status({{"type", "CheckPlayerHp"}}), TaskStatus::Failure);
    m->SetHpPercentage(0.9f);
    EXPECT_EQ(status({{"type", "CheckPlayerHp"}}), TaskStatus::Success);
    other->creater = m;
    // One summoned monster exists from here on. The condition holds while the count is below
    // SummonNumber: 1 < 1 fails, 1 < 2 succeeds.
    EXPECT_EQ(status({{"type", "GetSummonNumber"}, {"SummonNumber", 1}}), TaskStatus::Failure);
    EXPECT_EQ(status({{"type", "GetSummonNumber"}, {"SummonNumber", 2}}), TaskStatus::Success);
    EXPECT_EQ(status({{"type", "CheckPlayerState"}, {"stateList", {static_cast<int>(PlayerState::Idle)}}}),
              TaskStatus::Success);
}

// The second node carries other settings but finds the component in place. It still succeeds, so
// the sequence ends well, and the first settings stay.
TEST_F(TaskTest, TheRepeatComponentIsAddedOncePerObject) {
    Monster* m = MakeMonster("repeater", {0.f, 0.f, 0.f});
    auto* bt = Run(m->gameObject(),
                   {{"type", "Sequence"},
                    {"children",
                     {{{"type", "AddBehaviorComponent"},
                       {"shootDelay", 0.5},
                       {"lifeTime", 0.4},
                       {"skillName", "S_test"}},
                      {{"type", "AddBehaviorComponent"}, {"shootDelay", 9}, {"skillName", "other"}}}}},
                   nullptr);
    Frames(1);
    EXPECT_EQ(bt->executionStatus(), TaskStatus::Success);
    auto repeats = m->gameObject()->GetComponents<UseRepeatSkill>();
    ASSERT_EQ(repeats.size(), 1u);
    EXPECT_EQ(repeats[0]->repeatSkillName, "S_test");
    EXPECT_FLOAT_EQ(repeats[0]->shootDelay, 0.5f);
    // With a shootDelay of 0.5 s the copies fall at 0.5 s and 1.0 s; a third would need 1.5 s.
    Frames(45);  // a little over 1.1 s: two copies cast
    EXPECT_EQ(repeats[0]->repeats, 2);
}

// A walk ends where its rule points, or the task fails when there is nothing to walk to.
TEST_F(TaskTest, MovementTasksEndWhereTheirRulesPoint) {
    struct Case {
        const char* what;
        nlohmann::json node;
        glm::vec3 self, hero;
        std::deque<float> draws;
        TaskStatus want;
        glm::vec3 end;  // checked on success
    };
    const nlohmann::json hero = {{"var", "Hero"}}, none = {{"var", "Found"}};
    // The expected ends can be worked out by hand. For the slant, the hero at (-3, 0, -4) is 5
    // away, so 2.5 the other way is (1.5, 0, 2). In the disc the angle is a quarter turn and the
    // radius 2 * sqrt(0.25) = 1, which gives (0, 0, 1). On the rim half a turn from x -1 gives -3,
    // and x 4 + 4 = 8 is off the floor, so that creature stays.
    const Case cases[] = {
        {"back, away from the hero",
         {{"type", "MoveBack"}, {"backDistance", 3}, {"target", hero}},
         {0, 0, 0},
         {2, 0, 0},
         {},
         TaskStatus::Success,
         {-3, 0, 0}},
        {"back along the slant",
         {{"type", "MoveBack"}, {"backDistance", 2.5}, {"target", hero}},
         {0, 0, 0},
         {-3, 0, -4},
         {},
         TaskStatus::Success,
         {1.5f, 0, 2}},
        {"back without a target",
         {{"type", "MoveBack"}, {"backDistance", 3}, {"target", none}},
         {0, 0, 0},
         {2, 0, 0},
         {},
         TaskStatus::Failure,
         {}},
        {"back off the floor",
         {{"type", "MoveBack"}, {"target", hero}},
         {0, 0, 0},
         {2, 0, 0},
         {},
         TaskStatus::Failure,
         {}},
        // From the hero's side, the distance and the walk's threshold beyond it.
        {"flee",
         {{"type", "Flee"}, {"fleedDistance", 3}, {"target", hero}},
         {0, 0, 0},
         {2, 0, 0},
         {},
         TaskStatus::Success,
         {2 - 3.2f, 0, 0}},
        {"flee off the floor",
         {{"type", "Flee"}, {"target", hero}},
         {0, 0, 0},
         {2, 0, 0},
         {},
         TaskStatus::Failure,
         {}},
        {"flee without a target",
         {{"type", "Flee"}, {"fleedDistance", 3}, {"target", none}},
         {0, 0, 0},
         {2, 0, 0},
         {},
         TaskStatus::Failure,
         {}},
        // Angle first, then the share of the radius (its square root: even over the disc).
        {"random in the disc",
         {{"type", "RandomMove"}, {"radius", 2}},
         {0, 0, 0},
         {5, 0, 5},
         {1.5707964f, 0.25f},
         TaskStatus::Success,
         {0, 0, 1}},
        {"random on the rim",
         {{"type", "RandomMove"}, {"radius", 2}, {"onTheEdge", true}},
         {-1, 0, 0},
         {5, 0, 5},
         {3.1415927f},
         TaskStatus::Success,
         {-3, 0, 0}},
        {"random off the floor stays",
         {{"type", "RandomMove"}, {"radius", 4}, {"onTheEdge", true}},
         {4, 0, 0},
         {5, 0, 5},
         {0.f},
         TaskStatus::Success,
         {4, 0, 0}},
        // The offset (2, 0, 2) turned to the creature's side of the hero (left of it and below); the
        // "self" kinds aim at their target exactly as their bases do.
        {"diff to the target",
         {{"type", "MoveDiffToTarget"}, {"minOffset", {2, 0, 2}}, {"maxOffset", {2, 0, 2}}, {"target", hero}},
         {0, 0, 0},
         {3, 0, 1},
         {},
         TaskStatus::Success,
         {1, 0, -1}},
        {"diff to self",
         {{"type", "MoveDiffToSelf"}, {"minOffset", {2, 0, 2}}, {"maxOffset", {2, 0, 2}}, {"target", hero}},
         {0, 0, 0},
         {3, 0, 1},
         {},
         TaskStatus::Success,
         {1, 0, -1}},
        {"offset to self",
         {{"type", "MoveOffsetToSelf"}, {"minOffset", {2, 0, 2}}, {"maxOffset", {2, 0, 2}}, {"target", hero}},
         {0, 0, 0},
         {3, 0, 1},
         {},
         TaskStatus::Success,
         {1, 0, -1}},
    };
    for (const Case& c : cases) {
        Monster* self = MakeMonster("walker", c.self);
        framework::AvatarBase* target = MakeHero(c.hero);
        // Cases without draws install an empty script, so a draw gives the low end; with equal
        // offset bounds that is the bound itself.
        Script(c.draws);
        nlohmann::json node = c.node;
        node["arriveDistance"] = 0.05;  // close enough to tell the flight's threshold apart
        auto* bt = Run(self->gameObject(), node, target->gameObject());
        ASSERT_TRUE(RunUntilDone(bt, 600)) << c.what;
        EXPECT_EQ(bt->executionStatus(), c.want) << c.what;
        if (c.want == TaskStatus::Success) {
            const glm::vec3 p = self->transform()->position();
            // Flee must end at 2 - 3.2 = -1.2. Without the extra 0.2 it would stop near -1, which
            // this tolerance of 0.08 tells apart.
            EXPECT_NEAR(p.x, c.end.x, 0.08f) << c.what;
            EXPECT_NEAR(p.z, c.end.z, 0.08f) << c.what;
        }
        // Both go at once, so the next case starts with one walker and one hero at their own
        // places.
        engine::DestroyImmediate(self->gameObject());
        engine::DestroyImmediate(target->gameObject());
    }
}

TEST_F(TaskTest, TurningAndPlacingTasks) {
    struct Case {
        const char* what;
        nlohmann::json node;
        float facing;  // before
        glm::vec3 hero;
        float facingAfter;
        glm::vec3 at;  // where the creature stands after
    };
    const nlohmann::json hero = {{"var", "Hero"}}, none = {{"var", "Found"}};
    // A target decides the side and dir is ignored: the second case has dir -1 but turns right,
    // towards x 3. Without a target dir -1 flips the present facing, and a node that leaves dir
    // out keeps it. Placing takes the facing from dir and falls back to 1, the right.
    const Case cases[] = {
        {"to a target on the left", {{"type", "TurnTo"}, {"target", hero}}, 1.f, {-3, 0, 0}, -1.f, {0, 0, 0}},
        {"to a target on the right",
         {{"type", "TurnTo"}, {"target", hero}, {"dir", -1}},
         -1.f,
         {3, 0, 1},
         1.f,
         {0, 0, 0}},
        {"round without a target",
         {{"type", "TurnTo"}, {"target", none}, {"dir", -1}},
         1.f,
         {3, 0, 0},
         -1.f,
         {0, 0, 0}},
        {"round the other way",
         {{"type", "TurnTo"}, {"target", none}, {"dir", -1}},
         -1.f,
         {3, 0, 0},
         1.f,
         {0, 0, 0}},
        {"kept without a target", {{"type", "TurnTo"}, {"target", none}}, -1.f, {3, 0, 0}, -1.f, {0, 0, 0}},
        {"placed facing left",
         {{"type", "SetAvatarTransform"}, {"position", {2, 0, -1}}, {"dir", {-1, 0, 0}}},
         1.f,
         {3, 0, 0},
         -1.f,
         {2, 0, -1}},
        {"placed with the default facing",
         {{"type", "SetAvatarTransform"}, {"position", {-2, 0, 3}}},
         -1.f,
         {3, 0, 0},
         1.f,
         {-2, 0, 3}},
    };
    for (const Case& c : cases) {
        Monster* self = MakeMonster("turner", {0, 0, 0});
        framework::AvatarBase* target = MakeHero(c.hero);
        self->SetLookAt(c.facing);
        auto* bt = Run(self->gameObject(), c.node, target->gameObject());
        ASSERT_TRUE(RunUntilDone(bt, 5)) << c.what;
        EXPECT_EQ(bt->executionStatus(), TaskStatus::Success) << c.what;
        EXPECT_EQ(self->lookAt(), c.facingAfter) << c.what;
        const glm::vec3 p = self->transform()->position();
        EXPECT_NEAR(p.x, c.at.x, 1e-3f) << c.what;
        EXPECT_NEAR(p.z, c.at.z, 1e-3f) << c.what;
        engine::DestroyImmediate(self->gameObject());
        engine::DestroyImmediate(target->gameObject());
    }
}

// The offset is drawn once and kept while target + offset stays on the floor, so a re-aim follows the
// target without a new draw; a failed run forgets it.
TEST_F(TaskTest, TheKeptOffsetFollowsTheTargetUntilItLeavesTheFloor) {
    Monster* self = MakeMonster("flanker", {-4.f, 0.f, 0.f});
    auto* target = engine::GameObject::Create("target");
    MoveOffsetToTarget task;
    task.avatar = self;
    task.target.SetValue(engine::Ref<engine::GameObject>(target));
    task.minOffset = {1, 0, 0.5f};
    task.maxOffset = {3, 0, 1.5f};
    // Four values for two drawn offsets, x before z: (2, 1) for the first and (0.5, 0.5) for the
    // one after the kept point is lost.
    Script({2.f, 1.f, 0.5f, 0.5f});
    struct Step {
        glm::vec3 target, point, diff;
        size_t draws;
    };
    // The first offset (2, 1) becomes (-2, -1), since the creature stands left of the target and
    // level with it. With the target at z -6.5 the kept point would be z -7.5, past the floor's
    // edge at -6. The new offset (0.5, 0.5) turns to (-0.5, 0.5), because the creature is now on
    // the upper side.
    const Step steps[] = {
        {{0, 0, 0}, {-2, 0, -1}, {-2, 0, -1}, 2},              // drawn (2, 1), turned to the creature's side
        {{1, 0, 0.5f}, {-1, 0, -0.5f}, {-2, 0, -1}, 2},        // kept: no draw
        {{0, 0, -6.5f}, {-0.5f, 0, -6}, {-0.5f, 0, 0.5f}, 4},  // kept point 1.5 off: drawn again
    };
    for (const Step& s : steps) {
        target->transform()->SetPosition(s.target);
        const glm::vec3 p = task.KeptOffsetPoint();
        EXPECT_NEAR(p.x, s.point.x, 1e-5f);
        EXPECT_NEAR(p.z, s.point.z, 1e-5f);
        EXPECT_EQ(task.diff, s.diff);
        // The notes grow by two for each drawn offset, so an unchanged count proves that the
        // offset was kept.
        EXPECT_EQ(asked.size(), s.draws);
    }
    // Never aimed (refused): the tick fails and the offset goes.
    EXPECT_EQ(task.OnUpdate(), TaskStatus::Failure);
    EXPECT_EQ(task.diff, glm::vec3(0.f));
}

// The cast faces the target from the side of `diff` on the floor, the creature is carried there
// between the follow times, and the hit box's ground marker stays until the task starts again.
TEST_F(TaskTest, SkillMoveToTargetCastsFromItsSideAndMarksTheHitBox) {
    Monster* m = MakeMonster("charger", {-4.f, 0.f, 0.f});
    framework::AvatarBase* hero = MakeHero({2.f, 0.f, 1.f});
    auto* skillGo = m->PsmNoAdd()->skillList[0].skillInfo->gameObject();
    // No cool-down, because the same skill is cast once for each case in quick succession.
    skillGo->GetComponent<framework::SkillCoolDown>()->CdTotal = 0.f;
    auto* box = engine::GameObject::Create("HitBox");
    box->transform()->SetParent(skillGo->transform(), false);
    // The box sits under the skill and gives the marker its size: length 4 from x, width 2 from z.
    box->AddComponent<engine::BoxCollider>()->size = {4.f, 1.f, 2.f};
    Frames(1);
    SkillMoveToTarget task;
    task.avatar = m;
    task.skillName = "S_test";
    task.turnToTarget.SetValue(engine::Ref<engine::GameObject>(hero->gameObject()));
    task.followStartTime = 0.1f;
    task.followEndTime = 0.3f;
    struct Case {
        glm::vec3 diff;
        glm::vec3 relocation;  // from the creature's place at the start
        float facing;
    };
    // The relocation is measured from the creature at x -4. In the first case the aim is x 3.5, so
    // 7.5 to go, and the creature will stand right of the hero and face left. In the second, x 7
    // is off and 2 - 5 = -3 lies 1 away. In the third z 10 and z -8 are both off, so the value of
    // the second case must still be there.
    const Case cases[] = {
        {{1.5f, 0, 0}, {2 + 1.5f + 4, 0, 1}, -1.f},  // p1 = target + diff is on the floor
        {{5.f, 0, 0}, {2 - 5 + 4, 0, 1}, 1.f},       // p1 (x 7) is off: p2 = target - diff
        {{0, 0, 9.f}, {2 - 5 + 4, 0, 1}, 1.f},       // neither: the last relocation stays
    };
    // Reads as empty once its object is destroyed, which is how the loop sees that the old marker
    // went.
    engine::Ref<SkillRange> last;
    for (const Case& c : cases) {
        m->PsmNoAdd()->ResetStateToIdle();
        PlaceAvatar(m, {-4.f, 0.f, 0.f});
        // Turned the wrong way first, so the facing checked below must come from the cast.
        if (c.diff.z == 0.f) m->SetLookAt(-c.facing);
        task.diff = c.diff;
        task.OnStart();
        EXPECT_NEAR(task.relocationVec.x, c.relocation.x, 1e-4f) << c.diff.x;
        EXPECT_NEAR(task.relocationVec.z, c.relocation.z, 1e-4f) << c.diff.x;
        if (c.diff.z == 0.f) EXPECT_EQ(m->lookAt(), c.facing) << c.diff.x;
        ASSERT_TRUE(task.skill);
        EXPECT_EQ(m->PsmNoAdd()->CurStateType(), PlayerState::Skill);
        // The frame lets the removal of the earlier marker take effect before it is checked.
        Frames(1);
        EXPECT_FALSE(last) << "the marker of the previous start stays";
        ASSERT_TRUE(task.skillRange);
        const SkillRange::SkillRangeData& d = task.skillRange->m_Data;
        EXPECT_EQ(d.startPos, glm::vec3(2.f, 0.f, 1.f - 2.f));
        EXPECT_EQ(d.length, 4.f);
        EXPECT_EQ(d.width, 2.f);
        EXPECT_FALSE(d.followPlayer);
        last = task.skillRange;
    }
    // The carry: the relocation spread over the follow window, then nothing.
    framework::Model* model = m->CurModel();
    ASSERT_TRUE(model);
    glm::vec3 during(0.f);
    // The sample at i 6 lies inside the window from 0.1 s to 0.3 s, and the last ticks lie past
    // it. The relocation x of 1 over 0.2 s makes a push of 5 per second.
    for (int i = 0; i < 16; ++i) {
        task.OnUpdate();
        if (i == 6) during = model->addtionVeloccity;
        Frames(1);
    }
    EXPECT_NEAR(during.x, task.relocationVec.x / 0.2f, 1e-3f);
    EXPECT_EQ(model->addtionVeloccity, glm::vec3(0.f));
    Frames(200);
    EXPECT_TRUE(task.skillRange) << "a marker without a life stays until the task starts again";
}

// The follow variants of a cast, sampled inside their window and after it, and at their end.
TEST_F(TaskTest, FollowingCastsPushOrSteerOnlyInsideTheirWindow) {
    struct Sample {
        glm::vec3 extra;  // the model's extra velocity
        bool moving;
        glm::vec3 dir;
    };
    struct Case {
        const char* what;
        // A factory instead of a task, since each case needs a fresh one of its own type.
        std::function<std::unique_ptr<UseFollowSkill>()> make;
        Sample inside, after, ended;
    };
    // The target lies (2, 0, 1) from the caster; the window is 0.1 s to 0.3 s (0.2 s).
    const Case cases[] = {
        {"follow",
         [] {
             // The expected push works out as addVeloccity over the 0.2 s window, times the
             // direction to the target: 1 / 0.2 * 2 = 10 in x and 2 / 0.2 * 1 = 10 in z.
             auto t = std::make_unique<UseFollowSkill>();
             t->addVeloccity = {1.f, 0.f, 2.f};
             return t;
         },
         // It only pushes; the cast's start turned the caster to the target.
         {{10.f, 0.f, 10.f}, false, {2.f, 0.f, 1.f}},
         {{0, 0, 0}, false, {2.f, 0.f, 1.f}},
         {{0, 0, 0}, false, {2.f, 0.f, 1.f}}},
        {"movable",
         [] { return std::make_unique<UseMovableSkill>(); },
         {{0, 0, 0}, true, {2.f, 0.f, 1.f}},
         {{0, 0, 0}, true, {2.f, 0.f, 1.f}},
         {{0, 0, 0}, false, {0, 0, 0}}},
        {"set dir",
         [] { return std::make_unique<SkillMovableSetDir>(); },
         {{0, 0, 0}, true, {2.f, 0.f, 1.f / 2.4f}},
         {{0, 0, 0}, false, {0, 0, 0}},
         {{0, 0, 0}, false, {0, 0, 0}}},
    };
    // The three kinds part after the window: follow stops pushing and has left isMoving alone,
    // movable keeps steering until OnEnd, and set dir stops as the window closes.
    for (const Case& c : cases) {
        Monster* m = MakeMonster("caster", {0.f, 0.f, 0.f});
        framework::AvatarBase* hero = MakeHero({2.f, 0.f, 1.f});
        m->PsmNoAdd()->skillList[0].skillInfo->GetComponent<framework::SkillCoolDown>()->CdTotal = 0.f;
        Frames(1);
        std::unique_ptr<UseFollowSkill> task = c.make();
        task->avatar = m;
        task->skillName = "S_test";
        task->turnToTarget.SetValue(engine::Ref<engine::GameObject>(hero->gameObject()));
        task->followStartTime = 0.1f;
        task->followEndTime = 0.3f;
        task->OnStart();
        ASSERT_TRUE(task->skill) << c.what;
        framework::Model* model = m->CurModel();
        framework::PlayerStateManager* psm = m->PsmNoAdd();
        auto check = [&](const Sample& want, const char* when) {
            EXPECT_NEAR(model->addtionVeloccity.x, want.extra.x, 1e-3f) << c.what << " " << when;
            EXPECT_NEAR(model->addtionVeloccity.z, want.extra.z, 1e-3f) << c.what << " " << when;
            EXPECT_EQ(psm->isMoving, want.moving) << c.what << " " << when;
            EXPECT_NEAR(psm->dir().x, want.dir.x, 1e-3f) << c.what << " " << when;
            EXPECT_NEAR(psm->dir().z, want.dir.z, 1e-3f) << c.what << " " << when;
        };
        // Ticks without frames between them: the creature stays where it is, so the aims stay exact.
        for (int i = 0; i <= 6; ++i) task->OnUpdate();  // up to 0.15 s
        check(c.inside, "inside");
        for (int i = 0; i < 10; ++i) task->OnUpdate();  // past 0.3 s
        check(c.after, "after");
        // Ended by hand, as there is no tree to do it; the steering of the movable cast must be
        // gone after this call.
        task->OnEnd();
        check(c.ended, "ended");
        engine::DestroyImmediate(m->gameObject());
        engine::DestroyImmediate(hero->gameObject());
    }
}

// Tasks that finish in one tick (and the velocity cast, which runs on), each on the state it sets or reads.
TEST_F(TaskTest, OneTickTasksSetAndReadWhatTheySay) {
    using Check = std::function<void(Monster&, engine::bt::BehaviorTree&)>;
    struct Case {
        nlohmann::json node;
        TaskStatus want;
        Check check;
    };
    const nlohmann::json hero = {{"var", "Hero"}}, found = {{"var", "Found"}};
    auto model = [](Monster& m) { return m.CurModel()->addtionVeloccity; };
    // The cases share one creature and run in order, so what one leaves on it the next may read:
    // the reset clears the push of the case before it, and the last cast uses the run speed 2.8
    // set just ahead of it.
    const Case cases[] = {
        {{{"type", "SetAvatarSpeed"}, {"walkSpeed", 1.1}, {"runSpeed", 3.3}},
         TaskStatus::Success,
         [](Monster& m, auto&) {
             EXPECT_FLOAT_EQ(m.PsmNoAdd()->walkSpeedX, 1.1f);
             EXPECT_FLOAT_EQ(m.PsmNoAdd()->runSpeedX, 3.3f);
         }},
        // Hero at (3, 0, 0.5): x clamped to 1, over half a second.
        {{{"type", "SetAvatarVeloccity"}, {"maxDistance", {1, 1, 1}}, {"animationTime", 0.5}},
         TaskStatus::Success,
         [&](Monster& m, auto&) { EXPECT_EQ(model(m), glm::vec3(2.f, 0.f, 1.f)); }},
        {{{"type", "ResetAvatarVeloccity"}},
         TaskStatus::Success,
         [&](Monster& m, auto&) { EXPECT_EQ(model(m), glm::vec3(0.f)); }},
        {{{"type", "GetTargetOffset"}, {"Target", hero}, {"TargetOnMyRight", {{"var", "Right"}}}},
         TaskStatus::Success,
         [](Monster&, engine::bt::BehaviorTree& bt) {
             EXPECT_TRUE(std::get<bool>(bt.GetVariable("Right")->value));
         }},
        {{{"type", "GetTargetOffset"}, {"Target", found}, {"TargetOnMyRight", {{"var", "Right"}}}},
         TaskStatus::Failure,
         [](Monster&, engine::bt::BehaviorTree& bt) {
             // The tree is new and declares Right as false, so true here shows that the task
             // writes its answer even when it fails for want of a target.
             EXPECT_TRUE(std::get<bool>(bt.GetVariable("Right")->value));
         }},
        {{{"type", "FindGo"}, {"boneName", "Model"}, {"returnGo", found}},
         TaskStatus::Success,
         [](Monster& m, engine::bt::BehaviorTree& bt) {
             const auto go = std::get<engine::Ref<engine::GameObject>>(bt.GetVariable("Found")->value);
             EXPECT_EQ(go.get(), m.CurModel()->gameObject());
         }},
        {{{"type", "FindGo"}, {"boneName", "NoSuchBone"}, {"returnGo", found}}, TaskStatus::Failure, {}},
        {{{"type", "FindGo"}, {"boneName", ""}, {"returnGo", found}}, TaskStatus::Failure, {}},
        {{{"type", "SetData"}, {"dateType", 0}, {"setValue", 5}}, TaskStatus::Success, {}},
        {{{"type", "GetData"}, {"dateType", 2}, {"returnValue", {{"var", "Count"}}}},
         TaskStatus::Success,
         [](Monster&, engine::bt::BehaviorTree& bt) {
             EXPECT_EQ(std::get<int>(bt.GetVariable("Count")->value), 0);
         }},
        {{{"type", "WaitForStateEnd"}, {"stateList", {static_cast<int>(PlayerState::Skill)}}},
         TaskStatus::Success,
         {}},
        {{{"type", "SetAvatarNeedCalcReflect"}, {"bNeedCalcReflect", true}}, TaskStatus::Failure, {}},
        // Towards the hero at 1.3 times the run speed (2.8 here), its z part then 2.5 times over; it
        // stays on the model.
        {{{"type", "SetAvatarSpeed"}, {"walkSpeed", 1.7}, {"runSpeed", 2.8}}, TaskStatus::Success, {}},
        {{{"type", "SetAvatarVeloccityDelayTime"}, {"skillName", "S_test"}, {"delayTime", 5}},
         TaskStatus::Running,
         [&](Monster& m, auto&) {
             // The way to the hero has length 3.04, so the velocity is 3.64 times (0.986, 0.164),
             // about (3.59, 0.60); the z part then grows to about 1.50.
             const glm::vec3 d = glm::normalize(glm::vec3(3.f, 0.f, 0.5f)) * 1.3f * 2.8f;
             EXPECT_NEAR(model(m).x, d.x, 1e-3f);
             EXPECT_NEAR(model(m).z, d.z * 2.5f, 1e-3f);
         }},
    };
    Monster* m = MakeMonster("doer", {0.f, 0.f, 0.f});
    framework::AvatarBase* h = MakeHero({3.f, 0.f, 0.5f});
    Frames(1);
    for (const Case& c : cases) {
        // Velocity from an earlier case may have carried the creature off, and the expected values
        // need it at the origin.
        m->transform()->SetPosition({0.f, 0.f, 0.f});
        auto* bt = Run(m->gameObject(), c.node, h->gameObject());
        Frames(1);
        EXPECT_EQ(bt->executionStatus(), c.want) << c.node.dump();
        // Cases without a check hold an empty function, and calling one would throw.
        if (c.check) c.check(*m, *bt);
        engine::DestroyImmediate(bt);
    }
    // A performance runs while its animation plays ("jianqi_S", 0.5 s), then succeeds.
    auto* perform =
        Run(m->gameObject(), {{"type", "PlayPerformState"}, {"animationName", "jianqi"}}, nullptr);
    Frames(2);
    EXPECT_EQ(m->PsmNoAdd()->CurStateType(), PlayerState::Perform);
    EXPECT_EQ(perform->executionStatus(), TaskStatus::Running);
    ASSERT_TRUE(RunUntilDone(perform, 40));
    EXPECT_EQ(perform->executionStatus(), TaskStatus::Success);
    engine::DestroyImmediate(perform);

    // Waiting on a state: running while the creature is in it.
    auto* bt =
        Run(m->gameObject(),
            {{"type", "WaitForStateEnd"}, {"stateList", {static_cast<int>(PlayerState::Idle)}}}, nullptr);
    Frames(3);
    EXPECT_EQ(bt->executionStatus(), TaskStatus::Running);
    // Hurt is simply a state that isn't in the list, so one frame later the wait is over.
    m->PsmNoAdd()->ChangeState(PlayerState::Hurt, true);
    Frames(1);
    EXPECT_EQ(bt->executionStatus(), TaskStatus::Success);
}

}  // namespace
