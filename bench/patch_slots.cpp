// What an empty patch slot costs: a mid-weight operation and an inlined accessor, each against the same
// code without the slot, both sides timed in the same loop (see overhead_pct; release build).
// Every timed function starts on a 64-byte line and its loops too (see CMakeLists.txt): where a loop
// happens to fall in the code otherwise weighs more than the slot, either way.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "bench/ThreadCpuClock.h"
#include "engine/script/PatchSlot.h"
#include "framework/geometry/Vec.h"

namespace {

using framework::Vec;

struct Cells {
    std::array<Vec, 16> cells{};
    int32_t hp = 7;
    Cells() {
        for (int i = 0; i < 16; ++i) cells[i] = Vec(i % 5, i / 5);
    }
};

// The body both versions share: distances and adjacency over a room's worth of cells.
inline int64_t Score(const Cells& c, Vec from) {
    int64_t total = 0;
    for (const Vec& v : c.cells) {
        const Vec d(v.X - from.X, v.Y - from.Y);
        total += d.LengthSquared();
        if (v.IsAdjacentTo(from)) total += 3;
    }
    return total;
}

class Plain : public Cells {
public:
    [[gnu::noinline, gnu::aligned(64)]] int64_t Weigh(Vec from) const { return Score(*this, from); }
    int32_t Hp() const { return hp; }
};

class Slotted : public Cells {
public:
    [[gnu::noinline, gnu::aligned(64)]] int64_t Weigh(Vec from) const {
        TAMBLE_PATCH(int64_t, "Bench.Slotted.Weigh", this, from);
        return Score(*this, from);
    }
    // Inlined, as the game's accessors are: the slot test is all that is left of the call.
    int32_t Hp() const {
        TAMBLE_PATCH(int32_t, "Bench.Slotted.Hp", this);
        return hp;
    }
};

// The same with the portable form of the slot, the one a target without the rewritten no-op builds.
class SlottedPortable : public Cells {
public:
    [[gnu::noinline, gnu::aligned(64)]] int64_t Weigh(Vec from) const {
        TAMBLE_PATCH_BRANCH_(int64_t, "Bench.SlottedPortable.Weigh", this, from);
        return Score(*this, from);
    }
    int32_t Hp() const {
        TAMBLE_PATCH_BRANCH_(int32_t, "Bench.SlottedPortable.Hp", this);
        return hp;
    }
};

constexpr int kBlock = 4096;

template <class T>
[[gnu::noinline, gnu::aligned(64)]] int64_t WeighBlock(const T& t) {
    int64_t sum = 0;
    for (int i = 0; i < kBlock; ++i) {
        Vec from(2, 1);
        benchmark::DoNotOptimize(from);
        sum += t.Weigh(from);
    }
    return sum;
}

template <class T>
[[gnu::noinline, gnu::aligned(64)]] int64_t AccessorBlock(const T& t) {
    int64_t sum = 0;
    for (int i = 0; i < kBlock; ++i) {
        benchmark::DoNotOptimize(&t);
        sum += t.Hp();
    }
    return sum;
}

// Both sides in one loop, block by block and in turn (plain first, then slot first), so that the
// machine's drift and the other loads on it fall on both alike; the figure is the slot side's extra
// time against the plain side's.
template <class PlainBlock, class SlotBlock>
void Paired(benchmark::State& state, PlainBlock plain, SlotBlock slot, int64_t expected) {
    using Clock = bench::ThreadCpuClock;
    Clock::duration plainTime{}, slotTime{};
    int64_t bad = 0;
    bool plainFirst = true;
    auto timed = [](auto& block, Clock::duration& into) {
        const auto t0 = Clock::now();
        const int64_t r = block();
        into += Clock::now() - t0;
        return r;
    };
    for (auto _ : state) {
        if (plainFirst) {
            bad += timed(plain, plainTime) != expected;
            bad += timed(slot, slotTime) != expected;
        } else {
            bad += timed(slot, slotTime) != expected;
            bad += timed(plain, plainTime) != expected;
        }
        plainFirst = !plainFirst;
    }
    const double calls = static_cast<double>(state.iterations()) * kBlock;
    const double p = std::chrono::duration<double, std::nano>(plainTime).count() / calls;
    const double s = std::chrono::duration<double, std::nano>(slotTime).count() / calls;
    state.counters["plain_ns"] = p;
    state.counters["slot_ns"] = s;
    state.counters["overhead_pct"] = p > 0 ? (s - p) / p * 100.0 : 0.0;
    if (bad) state.SkipWithError("a side did not do its work");
}

void BM_MidWeightOperation(benchmark::State& state) {
    Plain p;
    Slotted s;
    Paired(state, [&] { return WeighBlock(p); }, [&] { return WeighBlock(s); }, Score(p, Vec(2, 1)) * kBlock);
}

void BM_InlinedAccessor(benchmark::State& state) {
    Plain p;
    Slotted s;
    Paired(state, [&] { return AccessorBlock(p); }, [&] { return AccessorBlock(s); }, int64_t{7} * kBlock);
}

void BM_MidWeightOperationPortable(benchmark::State& state) {
    Plain p;
    SlottedPortable s;
    Paired(state, [&] { return WeighBlock(p); }, [&] { return WeighBlock(s); }, Score(p, Vec(2, 1)) * kBlock);
}

void BM_InlinedAccessorPortable(benchmark::State& state) {
    Plain p;
    SlottedPortable s;
    Paired(state, [&] { return AccessorBlock(p); }, [&] { return AccessorBlock(s); }, int64_t{7} * kBlock);
}

BENCHMARK(BM_MidWeightOperation);
BENCHMARK(BM_InlinedAccessor);
BENCHMARK(BM_MidWeightOperationPortable);
BENCHMARK(BM_InlinedAccessorPortable);

}  // namespace

BENCHMARK_MAIN();
