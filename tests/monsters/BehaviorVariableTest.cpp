/*
 * Checks what BehaviorVariable does to the behaviour trees around it: the global variables it
 * writes from its difficulty, and the flanking event it sends to trees crowding one side of the
 * hero. Tests place the component through a parsed template, then read the results from the
 * GlobalVariables singleton or take pending events from the trees. The flanking tests create hero
 * and trees first, place the component next, and then step frames, so their expectations depend on
 * simulated time and on the order in which trees are enabled.
 */
#include <gmock/gmock.h>

#include "BehaviorSupport.h"
#include "engine/bt/BehaviorManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "monsters/BehaviorVariable.h"
#include "tests/support/LogRule.h"

namespace {

using engine::bt::BehaviorTree;
using engine::bt::GlobalVariables;
using Tamble::BehaviorVariable;

float GlobalFloat(const char* name) {
    auto v = GlobalVariables::Instance().GetVariable(name);
    EXPECT_TRUE(v) << name;
    // A missing global records a failure but lets the test go on, so -1 stands in rather than a
    // null being dereferenced. std::get throws if the global holds another type.
    return v ? std::get<float>(v->value) : -1.f;
}
bool GlobalBool(const char* name) {
    auto v = GlobalVariables::Instance().GetVariable(name);
    EXPECT_TRUE(v) << name;
    return v && std::get<bool>(v->value);
}

// The component as a level scene holds it: its fields are read before it wakes.
BehaviorVariable* PlaceBehaviorVariable(int difficulty) {
    auto tpl = engine::Template::Parse(R"({"name": "BehaviorVariable", "components": [
        {"type": "BehaviorVariable", "curChapterIndex": )" +
                                           std::to_string(difficulty) + "}]}",
                                       nullptr);
    EXPECT_TRUE(tpl);
    engine::GameObject* go = tpl ? engine::Instantiate(*tpl, nullptr) : nullptr;
    // Null covers both a template that failed to parse and an object without the component;
    // callers assert on it before reading results.
    return go ? go->GetComponent<BehaviorVariable>() : nullptr;
}

struct DifficultyCase {
    int difficulty;
    bool run;
    float walkSpeedScale, minWaitTime, maxWaitTime, attackProperty;
    int warnings;  // a difficulty outside the attack table is clamped with a warning
};

class DifficultyTest : public bttest::BehaviorContentTest,
                       public ::testing::WithParamInterface<DifficultyCase> {};

TEST_P(DifficultyTest, WritesTheGlobalsOfItsDifficulty) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "is outside the attack table, using entry",
                                          testsupport::ExpectLog::Need::Optional);
    const DifficultyCase& c = GetParam();
    // The capture must exist before the component is placed, because the clamping warning is
    // logged during placement.
    engine::Log::Capture log;
    ASSERT_TRUE(PlaceBehaviorVariable(c.difficulty));
    EXPECT_EQ(std::get<int>(GlobalVariables::Instance().GetVariable("difficulty")->value), c.difficulty);
    EXPECT_FLOAT_EQ(GlobalFloat("speedScale"), 1.f);
    EXPECT_FLOAT_EQ(GlobalFloat("walkSpeedScale"), c.walkSpeedScale);
    EXPECT_EQ(GlobalBool("run"), c.run);
    EXPECT_FLOAT_EQ(GlobalFloat("attackProperty"), c.attackProperty);
    // An absolute tolerance is used because the waits can land on or near zero, where the relative
    // precision of EXPECT_FLOAT_EQ is too strict.
    EXPECT_NEAR(GlobalFloat("minWaitTime"), c.minWaitTime, 1e-6);
    EXPECT_NEAR(GlobalFloat("maxWaitTime"), c.maxWaitTime, 1e-6);
    EXPECT_EQ(log.Count(engine::LogLevel::Warn), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(BehaviorVariable, DifficultyTest,
                         ::testing::Values(DifficultyCase{0, false, 1.f, 0.5f, 1.5f, 0.3f, 0},
                                           DifficultyCase{1, true, 1.15f, 0.4f, 1.1f, 0.5f, 0},
                                           DifficultyCase{3, true, 1.45f, 0.2f, 0.3f, 0.9f, 0},
                                           DifficultyCase{5, true, 1.75f, 0.f, 0.f, 0.9f, 1},
                                           DifficultyCase{-1, false, 0.85f, 0.6f, 1.9f, 0.3f, 1}),
                         [](const auto& info) {
                             // GoogleTest names allow no minus sign, so -1 becomes "Minus1".
                             int d = info.param.difficulty;
                             return d < 0 ? "Minus" + std::to_string(-d) : "Difficulty" + std::to_string(d);
                         });

class BehaviorVariableTest : public bttest::BehaviorContentTest {};

TEST_F(BehaviorVariableTest, DifficultyIsWrittenOnlyWhenTheGlobalIsDeclared) {
    std::string error;
    // Clears the globals already loaded, so that "difficulty" is really absent after the shorter
    // list is loaded.
    GlobalVariables::Instance().Reset();
    ASSERT_TRUE(GlobalVariables::Instance().Load(nlohmann::json::parse(R"({"globals": [
        {"name": "speedScale", "type": "Float"}, {"name": "walkSpeedScale", "type": "Float"},
        {"name": "run", "type": "Bool"}, {"name": "attackProperty", "type": "Float"},
        {"name": "minWaitTime", "type": "Float"}, {"name": "maxWaitTime", "type": "Float"}]})"),
                                                 error));
    engine::Log::Capture log;
    ASSERT_TRUE(PlaceBehaviorVariable(2));
    EXPECT_FALSE(GlobalVariables::Instance().GetVariable("difficulty"));
    EXPECT_EQ(log.Count(engine::LogLevel::Warn), 0);
    EXPECT_FLOAT_EQ(GlobalFloat("attackProperty"), 0.7f);
}

