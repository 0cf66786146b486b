#pragma once

#include <cstdint>

#include "engine/script/PatchSlot.h"
#include "framework/random/TamblRandom.h"

namespace Tamble {

// Stream of one breakable prop, seeded by one draw of its room stream. Only `uniqute` is saved,
// so a loaded prop's stream starts again from seed 0.
class BreakableRandom : public framework::TamblRandom {
public:
    int32_t uniqute = 0;

    BreakableRandom() = default;
    BreakableRandom(int32_t uniqute, framework::TamblRandom* parent) : TamblRandom(parent), uniqute(uniqute) {
        TAMBLE_PATCH_CTOR("Tamble.BreakableRandom.BreakableRandom", this, uniqute, parent);
    }
};

}  // namespace Tamble
