// 200 rigid bodies falling into a walled room while 50 navigation agents walk between points of it,
// stepped for 1,000 fixed steps; reports the time of one step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavBake.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace {

// Bakes a navigation mesh once from the JSON room, then in each iteration resets the engine,
// reloads the mesh, builds matching colliders, bodies and agents, and times the stepping loop
// alone. Within a step the agents get their destinations, then StepAll advances them, then physics
// runs, both by the same kDt. Scene carries the pointers from the setup to the loop and on to the
// closing check, which turns a run where something stood still into an error.
constexpr float kDt = 0.02f;
constexpr int kBodies = 200;
constexpr int kAgents = 50;
constexpr int kSteps = 1000;

// A 30 x 30 floor with four pillars.
const char* kRoom = R"({"name": "BenchRoom", "roots": [
  {"name": "floor", "layer": "Floor", "components": [
     {"type": "Transform", "localPosition": [0, -0.5, 0]}, {"type": "BoxCollider", "size": [30, 1, 30]}]},
  {"name": "p1", "components": [{"type": "Transform", "localPosition": [-6, 1, -6]}, {"type": "BoxCollider", "size": [2, 2, 2]}]},
  {"name": "p2", "components": [{"type": "Transform", "localPosition": [6, 1, -6]}, {"type": "BoxCollider", "size": [2, 2, 2]}]},
  {"name": "p3", "components": [{"type": "Transform", "localPosition": [-6, 1, 6]}, {"type": "BoxCollider", "size": [2, 2, 2]}]},
  {"name": "p4", "components": [{"type": "Transform", "localPosition": [6, 1, 6]}, {"type": "BoxCollider", "size": [2, 2, 2]}]}]})";

engine::BoxCollider* StaticBox(const char* name, glm::vec3 pos, glm::vec3 size) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(pos);
    auto* b = go->AddComponent<engine::BoxCollider>();
    b->size = size;
    return b;
}

// targets runs parallel to agents: targets[i] is where agent i is sent next, not where it is
// heading now. The pointers lead to objects made through the engine and must not be used after its
// Reset.
struct Scene {
    std::vector<engine::NavMeshAgent*> agents;
    std::vector<glm::vec3> targets;
    std::vector<engine::Rigidbody*> bodies;
};

Scene Build() {
    Scene s;
    // Floor and pillars repeat the sizes and positions in kRoom, which the mesh is baked from, so
    // change both together.
    StaticBox("floor", {0, -0.5f, 0}, {30, 1, 30});
    for (float x : {-6.0f, 6.0f})
        for (float z : {-6.0f, 6.0f}) StaticBox("pillar", {x, 1, z}, {2, 2, 2});
    for (int i = 0; i < 4; ++i) {
        const float sx = i < 2 ? 30.0f : 1.0f, sz = i < 2 ? 1.0f : 30.0f;
        // Centred at 15.5 and 1 thick, the walls have their inner faces at 15, flush with the
        // floor's edges.
        const float x = i == 2 ? -15.5f : i == 3 ? 15.5f : 0.0f, z = i == 0 ? -15.5f : i == 1 ? 15.5f : 0.0f;
        StaticBox("wall", {x, 2, z}, {sx, 4, sz});
    }
    for (int i = 0; i < kBodies; ++i) {
        engine::GameObject* go = engine::GameObject::Create("body");
        // Ten bodies along x, four rows along z, five layers up. Body 58 starts at x 8 * 2.5 - 11
        // = 9, y 2 + 1.5 = 3.5 and z 5 - 8 + 0.1 = -2.9. The 0.1 term keeps bodies i and i + 40,
        // one above the other, slightly out of line.
        go->transform()->SetPosition({float(i % 10) * 2.5f - 11.0f, 2.0f + float(i / 40) * 1.5f,
                                      float((i / 10) % 4) * 5.0f - 8.0f + 0.1f * float(i % 3)});
        if (i % 2)
            go->AddComponent<engine::SphereCollider>()->radius = 0.4f;
        else
            go->AddComponent<engine::BoxCollider>()->size = glm::vec3(0.7f);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->drag = 0.1f;
        s.bodies.push_back(rb);
    }
    for (int i = 0; i < kAgents; ++i) {
        engine::GameObject* go = engine::GameObject::Create("agent");
        // The factor is 2 pi / 50, so it must follow kAgents if the ring is to stay even.
        const float a = float(i) * 0.1256637f;  // spread around a circle
        go->transform()->SetPosition({12.0f * std::cos(a), 0, 12.0f * std::sin(a)});
        auto* agent = go->AddComponent<engine::NavMeshAgent>();
        agent->speed = 3.0f;
        agent->updatePosition = i % 2 == 0;  // half only plan, as the game's creatures do
        s.agents.push_back(agent);
        s.targets.push_back({-12.0f * std::cos(a), 0, -12.0f * std::sin(a)});
    }
    return s;
}