TEST_F(BehaviorVariableTest, TheSampleLevelCarriesOne) {
    std::string error;
    auto level = engine::BundleArchive::OpenFile(
        std::string(TAMBLE_BINARY_DIR) + "/package/Android/level/sample", &error);
    ASSERT_TRUE(level) << error;
    auto scene =
        std::dynamic_pointer_cast<engine::LevelSceneAsset>(engine::ReadAsset(*level, "SampleRoom", &error));
    ASSERT_TRUE(scene) << error;
    ASSERT_TRUE(engine::SceneManager::LoadSceneFromJson("SampleRoom", scene->json()));
    BehaviorVariable* bv = BehaviorVariable::Instance();
    ASSERT_TRUE(bv);
    EXPECT_EQ(bv->gameObject()->scene()->name(), "SampleRoom");
    // Compared with the component's own field, not a fixed number, so the level can change its
    // difficulty without breaking this test.
    EXPECT_EQ(std::get<int>(GlobalVariables::Instance().GetVariable("difficulty")->value),
              bv->curChapterIndex);
    EXPECT_EQ(GlobalBool("run"), bv->curChapterIndex > 0);
}

struct FlankCase {
    const char* label;
    std::vector<float> treeX;  // in the order the trees begin to run; the hero stands at x = 0
    // Indices into treeX, not positions.
    std::vector<int> told;     // trees that get "MoveToTargetBehind"
};

