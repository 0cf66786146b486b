/*
 * Adds base and bonuses as unsigned values, so overflow wraps instead of being undefined.
 */
#include "framework/stats/FixedStat.h"

namespace framework {

int32_t FixedStat::Current() const {
    return static_cast<int32_t>(static_cast<uint32_t>(__base) + static_cast<uint32_t>(BonusTotal()));
}

}  // namespace framework
