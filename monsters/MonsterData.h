#pragma once

#include <cstdint>
#include <memory>

#include "framework/gameplay/avatar/AvatarData.h"
#include "framework/stats/FluidStat.h"

namespace Tamble {

// A monster's record. Monsters are not part of the saved run; the record has
// a save message only so its place among the creature records is fixed.
class MonsterData : public StoredStatsAvatarData {
public:
    MonsterData() = default;

    std::unique_ptr<framework::FluidStat> hp;
    int32_t maxHp = 0;
};

}  // namespace Tamble
