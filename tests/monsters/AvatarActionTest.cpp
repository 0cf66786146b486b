/*
 * Checks how tree tasks for creatures find their owner and judge its state. Each test puts a
 * behaviour tree with one probe task on a game object, takes the task from the tree's root and
 * calls it directly, without running frames. A table of cases forces the creature's state machine
 * into one state after another and compares the passive and active answers; further tests cover
 * objects without an avatar and the binding of a logic record. The probe types and their two small
 * trees must be registered before a tree is loaded, so the fixture does that in SetUp.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TaskRegistry.h"
#include "engine/bt/TreeLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/gameplay/avatar/Avatar.h"
#include "monsters/AvatarAction.h"
#include "monsters/AvatarLogicAction.h"
#include "monsters/MonsterData.h"

namespace {

using framework::PlayerState;

// Empty subclasses give the two bases a type the registry can create by name, so what the tests
// see is the behaviour of the bases alone.
class StateProbe : public Tamble::AvatarAction {};
class RecordProbe : public Tamble::AvatarLogicAction {};

class AvatarActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::bt::BehaviorTree::RegisterComponent();
        engine::bt::TaskRegistry::Instance().Register<StateProbe>("StateProbe");
        engine::bt::TaskRegistry::Instance().Register<RecordProbe>("RecordProbe");
        engine::bt::BehaviorLibrary::Instance().Add(
            "state", nlohmann::json::parse(R"({"root": {"type": "StateProbe"}})"));
        engine::bt::BehaviorLibrary::Instance().Add(
            "record", nlohmann::json::parse(R"({"root": {"type": "RecordProbe"}})"));
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        engine::bt::BehaviorLibrary::Instance().Reset();
    }
    // The tree's single task, woken on `go`.
    template <class T>
    static T* LoadOn(engine::GameObject* go, const char* tree) {
        auto* bt = go->AddComponent<engine::bt::BehaviorTree>();
        // The tree must not start by itself: the tests question the task and don't want it ticked.
        bt->startWhenEnabled = false;
        bt->SetExternalBehavior(engine::bt::BehaviorLibrary::Instance().Find(tree));
        // Gives null when the root is of another type, which callers catch with ASSERT_TRUE.
        return dynamic_cast<T*>(bt->root());
    }
};

struct StateCase {
    const char* label;
    PlayerState state;
    bool passive, active;
};

class AvatarStateTest : public AvatarActionTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(AvatarStateTest, TellsPassiveAndActiveStates) {
    auto* go = engine::GameObject::Create("Monster");
    auto* avatar = go->AddComponent<framework::AvatarBase>();
    framework::PlayerStateManager* psm = avatar->Psm();
    ASSERT_TRUE(psm);
    auto* task = LoadOn<StateProbe>(go, "state");
    ASSERT_TRUE(task);
    EXPECT_EQ(task->avatar.get(), avatar);
    psm->ChangeState(GetParam().state, true);
    // Guards the case: if the machine had refused the forced change, the answers below would be
    // about some other state.
    ASSERT_EQ(psm->CurStateType(), GetParam().state);
    EXPECT_EQ(task->InPassiveState(), GetParam().passive);
    EXPECT_EQ(task->InActiveState(), GetParam().active);
}

// Being hit, down, getting up and dead are passive, a cast and its reset are active, and idling,
// walking and entering are neither; no state listed is both. The label becomes the suffix of the
// test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AvatarAction, AvatarStateTest,
                         ::testing::Values(StateCase{"Idle", PlayerState::Idle, false, false},
                                           StateCase{"MoveToTarget", PlayerState::MoveToTarget, false, false},
                                           StateCase{"EnterScene", PlayerState::EnterScene, false, false},
                                           StateCase{"Hurt", PlayerState::Hurt, true, false},
                                           StateCase{"HurtReset", PlayerState::HurtReset, true, false},
                                           StateCase{"AirHurt", PlayerState::AirHurt, true, false},
                                           StateCase{"AirHurtDown", PlayerState::AirHurtDown, true, false},
                                           StateCase{"AirHurtLand", PlayerState::AirHurtLand, true, false},
                                           StateCase{"StandUp", PlayerState::StandUp, true, false},
                                           StateCase{"Die", PlayerState::Die, true, false},
                                           StateCase{"AfterDie", PlayerState::AfterDie, true, false},
                                           StateCase{"Skill", PlayerState::Skill, false, true},
                                           StateCase{"SkillReset", PlayerState::SkillReset, false, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(AvatarActionTest, WithoutACreatureNothingIsPassiveOrActive) {
    auto* task = LoadOn<StateProbe>(engine::GameObject::Create("Plain"), "state");
    ASSERT_TRUE(task);
    // With no avatar to ask, both questions must answer false instead of reaching through the
    // empty reference.
    EXPECT_FALSE(task->avatar);
    EXPECT_FALSE(task->InPassiveState());
    EXPECT_FALSE(task->InActiveState());
}

TEST_F(AvatarActionTest, LogicActionBindsTheRecordOfTheOwnersAvatar) {
    Tamble::MonsterData record;
    auto* go = engine::GameObject::Create("Hero");
    go->AddComponent<Tamble::Avatar>()->SetLogic(&record);
    auto* task = LoadOn<RecordProbe>(go, "record");
    ASSERT_TRUE(task);
    // The task must hold the address of this very record; an object without an avatar leaves data
    // null.
    EXPECT_EQ(task->data, &record);

    auto* plain = LoadOn<RecordProbe>(engine::GameObject::Create("Plain"), "record");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->data, nullptr);
}

}  // namespace
