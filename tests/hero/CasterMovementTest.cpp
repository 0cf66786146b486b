// The caster movement behaviours on creatures built in code: the steer window with its foe-behind
// rule and bullet time, the jump onto the foe, the body-part animation.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/CasterMovement.h"

namespace {

using framework::AvatarBase;
using framework::SkillInfo;

// Fixture for skill behaviours that move or animate their caster. Creature builds the fighters, On
// hangs a behaviour under one of them, and the tests start it through SkillInfo or a message and
// step frames of 0.025 s.
class CasterMovement : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::AnimationSystem::InstallHook();
        framework::RegisterCreatureComponents();
        std::string error;
        // The controller is registered by name, and the body-part test refers to it by that name.
        // It rests by default, so playing "flap" is a visible change. A failed assertion here also
        // keeps the test body from running.
        ASSERT_TRUE(engine::AnimationLibrary::LoadController(
            "wing_ctrl", nlohmann::json::parse(R"({"name": "wing_ctrl", "defaultState": "rest",
              "clips": [{"name": "rest", "length": 1, "wrapMode": "loop"}, {"name": "flap", "length": 0.5}],
              "states": [{"name": "rest"}, {"name": "flap"}]})"),
            &error))
            << error;
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // The tag sets the side: casters are TagEnemy and their foes TagFriend. The model child exists
    // before AvatarBase is added. Gravity is off so that falling does not disturb the measured
    // positions.
    static AvatarBase* Creature(const std::string& name, glm::vec3 at, const char* tag) {
        auto* go = engine::GameObject::Create(name);
        go->tag = tag;
        go->transform()->SetPosition(at);
        auto* model = engine::GameObject::Create("Model");
        model->transform()->SetParent(go->transform(), false);
        model->AddComponent<framework::Model>();
        auto* a = go->AddComponent<AvatarBase>();
        a->rig()->useGravity = false;
        go->AddComponent<framework::PlayerStateManager>();
        return a;
    }
    // Puts SkillInfo and the behaviour T on one child object of the caster, SkillInfo first. The
    // caller gets T back and the SkillInfo through info, which must not be null.
    template <class T>
    static T* On(AvatarBase* caster, SkillInfo** info) {
        auto* go = engine::GameObject::Create("S");
        go->transform()->SetParent(caster->transform(), false);
        *info = go->AddComponent<SkillInfo>();
        return go->AddComponent<T>();
    }
};

struct SteerCase {
    const char* label;
    glm::vec3 foe;
    glm::vec3 expected;  // the extra velocity inside the window
};

class Steer : public CasterMovement, public ::testing::WithParamInterface<SteerCase> {};

// The sign of the z part follows the foe's side: with (4, 0, 2) set, a foe at z = -3 gives (4, 0,
// -2). A foe behind, at x = -5, does not turn the x part around.
TEST_P(Steer, InsideTheWindowTheCasterIsDrivenTowardItsFoesSide) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    Creature("Foe", GetParam().foe, "TagFriend");
    SkillInfo* info = nullptr;
    auto* follow = On<Tamble::SkillFollowToTarget>(caster, &info);
    follow->followStartTime = 0.1f;
    follow->followEndTime = 0.3f;
    follow->addVeloccity = {4, 0, 2};
    framework::Model* model = caster->CurModel();
    info->BeginSkill();
    Frames(2);  // 0.05 s: before the window
    EXPECT_EQ(model->addtionVeloccity, glm::vec3(0.f));
    // Eight frames in all, 0.2 s, lie inside the window from 0.1 to 0.3 s; the six after them
    // reach 0.35 s. Outside the window the velocity must be exactly zero, not merely smaller.
    Frames(6);  // 0.2 s
    EXPECT_EQ(model->addtionVeloccity, GetParam().expected);
    Frames(6);  // past the window
    EXPECT_EQ(model->addtionVeloccity, glm::vec3(0.f));
}

