// Throughput of the seeded streams: unbounded and bounded draws, and the cost of putting a loaded
// stream back in place, which replays every draw it took.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "framework/random/BaseRandom.h"
#include "framework/random/EntityPool.h"

namespace {

void BM_BaseRandomNext(benchmark::State& state) {
    framework::BaseRandom r(111111);
    for (auto _ : state) benchmark::DoNotOptimize(r.Next());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaseRandomNext);

void BM_BaseRandomNextInclusive(benchmark::State& state) {
    framework::BaseRandom r(111111);
    for (auto _ : state) benchmark::DoNotOptimize(r.Next(0, 100));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaseRandomNextInclusive);

// Reset of a stream that has taken `steps` draws: re-seed plus `steps` discarded draws.
void BM_BaseRandomReset(benchmark::State& state) {
    framework::BaseRandom r(111111);
    r.step = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        r.Reset();
        benchmark::DoNotOptimize(r.random);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaseRandomReset)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Building a pool of n ids: n inclusive draws and the swaps of the shuffle.
void BM_EntityPoolShuffle(benchmark::State& state) {
    std::vector<uint32_t> ids(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<uint32_t>(40000 + i);
    for (auto _ : state) {
        framework::EntityPool pool(111111, ids);
        benchmark::DoNotOptimize(pool.listEntityPool.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EntityPoolShuffle)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