class FlankingTest : public bttest::BehaviorContentTest, public ::testing::WithParamInterface<FlankCase> {
protected:
    void SetUp() override {
        bttest::BehaviorContentTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // again here before the library is used.
        if (IsSkipped()) return;
        idle = engine::bt::BehaviorLibrary::Instance().Add(
            "idle", nlohmann::json::parse(R"({"root": {"type": "Idle"}})"));
    }
    framework::AvatarBase* MakeHero(float x) {
        auto* go = engine::GameObject::Create("MainPlayer");
        go->tag = "TagFriend";
        go->transform()->SetPosition({x, 0.f, 0.f});
        return go->AddComponent<framework::AvatarBase>();
    }
    BehaviorTree* MakeTree(float x) {
        auto* go = engine::GameObject::Create("Monster");
        go->tag = "TagEnemy";
        // All trees share the same z, so only x separates one side from the other.
        go->transform()->SetPosition({x, 0.f, 2.f});
        auto* t = go->AddComponent<BehaviorTree>();
        t->SetExternalBehavior(idle);
        // Enabling comes after the behaviour is assigned, and the order of these calls fixes which
        // trees count as first.
        t->EnableBehavior();
        return t;
    }
    // Takes the event from each tree and returns the indices of those that had it. Taking removes
    // it, so a second call reports only events sent since the first.
    static std::vector<int> Told(const std::vector<BehaviorTree*>& trees) {
        std::vector<int> out;
        std::vector<engine::bt::VariableValue> args;
        for (std::size_t i = 0; i < trees.size(); ++i)
            if (trees[i]->TakeEvent("MoveToTargetBehind", args)) out.push_back(static_cast<int>(i));
        return out;
    }
    std::shared_ptr<const engine::bt::ExternalBehavior> idle;
};

TEST_P(FlankingTest, HalfOfTheTreesOnOneSideAreToldToGoBehindAfterThreeSeconds) {
    MakeHero(0.f);
    std::vector<BehaviorTree*> trees;
    for (float x : GetParam().treeX) trees.push_back(MakeTree(x));
    ASSERT_TRUE(PlaceBehaviorVariable(0));
    // A frame is 0.025 s, so 110 frames stop just short of the three-second check and the next 15
    // pass it.
    Frames(110);  // 2.75 s
    EXPECT_THAT(Told(trees), ::testing::IsEmpty());
    Frames(15);  // 3.125 s
    EXPECT_EQ(Told(trees), GetParam().told);
}

// Half is rounded down and taken from the trees that began first: three trees give one, four give
// two, a single tree gives none. A tree on the other side cancels the order altogether, even when
// it comes last, as in 1, 2, 3, -1.
INSTANTIATE_TEST_SUITE_P(BehaviorVariable, FlankingTest,
                         ::testing::Values(FlankCase{"ThreeLeft", {-1.f, -2.f, -3.f}, {0}},
                                           FlankCase{"TwoRight", {2.f, 3.f}, {0}},
                                           FlankCase{"FourRight", {1.f, 2.f, 3.f, 4.f}, {0, 1}},
                                           FlankCase{"OneEachSide", {-1.f, 1.f}, {}},
                                           FlankCase{"BothSidesFoundLate", {1.f, 2.f, 3.f, -1.f}, {}},
                                           FlankCase{"OnTheHerosLineCountsAsLeft", {0.f, -2.f}, {0}},
                                           FlankCase{"OneTreeIsNotEnough", {-1.f}, {}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FlankingTest, ChecksRunOnScaledTimeAndNeedALivingHero) {
    framework::AvatarBase* hero = MakeHero(0.f);
    std::vector<BehaviorTree*> trees = {MakeTree(1.f), MakeTree(2.f)};
    ASSERT_TRUE(PlaceBehaviorVariable(0));
    engine::Time::SetTimeScale(0.5f);
    // At half speed 125 frames amount to 1.5625 s of scaled time, too early for a check; the next
    // 125 bring it to 3.125 s.
    Frames(125);
    EXPECT_THAT(Told(trees), ::testing::IsEmpty());
    Frames(125);
    EXPECT_EQ(Told(trees), std::vector<int>{0});

    // A dead hero is not looked up again.
    hero->SetDead(true);
    // Dropping the stored hero forces a new lookup, which must pass over the dead one. The 250
    // frames that follow are another 3.125 scaled seconds, long enough for a check to fall due.
    BehaviorVariable::Instance()->mainPlayer = nullptr;
    Frames(250);
    EXPECT_THAT(Told(trees), ::testing::IsEmpty());
}

}  // namespace
