// Per-frame cost of stepping 100 animators and 500 tweens headless.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/tween/Shortcuts.h"

namespace {

// Measures 100 animated objects and their endless tweens in two ways: the animation and tween
// steps alone, then a whole engine frame. Scene builds the load outside the timed loop, resetting
// the engine and the tweens when it starts and when it ends, so each benchmark function begins
// from the same state. In every iteration Drive first disturbs one animator, then the step or
// frame runs. The controller text reaches BenchReceiver by name, so its "BenchReceiver", "weight"
// and "Hit" must match what Visit and the registry calls use.
class BenchReceiver : public engine::MonoBehaviour {
public:
    // Adds the length of the event's string: a "foot" event adds 4, a "blade" event 5.
    void Hit(const std::string& box) { hits += int(box.size()); }
    void Visit(engine::FieldVisitor& v) override { v.Visit("weight", weight); }
    float weight = 0.f;
    int hits = 0;
};

// Drive uses the names in here: the trigger "attack" and the states "walk" and "idle". Renaming
// one means changing both places.
const char* kController = R"({
  "name": "bench", "defaultState": "idle",
  "parameters": [{"name": "attack", "type": "trigger"}],
  "clips": [
    {"name": "idle", "length": 1.2, "wrapMode": "loop",
     "curves": [{"type": "BenchReceiver", "property": "weight", "curve": {"keys": [[0, 0], [0.6, 1], [1.2, 0]]}}]},
    {"name": "walk", "length": 0.8, "wrapMode": "loop",
     "events": [{"time": 0.2, "function": "Hit", "string": "foot"}, {"time": 0.6, "function": "Hit", "string": "foot"}]},
    {"name": "attack", "length": 0.5, "events": [{"time": 0.25, "function": "Hit", "string": "blade"}]}],
  "states": [{"name": "idle"}, {"name": "walk"}, {"name": "attack", "speed": 1.5}],
  "transitions": [
    {"from": "*", "to": "attack", "duration": 0.05, "conditions": [{"parameter": "attack"}]},
    {"from": "attack", "to": "idle", "duration": 0.1, "exitTime": 1}]
})";

struct Scene {
    // Plain pointers into the engine's objects. Scene never deletes them; its destructor resets
    // the engine instead.
    std::vector<engine::Animator*> animators;
    std::vector<engine::GameObject*> objects;

    Scene() {
        using namespace engine;
        Engine::Instance().Reset();
        DOTween::Clear();
        ComponentRegistry::Instance().Register<BenchReceiver>("BenchReceiver");
        ComponentRegistry::Instance().AddOperation("BenchReceiver", "Hit", &BenchReceiver::Hit);
        std::string error;
        // Parsed once and shared by all 100 animators.
        auto controller = AnimatorController::FromJson(nlohmann::json::parse(kController), &error);
        for (int i = 0; i < 100; ++i) {
            GameObject* go = GameObject::Create("Creature" + std::to_string(i));
            go->AddComponent<BenchReceiver>();
            auto* a = go->AddComponent<Animator>();
            a->SetRuntimeAnimatorController(controller);
            animators.push_back(a);
            objects.push_back(go);
        }
        // 500 tweens: 300 endless yoyo moves, 100 punches restarted forever, 20 sequences of 5.
        for (int i = 0; i < 300; ++i) {
            // Three moves land on each object with different targets: Creature7 gets i = 7, 107
            // and 207, so 0.207, 0.307 and 0.407.
            Transform* t = objects[size_t(i % 100)]->transform();
            DOLocalMoveY(t, 0.2f + 0.001f * float(i), 0.5f)->SetLoops(-1, LoopType::Yoyo);
        }
        for (int i = 0; i < 100; ++i) {
            DOPunchScale(objects[size_t(i)]->transform(), {0.3f, 0.3f, 0.3f}, 0.6f, 10, 1.f)->SetLoops(-1);
        }
        for (int s = 0; s < 20; ++s) {
            // Append starts after what is already there and Join runs beside the last appended
            // tween, so one pass lasts 0.2 + 1.5 + 0.3 = 2 seconds.
            auto seq = DOTween::Sequence();
            Transform* t = objects[size_t(s)]->transform();
            seq->Append(DOLocalMoveX(t, 1.f, 0.2f)->SetEase(Ease::OutCubic).shared_from_this());
            seq->Join(DOScale(t, 1.2f, 0.2f)->shared_from_this());
            seq->Append(DOLocalMoveX(t, 0.f, 1.5f)->SetEase(Ease::Linear).shared_from_this());
            seq->Append(DOLocalRotate(t, {0, 0, 90}, 0.3f, RotateMode::LocalAxisAdd)->shared_from_this());
            seq->Join(DOScale(t, 1.f, 0.3f)->SetEase(Ease::InBack).shared_from_this());
            seq->SetLoops(-1, LoopType::Yoyo);
        }
    }
    ~Scene() {
        engine::DOTween::Clear();
        engine::Engine::Instance().Reset();
    }
    void Drive(std::int64_t frame) {
        // Every creature changes what it does now and then, as fights do.
        engine::Animator* a = animators[size_t(frame % 100)];
        if (frame % 3 == 0)
            a->SetTrigger("attack");
        else
            a->CrossFadeInFixedTime(frame % 2 ? "walk" : "idle", 0.08f);
    }
};

// Animation and tween phases alone, with the headless frame delta.
void BM_AnimTweenStep(benchmark::State& state) {
    Scene scene;
    std::int64_t frame = 0;
    for (auto _ : state) {
        scene.Drive(frame++);
        // A fixed 0.025 s per step keeps the work independent of machine speed; a 0.5 s move takes
        // 20 steps.
        engine::AnimationSystem::Step(1.f / 40.f, 1.f / 40.f);
        engine::DOTween::Step(1.f / 40.f, 1.f / 40.f);
    }
    // Expected to be 300 moves + 100 punches + 20 sequences = 420; the nested ones are the 5
    // tweens in each of the 20 sequences.
    state.counters["topLevelTweens"] = engine::DOTween::TotalActiveTweens();  // 100 more are nested
    state.counters["animators"] = engine::AnimationSystem::count();
}
BENCHMARK(BM_AnimTweenStep)->Unit(benchmark::kMicrosecond);

// A whole headless engine frame with the same load.
void BM_AnimTweenEngineFrame(benchmark::State& state) {
    Scene scene;
    std::int64_t frame = 0;
    for (auto _ : state) {
        scene.Drive(frame++);
        engine::Engine::Instance().RunFrame();
    }
    state.counters["topLevelTweens"] = engine::DOTween::TotalActiveTweens();  // 100 more are nested
}
BENCHMARK(BM_AnimTweenEngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