void BM_PhysicsAndAgentsStep(benchmark::State& state) {
    std::vector<std::uint8_t> nav;
    std::string error;
    if (!engine::BakeLevelNavMesh(kRoom, nav, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Time::SetFixedDeltaTime(kDt);
    double seconds = 0.0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::Engine::Instance().Reset();  // also drops the navigation mesh
        if (!engine::LoadLevelNavMesh("BenchRoom", nav, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Scene scene = Build();
        std::vector<glm::vec3> bodyStart, agentStart;
        for (auto* b : scene.bodies) bodyStart.push_back(b->transform()->position());
        // Agents are measured by nextPosition, as half of them have updatePosition off.
        for (auto* a : scene.agents) agentStart.push_back(a->nextPosition());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step) {
            // Agents that arrived turn back, as patrolling creatures do.
            for (std::size_t i = 0; i < scene.agents.size(); ++i) {
                engine::NavMeshAgent* a = scene.agents[i];
                // A new agent has no path, so the first step sends it across too. The negated
                // target is then its way back: agent 0 goes to x -12 first and to x 12 next.
                if (!a->hasPath() || a->remainingDistance() < 0.1f) {
                    a->SetDestination(scene.targets[i]);
                    scene.targets[i] = -scene.targets[i];
                }
            }
            engine::NavMeshAgent::StepAll(kDt);
            engine::Physics::Simulate(kDt);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        steps += kSteps;
        state.PauseTiming();
        // Every body moved (fell, or was pushed off a pillar), every agent walked: otherwise the steps
        // did less than they claim.
        int fell = 0, walked = 0;
        for (std::size_t i = 0; i < scene.bodies.size(); ++i)
            fell += glm::length(scene.bodies[i]->transform()->position() - bodyStart[i]) > 0.1f;
        // Net displacement counts, not distance walked. Straight there and back is 48 units, 800
        // steps at a steady 3 units a second, so a kSteps near that could leave agents at their
        // start and fail the check.
        for (std::size_t i = 0; i < scene.agents.size(); ++i)
            walked += glm::length(scene.agents[i]->nextPosition() - agentStart[i]) > 1.0f;
        engine::Engine::Instance().Reset();
        state.ResumeTiming();
        if (fell != kBodies || walked != kAgents) {
            state.SkipWithError(("bodies that moved " + std::to_string(fell) + " of " +
                                 std::to_string(kBodies) + ", agents that walked " + std::to_string(walked) +
                                 " of " + std::to_string(kAgents))
                                    .c_str());
            return;
        }
    }
    // seconds holds the stepping alone: half a second over 1,000 steps gives 500 us. Without a
    // step the counter is 0.
    state.counters["us_per_step"] = benchmark::Counter(steps ? seconds * 1e6 / double(steps) : 0.0);
    engine::NavMesh::Clear();
}

}  // namespace

BENCHMARK(BM_PhysicsAndAgentsStep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
