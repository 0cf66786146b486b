/*
 * Keeps a current value inside limits that move with the base and bonuses, clamping it again from
 * both change hooks before onChange fires.
 */
#include "framework/stats/FluidStat.h"

#include <algorithm>

namespace framework {

FluidStat::FluidStat(int32_t baseValue, bool canOverflow) {
    InitBase(baseValue);
    _mCurrent = __base;
    _canOverflow = canOverflow;
}

int32_t FluidStat::Max() const {
    int32_t max = static_cast<int32_t>(static_cast<uint32_t>(__base) + static_cast<uint32_t>(BonusTotal()));
    return std::max(max, Min());
}

// A base maximum set below the base minimum is held at the minimum.
int32_t FluidStat::GetBaseMax() const {
    return std::max(_baseMax, GetBaseMin());
}

void FluidStat::SetCurrent(int32_t v) {
    // Moves the base first so that Max() makes room: with base 6 and no bonuses, setting 8 yields
    // 8 for both.
    if (_canOverflow) SetBase(v);
    int32_t c = ClampStat(v, Min(), Max());
    if (c == _mCurrent) return;
    _mCurrent = c;
    Changed();
}

void FluidStat::ClampCurrent() {
    _mCurrent = ClampStat(_mCurrent, Min(), Max());
}

void FluidStat::BonusChanged() {
    // onBonusChanged fires here, before the current value is clamped to the new maximum.
    StatBase::BonusChanged();
    ClampCurrent();
}

void FluidStat::BaseChanged() {
    ClampCurrent();
}

}  // namespace framework
