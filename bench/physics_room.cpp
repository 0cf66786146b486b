// One fixed step of a typical fight room: a hero and 20 monsters (dynamic capsules, rotation frozen,
// moved by velocity, each with a hit-box trigger), 5 projectiles (kinematic trigger spheres) and the
// room's 41 static colliders (floor, walls, obstacles, breakables): 87 colliders in all.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace {

// Measures a fixed step of a crowded room, with game-like steering included in the time. Each
// iteration clears the engine and physics, zeroes the contact counters, builds the room and then
// alternates Drive and Simulate: Drive sets velocities and projectile positions from where the
// last step left the bodies, and Simulate moves them and lets ContactCounter hear the contacts.
// Afterwards the least travelled monster, the hero's height and the contact counts decide whether
// an error is reported.
constexpr float kDt = 0.02f;
constexpr int kMonsters = 20;
constexpr int kProjectiles = 5;
constexpr int kSteps = 500;
// Build loops from kHero to kHitBox, so the values must stay contiguous with those two at the
// ends.
enum Layer { kHero = 8, kMonster = 9, kHeroBullet = 10, kFloor = 11, kWall = 12, kHitBox = 13 };

// What creatures and projectiles of the game have on them: a behaviour that hears its contacts.
class ContactCounter : public engine::MonoBehaviour {
public:
    void OnTriggerEnter(engine::Collider*) override { ++triggers; }
    void OnCollisionEnter(const engine::Collision&) override { ++collisions; }
    void OnCollisionStay(const engine::Collision&) override { ++collisions; }
    // Shared by all instances, so they are zeroed for each iteration; otherwise contacts of an
    // earlier one would satisfy the check. triggers counts entries only, collisions lasting
    // contact as well.
    static inline long long triggers = 0, collisions = 0;
};

void Static(const char* name, int layer, glm::vec3 pos, glm::vec3 size) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->layer = layer;
    go->transform()->SetPosition(pos);
    go->AddComponent<engine::BoxCollider>()->size = size;
}

engine::Rigidbody* Creature(const char* name, int layer, glm::vec3 pos) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->layer = layer;
    go->transform()->SetPosition(pos);
    auto* body = go->AddComponent<engine::CapsuleCollider>();
    body->radius = 0.4f;
    body->height = 1.6f;
    body->center = {0, 0.8f, 0};
    auto* rb = go->AddComponent<engine::Rigidbody>();
    rb->SetFreezeRotation(true);
    go->AddComponent<ContactCounter>();
    engine::GameObject* hit = engine::GameObject::Create("HitBox");
    hit->layer = kHitBox;
    hit->transform()->SetParent(go->transform(), false);
    auto* box = hit->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    box->size = {1.0f, 1.6f, 1.0f};
    box->center = {0, 0.8f, 0.3f};
    return rb;
}

struct Room {
    engine::Rigidbody* hero = nullptr;
    std::vector<engine::Rigidbody*> monsters;
    std::vector<engine::Rigidbody*> shots;
    std::vector<glm::vec3> shotVelocity;
};

Room Build() {
    // Lets all pairs of these layers collide before the exceptions below are set, so earlier
    // settings leave no trace; run after them, it would undo them.
    for (int a = kHero; a <= kHitBox; ++a)
        for (int b = kHero; b <= kHitBox; ++b) engine::Physics::IgnoreLayerCollision(a, b, false);
    engine::Physics::IgnoreLayerCollision(kHeroBullet, kHero);
    engine::Physics::IgnoreLayerCollision(kHeroBullet, kFloor);
    // As the game sets its layers: hit volumes skip the floor only; walls, obstacles and props they touch.
    engine::Physics::IgnoreLayerCollision(kHitBox, kFloor);
    Room r;
    // One floor, four walls, 15 obstacles and 20 breakables are 40 boxes; two colliders on each of
    // 21 creatures and one on each of five shots bring the room to 87.
    Static("floor", kFloor, {0, -0.5f, 0}, {24, 1, 16});
    Static("wall", kWall, {0, 1.5f, -8.5f}, {24, 3, 1});
    Static("wall", kWall, {0, 1.5f, 8.5f}, {24, 3, 1});
    Static("wall", kWall, {-12.5f, 1.5f, 0}, {1, 3, 16});
    Static("wall", kWall, {12.5f, 1.5f, 0}, {1, 3, 16});
    for (int i = 0; i < 15; ++i)  // rocks and pillars
        Static("obstacle", kWall, {float(i % 5) * 4.5f - 9.0f, 0.75f, float(i / 5) * 5.0f - 5.0f},
               {1.2f, 1.5f, 1.2f});
    for (int i = 0; i < 20; ++i)  // jars and crates along the walls
        Static("breakable", kWall, {float(i % 10) * 2.2f - 10.0f, 0.4f, i < 10 ? -7.3f : 7.3f},
               glm::vec3(0.8f));
    r.hero = Creature("hero", kHero, {0, 0, 0});
    for (int i = 0; i < kMonsters; ++i) {
        // The factor is 2 pi / 20 and must follow kMonsters. The ring is an ellipse of 7 by 5,
        // with monster 10 at x -7.
        const float a = float(i) * 0.31415927f;
        r.monsters.push_back(Creature("monster", kMonster, {7.0f * std::cos(a), 0, 5.0f * std::sin(a)}));
    }
    for (int i = 0; i < kProjectiles; ++i) {
        engine::GameObject* go = engine::GameObject::Create("bullet");
        go->layer = kHeroBullet;
        go->transform()->SetPosition({0, 0.8f, float(i) - 2.0f});
        auto* s = go->AddComponent<engine::SphereCollider>();
        s->SetIsTrigger(true);
        s->radius = 0.25f;
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->isKinematic = true;
        go->AddComponent<ContactCounter>();
        r.shots.push_back(rb);
        const float a = float(i) * 1.2566371f;
        r.shotVelocity.push_back({12.0f * std::cos(a), 0, 12.0f * std::sin(a)});
    }
    return r;
}

