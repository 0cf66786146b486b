#pragma once

#include <limits>

#include "framework/stats/StatBase.h"

namespace framework {

// A stat whose value is its base plus its bonuses (attack, defence, critical
// chance and damage, luck).
class FixedStat : public StatBase {
public:
    FixedStat() = default;  // for loading
    explicit FixedStat(int32_t baseValue) { InitBase(baseValue); }

    // May be below 0 with negative bonuses.
    int32_t Current() const;

    int32_t GetBaseMin() const override { return 0; }
    int32_t GetBaseMax() const override { return std::numeric_limits<int32_t>::max(); }
};

}  // namespace framework
