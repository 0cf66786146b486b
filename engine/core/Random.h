#pragma once

#include <cstdint>
#include <memory>

namespace engine {

// A source of engine random numbers.
class IRandom {
public:
    virtual ~IRandom() = default;
    virtual int Range(int minInclusive, int maxExclusive) = 0;  // min when max <= min
    virtual float Range(float minInclusive, float maxInclusive) = 0;
    virtual float value() = 0;  // [0, 1]
    virtual void Seed(std::uint64_t seed) = 0;
};

// The process-wide unseeded engine random. Seeded from the platform at start-up; only the test option
// --seed-engine-random makes it repeatable. Game runs use their own seeded streams instead.
class Random {
public:
    static int Range(int minInclusive, int maxExclusive);
    static float Range(float minInclusive, float maxInclusive);
    static float value();
    static void Seed(std::uint64_t seed);
    // Replaces the generator (null restores the built-in one).
    static void SetGenerator(std::unique_ptr<IRandom> generator);
    static IRandom& generator();
};

}  // namespace engine
