#pragma once

#include <cstdint>
#include <vector>

namespace framework {

// Knuth's subtractive generator in the exact variant every run stream replays. All integer
// arithmetic wraps as 32-bit two's complement (done in unsigned); doubles are plain IEEE.
class SubtractiveGenerator {
public:
    static constexpr int32_t MBIG = 2147483647;
    static constexpr int32_t MSEED = 161803398;

    explicit SubtractiveGenerator(int32_t seed);
    // Seeded from the millisecond tick count; no stream of a run uses it.
    SubtractiveGenerator();

    // 0 .. 2147483646.
    int32_t Next();
    // trunc(max * sample); throws std::out_of_range when max < 0.
    int32_t Next(int32_t max);
    // Throws std::out_of_range when min > max.
    int32_t Next(int32_t min, int32_t max);
    double NextDouble();
    void NextBytes(std::vector<uint8_t>& buffer);

private:
    double Sample();
    // Fills the table from the seed. Deferred to the first draw: most room streams of a floor are
    // made and never drawn from, and the fill is the costly part.
    void Fill();

    int32_t seed_ = 0;
    bool filled_ = false;
    int32_t state[56] = {};
    int32_t inext = 0;
    int32_t inextp = 0;
};

}  // namespace framework
