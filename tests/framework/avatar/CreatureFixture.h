// A small creature built in code: a capsule model with an animator holding the states the machine
// plays, on a floor, so the state machine, skills and effects can be driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillCoolDown.h"
#include "tests/support/LogRule.h"

namespace creature_test {

// Counts fixed steps and notes the step after which a cool-down was first seen over. Its FixedUpdate runs at
// the head of a step, so it sees what the steps before did.
class CoolDownProbe : public engine::MonoBehaviour {
public:
    void FixedUpdate() override {
        ++steps;
        if (cd && clearedAfter < 0 && !cd->running()) clearedAfter = steps - 1;
    }
    int steps = 0;
    int clearedAfter = -1;
    engine::Ref<framework::SkillCoolDown> cd;
};

inline const char* kController = R"({
  "name": "fixture_creature", "defaultState": "idle",
  "clips": [
    {"name": "idle", "length": 1, "wrapMode": "loop"},
    {"name": "walk", "length": 0.8, "wrapMode": "loop"},
    {"name": "run", "length": 0.6, "wrapMode": "loop"},
    {"name": "hurt", "length": 0.3},
    {"name": "die", "length": 0.5},
    {"name": "jianqi_S", "length": 0.5},
    {"name": "dodge", "length": 0.3},
    {"name": "bomb", "length": 0.4},
    {"name": "S_test", "length": 0.5, "events": [
      {"time": 0.1, "function": "HurtBegin", "string": "HitBox"},
      {"time": 0.3, "function": "HurtEnd", "string": "HitBox"}]}
  ],
  "states": [{"name": "idle"}, {"name": "walk"}, {"name": "run"}, {"name": "hurt"}, {"name": "die"},
             {"name": "jianqi_S"}, {"name": "dodge"}, {"name": "bomb"}, {"name": "S_test"}]
})";

class CreatureTest : public ::testing::Test {
protected:
    // Built without the content package.
    testsupport::UnlistedBundles unlisted_{"fx"};
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::Time::SetFixedDeltaTime(0.025f);
        engine::AnimationSystem::InstallHook();
        engine::Physics::RegisterComponents();
        engine::NavMeshAgent::RegisterComponent();
        engine::RenderSystem::RegisterComponents();
        framework::RegisterCreatureComponents();
        std::string error;
        ASSERT_TRUE(engine::AnimationLibrary::LoadController("fixture_creature",
                                                             nlohmann::json::parse(kController), &error))
            << error;
        auto* floor = engine::GameObject::Create("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<engine::BoxCollider>()->size = {60, 1, 60};
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }

    // Root "Creature" with the body, child "Model" with the animator and a capsule renderer.
    template <class Avatar = framework::AvatarBase>
    static Avatar* MakeCreature(const std::string& name = "Creature", glm::vec3 at = {0, 0, 0}) {
        auto* root = engine::GameObject::Create(name);
        root->transform()->SetPosition(at);
        auto* model = engine::GameObject::Create("Model");
        model->transform()->SetParent(root->transform(), false);
        model->AddComponent<framework::Model>();
        auto* animator = model->AddComponent<engine::Animator>();
        nlohmann::json fields = {{"controller", "fixture_creature"}};
        engine::JsonReadVisitor reader(fields);
        animator->Visit(reader);
        auto* body = engine::GameObject::Create("Body");
        body->transform()->SetParent(model->transform(), false);
        body->AddComponent<engine::MeshFilter>()->SetPrimitive(engine::PrimitiveType::Capsule);
        body->AddComponent<engine::MeshRenderer>();
        auto* avatar = root->AddComponent<Avatar>();
        root->AddComponent<framework::PlayerStateManager>();
        return avatar;
    }
};

}  // namespace creature_test
