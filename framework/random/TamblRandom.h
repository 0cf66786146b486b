#pragma once

#include "framework/random/BaseRandom.h"

namespace framework {

// A stream of the run's tree: remembers the stream whose draw seeded it.
class TamblRandom : public BaseRandom {
public:
    // Not owned; the root has none. Saved as a reference to the parent object.
    TamblRandom* parent = nullptr;

    TamblRandom() = default;
    explicit TamblRandom(TamblRandom* parent) : BaseRandom(parent), parent(parent) {}
    explicit TamblRandom(int32_t seed) : BaseRandom(seed) {}
};

}  // namespace framework
