/*
 * Turns a seed into a repeatable sequence of fractions and scales them into integers, bytes or
 * doubles. The public draws go through Sample, which fills the 55-slot table on first use and then
 * advances two cursors through it. Results depend on the number and order of earlier samples, so
 * an added or dropped draw shifts what follows.
 */
#include "framework/random/SubtractiveGenerator.h"

#include <bit>
#include <chrono>
#include <stdexcept>

namespace framework {

namespace {
int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The double nearest to 1 / 2147483647.
const double kC = std::bit_cast<double>(static_cast<uint64_t>(0x3E00000000200000ULL));

int32_t TickSeed() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<int32_t>(static_cast<uint32_t>(ms.count()));
}
}  // namespace

SubtractiveGenerator::SubtractiveGenerator() : SubtractiveGenerator(TickSeed()) {}

SubtractiveGenerator::SubtractiveGenerator(int32_t seed) : seed_(seed) {}

void SubtractiveGenerator::Fill() {
    filled_ = true;
    int32_t s = seed_;
    // The most negative seed stays as it is: its negation wraps onto itself. Kept so saved runs replay.
    if (s < 0) s = Sub(0, s);
    int32_t mj = Sub(MSEED, s);
    state[55] = mj;
    int32_t mk = 1;
    for (int i = 1; i < 55; ++i) {
        // 21 and 55 share no factor, so i = 1 to 54 reaches slots 1 to 54 once each, starting 21,
        // 42, 8. Slot 55 was set above and slot 0 stays unused.
        int ii = (21 * i) % 55;
        state[ii] = mk;
        mk = Sub(mj, mk);
        if (mk < 0) mk = Add(mk, MBIG);
        mj = state[ii];
    }
    for (int k = 1; k < 5; ++k) {
        for (int i = 1; i < 56; ++i) {
            // Works in place: from i = 25 on, the slot read was already changed in this pass, so
            // the loop order affects the table.
            state[i] = Sub(state[i], state[1 + (i + 30) % 55]);
            if (state[i] < 0) state[i] = Add(state[i], MBIG);
        }
    }
    inext = 0;
    // 31 places ahead, not Knuth's 21: the variant every saved run was made with.
    inextp = 31;
}

double SubtractiveGenerator::Sample() {
    if (!filled_) Fill();
    // Cursors wrap to 1, since slot 0 is not part of the table.
    if (++inext >= 56) inext = 1;
    if (++inextp >= 56) inextp = 1;
    int32_t v = Sub(state[inext], state[inextp]);
    if (v < 0) v = Add(v, MBIG);
    // Storing the difference back feeds it into later draws.
    state[inext] = v;
    return static_cast<double>(v) * kC;
}

int32_t SubtractiveGenerator::Next() {
    // Not the stored value: the product sometimes lands just below it. Kept so saved runs replay.
    double product = Sample() * 2147483647.0;
    return static_cast<int32_t>(product);
}

int32_t SubtractiveGenerator::Next(int32_t max) {
    if (max < 0) throw std::out_of_range("'maxValue' must be greater than zero.");
    // A max of 0 returns 0 but still uses up a sample.
    return static_cast<int32_t>(static_cast<double>(max) * Sample());
}

int32_t SubtractiveGenerator::Next(int32_t min, int32_t max) {
    if (min > max) throw std::out_of_range("'minValue' cannot be greater than maxValue.");
    uint32_t d = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
    // Spans of 0 and 1 return min without sampling, so the stream does not advance.
    if (d <= 1) return min;
    // The unsigned span also covers ranges wider than 2^31. For -10 to 10 the span is 20, and a
    // sample of 0.75 gives -10 + 15 = 5.
    double product = static_cast<double>(d) * Sample();
    return static_cast<int32_t>(static_cast<uint32_t>(min) + static_cast<uint32_t>(product));
}

double SubtractiveGenerator::NextDouble() {
    return Sample();
}

void SubtractiveGenerator::NextBytes(std::vector<uint8_t>& buffer) {
    for (auto& b : buffer) b = static_cast<uint8_t>(static_cast<int32_t>(Sample() * 256.0));
}

}  // namespace framework
