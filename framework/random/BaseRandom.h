#pragma once

#include <cstdint>
#include <optional>

#include "framework/random/SubtractiveGenerator.h"

namespace framework {

// A seeded stream that counts its draws, so that (seed, step) is enough to put it back where it
// stood: Reset re-seeds and replays `step` draws.
class BaseRandom {
public:
    // Saved members.
    int32_t step = 0;
    int32_t seed = 0;
    // The live generator; absent until seeded or reset. Not saved.
    std::optional<SubtractiveGenerator> random;

    // For loading: no generator until Reset.
    BaseRandom() = default;
    explicit BaseRandom(int32_t seed);
    // One draw of the parent becomes the seed; without a parent the stream waits for Reset.
    explicit BaseRandom(BaseRandom* parent);
    virtual ~BaseRandom() = default;

    // Throws std::logic_error when the stream has no generator (loaded and not reset).
    int32_t Next();
    // Inclusive of 0 and maxValue; one step whatever the bound.
    int32_t Next(int32_t maxValue);
    // Inclusive of both ends; one step whatever the bounds.
    int32_t Next(int32_t minValue, int32_t maxValue);

    int32_t Seed() const { return seed; }
    virtual void Reset();
};

}  // namespace framework