INSTANTIATE_TEST_SUITE_P(Foes, Steer,
                         ::testing::Values(SteerCase{"AheadAndNear", {5, 0, 3}, {4, 0, 2}},
                                           SteerCase{"AheadAndFar", {5, 0, -3}, {4, 0, -2}},
                                           // Behind: the caster keeps going the way it faces.
                                           SteerCase{"Behind", {-5, 0, 3}, {4, 0, 2}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CasterMovement, BulletTimeHoldsTheWindow) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    Creature("Foe", {5, 0, 0}, "TagFriend");
    SkillInfo* info = nullptr;
    auto* follow = On<Tamble::SkillFollowToTarget>(caster, &info);
    follow->followStartTime = 0.f;
    follow->followEndTime = 0.5f;
    follow->addVeloccity = {3, 0, 0};
    info->BeginSkill();
    Frames(4);
    EXPECT_FLOAT_EQ(caster->CurModel()->addtionVeloccity.x, 3.f);
    caster->PsmNoAdd()->SetBulletTime(true);
    Frames(1);
    EXPECT_FLOAT_EQ(caster->CurModel()->addtionVeloccity.x, 0.f);
    // With the frame before, 41 frames are held, about 1 s. That is twice the window's length, so
    // a window that kept running would be over by now.
    Frames(40);  // 1 s held
    caster->PsmNoAdd()->SetBulletTime(false);
    // Counting only the frames outside bullet time, 4 + 6 make 0.25 s of the 0.5 s window.
    Frames(6);  // 0.15 s more: still inside the pushed-back window
    EXPECT_FLOAT_EQ(caster->CurModel()->addtionVeloccity.x, 3.f);
    // 22 free frames are 0.55 s, so the window has closed.
    Frames(12);
    EXPECT_FLOAT_EQ(caster->CurModel()->addtionVeloccity.x, 0.f);
}

TEST_F(CasterMovement, AJumpCoversTheDistanceToTheFoeInItsTime) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    Creature("Foe", {5, 0, 2}, "TagFriend");
    SkillInfo* info = nullptr;
    auto* jump = On<Tamble::SkillJump>(caster, &info);
    Frames(1);  // the foe is taken on the first frame
    // The handler is reached by name and receives the jump time. The speed is distance over time,
    // 5 / 0.5 = 10 in x and 2 / 0.5 = 4 in z, so the foe has to be known before this call.
    jump->gameObject()->SendMessage("Move", 0.5f);
    EXPECT_FLOAT_EQ(jump->speed.x, 10.f);
    EXPECT_FLOAT_EQ(jump->speed.z, 4.f);
    Frames(20);
    // 20 frames are the full 0.5 s. One frame covers 0.25 in x and 0.1 in z, so the tolerances
    // allow the landing to be about one frame off.
    EXPECT_NEAR(caster->transform()->position().x, 5.f, 0.3f);
    EXPECT_NEAR(caster->transform()->position().z, 2.f, 0.15f);
    // The skill object is a child of the caster at its origin, so it has to travel along with it.
    EXPECT_EQ(jump->transform()->position(), caster->transform()->position());
}

TEST_F(CasterMovement, TheNamedBodyPartPlaysItsAnimationAtTheBegin) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    auto* wing = engine::GameObject::Create("Wing");
    wing->transform()->SetParent(caster->CurModel()->transform(), false);
    auto* animator = wing->AddComponent<engine::Animator>();
    nlohmann::json fields = {{"controller", "wing_ctrl"}};
    // The controller is assigned by reading it as a field from JSON, under the name registered in
    // SetUp.
    engine::JsonReadVisitor reader(fields);
    animator->Visit(reader);
    SkillInfo* info = nullptr;
    auto* part = On<Tamble::PlayBodyPartAnimation>(caster, &info);
    // The part is looked up by object name, here the "Wing" child under the caster's current
    // model.
    part->boneName = "Wing";
    part->animationName = "flap";
    Frames(1);
    info->BeginSkill();
    // One frame is far shorter than the 0.5 s clip, so the animator is still in "flap" when it is
    // checked.
    Frames(1);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "flap");
}

}  // namespace
