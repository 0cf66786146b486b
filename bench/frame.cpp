// One headless frame with 1,000 active objects that each have an Update and 1,000 live routines.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace {

class Mover : public engine::MonoBehaviour {
public:
    void Update() override {
        transform()->SetLocalPosition(transform()->localPosition() + glm::vec3(0.001f, 0, 0));
    }
};

engine::Routine Ticker(int* counter) {
    for (;;) {
        ++*counter;
        co_await engine::NextFrame{};
    }
}

void BM_HeadlessFrame(benchmark::State& state) {
    auto& eng = engine::Engine::Instance();
    eng.Reset();
    int ticks = 0;
    for (int i = 0; i < 1000; ++i) {
        auto* go = engine::GameObject::Create("mover");
        auto* m = go->AddComponent<Mover>();
        m->StartCoroutine(Ticker(&ticks));
    }
    eng.RunFrame();  // Start of every behaviour
    const int before = ticks;
    for (auto _ : state) {
        eng.RunFrame();
    }
    benchmark::DoNotOptimize(ticks);
    state.counters["routines"] = engine::Routines::Count();
    // Every routine resumes once a frame: anything else means frames did less than they claim.
    const long long expected = 1000LL * static_cast<long long>(state.iterations());
    if (ticks - before != expected) state.SkipWithError("the routines did not tick once a frame each");
    eng.Reset();
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
