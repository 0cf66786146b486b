// What an empty patch slot costs: a mid-weight operation and a trivial accessor, each against the same
// code without the slot. Compare BM_*_Slot with BM_*_Plain (release build).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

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
    [[gnu::noinline]] int64_t Weigh(Vec from) const { return Score(*this, from); }
    [[gnu::noinline]] int32_t Hp() const { return hp; }
};

class Slotted : public Cells {
public:
    [[gnu::noinline]] int64_t Weigh(Vec from) const {
        TAMBLE_PATCH(int64_t, "Bench.Slotted.Weigh", this, from);
        return Score(*this, from);
    }
    [[gnu::noinline]] int32_t Hp() const {
        TAMBLE_PATCH(int32_t, "Bench.Slotted.Hp", this);
        return hp;
    }
};


template <class T>
void Weigh(benchmark::State& state) {
    T t;
    int64_t last = 0;
    for (auto _ : state) {
        Vec from(2, 1);
        benchmark::DoNotOptimize(from);
        last = t.Weigh(from);
        benchmark::DoNotOptimize(last);
    }
    if (last != Score(t, Vec(2, 1))) state.SkipWithError("the operation did not do its work");
}

template <class T>
void Accessor(benchmark::State& state) {
    T t;
    int64_t sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&t);
        sum += t.Hp();
    }
    benchmark::DoNotOptimize(sum);
    if (sum != 7 * static_cast<int64_t>(state.iterations())) state.SkipWithError("the accessor did not run");
}

void BM_Weigh_Plain(benchmark::State& s) { Weigh<Plain>(s); }
void BM_Weigh_Slot(benchmark::State& s) { Weigh<Slotted>(s); }
void BM_Accessor_Plain(benchmark::State& s) { Accessor<Plain>(s); }
void BM_Accessor_Slot(benchmark::State& s) { Accessor<Slotted>(s); }

BENCHMARK(BM_Weigh_Plain);
BENCHMARK(BM_Weigh_Slot);
BENCHMARK(BM_Accessor_Plain);
BENCHMARK(BM_Accessor_Slot);

}  // namespace

BENCHMARK_MAIN();
