#include "framework/random/BaseRandom.h"

#include <stdexcept>

namespace framework {

BaseRandom::BaseRandom(int32_t seed) : seed(seed), random(SubtractiveGenerator(seed)) {}

BaseRandom::BaseRandom(BaseRandom* parent) {
    if (parent == nullptr) return;
    seed = parent->Next();
    random.emplace(seed);
}

int32_t BaseRandom::Next() {
    if (!random) throw std::logic_error("random stream drawn before it was seeded or reset");
    step = static_cast<int32_t>(static_cast<uint32_t>(step) + 1u);
    return random->Next();
}

int32_t BaseRandom::Next(int32_t maxValue) {
    int32_t r = Next();
    // n wraps for maxValue = 2147483647 and the draw then gives 0. Kept so saved runs replay.
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(maxValue) + 1u);
    if (n <= 0) return 0;
    // Remainder bias kept: saved runs must replay.
    return r % n;
}

int32_t BaseRandom::Next(int32_t minValue, int32_t maxValue) {
    int32_t r = Next();
    // Spans of 2^31 or more wrap n to <= 0 and give minValue. Kept so saved runs replay.
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(maxValue) - static_cast<uint32_t>(minValue) + 1u);
    if (n <= 0) return minValue;
    // Remainder bias kept: saved runs must replay.
    return static_cast<int32_t>(static_cast<uint32_t>(minValue) + static_cast<uint32_t>(r % n));
}

void BaseRandom::Reset() {
    random.emplace(seed);
    for (int32_t i = 0; i < step; ++i) random->Next();
}

}  // namespace framework
