#include "BehaviorSupport.h"
#include "engine/bt/BehaviorManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace {

using engine::bt::BehaviorTree;

class SampleTreeTest : public bttest::BehaviorContentTest {};

// The packaged test tree patrols with waits bound to the globals and leaves its patrol for the rage
// branch when the event comes, keeping the event's argument.
TEST_F(SampleTreeTest, TestTreePatrolsAndAnswersTheRageEvent) {
    auto asset = Asset("TestTree");
    ASSERT_TRUE(asset);
    auto tree = engine::bt::BehaviorLibrary::Instance().Add(*asset);
    ASSERT_TRUE(tree);
    auto* hero = engine::GameObject::Create("Hero");
    hero->tag = "TagFriend";
    auto* go = engine::GameObject::Create("Slime");
    auto* bt = go->AddComponent<BehaviorTree>();
    bt->restartWhenComplete = true;
    bt->SetExternalBehavior(tree);
    bt->EnableBehavior();
    ASSERT_TRUE(bt->loaded());

    engine::Log::Capture log;
    Frames(10);
    EXPECT_EQ(std::get<engine::Ref<engine::GameObject>>(bt->GetVariable("Target")->value).get(), hero);
    EXPECT_FALSE(log.Contains("TestTree: patrolled")) << "two waits of at least 0.5 s each";
    bt->SendEvent("crazy", {engine::bt::VariableValue(0.2f)});
    Frames(1);
    EXPECT_TRUE(log.Contains("TestTree: enraged"));
    EXPECT_FLOAT_EQ(std::get<float>(bt->GetVariable("Rage")->value), 0.2f);
    // Two laps of at most 1.5 s each.
    log.Clear();
    Frames(130);
    EXPECT_TRUE(log.Contains("TestTree: patrolled"));
    EXPECT_FALSE(log.Contains("TestTree: enraged"));
}

}  // namespace
