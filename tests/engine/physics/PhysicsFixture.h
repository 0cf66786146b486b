/*
 * Gives physics tests a freshly reset engine with a fixed 0.02 s step, three named layers and
 * short helpers that build colliders and bodies. A test places its objects, calls Steps to advance
 * the simulation, and then reads the lines that ContactLog components gathered from the callbacks.
 * That list is a single static, so SetUp empties it before the test body runs. A derived fixture
 * that overrides SetUp must call the base version before it creates objects, because the engine
 * reset happens there.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

// Logs trigger and collision callbacks as "<receiver>:<Kind> <other>", in one list shared by all receivers.
class ContactLog : public engine::MonoBehaviour {
public:
    // The function-local static is built on first use and stays one list however many test sources
    // include this header.
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    void OnTriggerEnter(engine::Collider* c) override { Note("TriggerEnter", c); }
    void OnTriggerStay(engine::Collider* c) override { Note("TriggerStay", c); }
    void OnTriggerExit(engine::Collider* c) override { Note("TriggerExit", c); }
    void OnCollisionEnter(const engine::Collision& c) override {
        Note("CollisionEnter", c.collider);
        // A later enter replaces this receiver's copy, so only its latest one can be inspected.
        lastEnter = c;
    }
    void OnCollisionStay(const engine::Collision& c) override { Note("CollisionStay", c.collider); }
    void OnCollisionExit(const engine::Collision& c) override { Note("CollisionExit", c.collider); }
    engine::Collision lastEnter;

private:
    void Note(const char* kind, engine::Collider* other) {
        lines().push_back(gameObject()->name + ":" + kind + " " + other->gameObject()->name);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::Time::SetFixedDeltaTime(kDt);
        engine::Layers::Set(8, "Floor");
        engine::Layers::Set(9, "Wall");
        engine::Layers::Set(10, "Item");
        ContactLog::lines().clear();
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
    }
    static void Steps(int n) {
        // Fifty steps make one simulated second (50 x 0.02).
        for (int i = 0; i < n; ++i) engine::Physics::Simulate(kDt);
    }
    static engine::GameObject* Make(const std::string& name, glm::vec3 pos, int layer = 0) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->layer = layer;
        return go;
    }
    static engine::BoxCollider* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, int layer = 0) {
        // No Rigidbody is added, so the box stays a fixed collider. Size is the full edge length:
        // 1 reaches 0.5 each way.
        auto* b = Make(name, pos, layer)->AddComponent<engine::BoxCollider>();
        b->size = size;
        return b;
    }
    static engine::Rigidbody* Ball(const std::string& name, glm::vec3 pos, float radius = 0.5f,
                                   int layer = 0) {
        engine::GameObject* go = Make(name, pos, layer);
        go->AddComponent<engine::SphereCollider>()->radius = radius;
        // Returns the body, not the collider, so that a test can move it or make it kinematic;
        // left alone it falls.
        return go->AddComponent<engine::Rigidbody>();
    }
    // The floor: a 20 x 1 x 20 slab whose top is y = 0.
    static engine::BoxCollider* Floor() { return Box("floor", {0, -0.5f, 0}, {20, 1, 20}, 8); }
    static std::vector<std::string> Names(const std::vector<engine::Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->gameObject()->name);
        return out;
    }
};