// Game code of one step: the hero walks a loop, monsters chase it, projectiles fly and come back.
void Drive(Room& r, int step) {
    const float t = float(step) * kDt;
    // The y velocity is kept, as writing 0 would cancel the fall gravity builds up. The heading
    // turns one radian a second, so a lap takes about 314 steps.
    r.hero->SetVelocity({4.0f * std::cos(t), r.hero->velocity().y, 4.0f * std::sin(t)});
    const glm::vec3 hero = r.hero->transform()->position();
    for (engine::Rigidbody* m : r.monsters) {
        glm::vec3 d = hero - m->transform()->position();
        d.y = 0;
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        // Beyond 1 unit the speed is 2.5 at any distance: d = (3, 0, 4) has len 5, and the factor
        // 0.5 gives (1.5, 0, 2). Nearer than that the monster stops, which also keeps a len of 0
        // out of the division.
        const glm::vec3 v = len > 1.0f ? d * (2.5f / len) : glm::vec3(0.0f);
        m->SetVelocity({v.x, m->velocity().y, v.z});
    }
    for (std::size_t i = 0; i < r.shots.size(); ++i) {
        glm::vec3 p = r.shots[i]->transform()->position() + r.shotVelocity[i] * kDt;
        // A shot covers 0.24 a step. The limits lie 0.5 inside the wall faces at 12 and 8, more
        // than the radius of 0.25, so shots return to the hero before they reach the outer walls.
        if (std::abs(p.x) > 11.5f || std::abs(p.z) > 7.5f) p = hero + glm::vec3(0, 0.8f, 0);
        r.shots[i]->MovePosition(p);
    }
}

void BM_PhysicsRoomStep(benchmark::State& state) {
    engine::Time::SetFixedDeltaTime(kDt);
    double seconds = 0.0;
    std::int64_t steps = 0;
    float moved = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        engine::Engine::Instance().Reset();
        engine::Physics::ResetForTests();
        ContactCounter::triggers = ContactCounter::collisions = 0;
        Room room = Build();
        std::vector<glm::vec3> start;
        for (engine::Rigidbody* m : room.monsters) start.push_back(m->transform()->position());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step) {
            Drive(room, step);
            engine::Physics::Simulate(kDt);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        steps += kSteps;
        state.PauseTiming();
        // Starts huge so that the minimum comes from this iteration's monsters alone; the counter
        // at the end shows the last iteration's value.
        moved = 1e9f;
        for (std::size_t i = 0; i < room.monsters.size(); ++i)
            moved = std::min(moved, glm::length(room.monsters[i]->transform()->position() - start[i]));
        // The floor's underside is at y -1. Positions are read before the resets, since room holds
        // only pointers to engine objects.
        const bool fell = room.hero->transform()->position().y < -1.0f;
        const bool heard = ContactCounter::triggers > 0 && ContactCounter::collisions > 0;
        engine::Engine::Instance().Reset();
        engine::Physics::ResetForTests();
        state.ResumeTiming();
        if (!(moved > 1.0f) || fell || !heard) {
            state.SkipWithError(
                "the room did not play: a monster stood still, the hero fell or no contact was heard");
            return;
        }
    }
    state.counters["us_per_step"] = benchmark::Counter(steps ? seconds * 1e6 / double(steps) : 0.0);
    state.counters["least_monster_travel"] = moved;
}

}  // namespace

BENCHMARK(BM_PhysicsRoomStep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
