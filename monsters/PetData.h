#pragma once

#include <cstdint>
#include <memory>

#include "framework/gameplay/avatar/AvatarData.h"
#include "framework/stats/FluidStat.h"

namespace Tamble {

// The pet's record. Every pet gets the same stats; the id is not stored.
class PetData : public StoredStatsAvatarData {
public:
    PetData() = default;  // for loading
    explicit PetData(int32_t id);

    std::unique_ptr<framework::FluidStat> hp;  // never created by the game
};

}  // namespace Tamble
