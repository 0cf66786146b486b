#pragma once

#include <limits>

#include "framework/stats/StatBase.h"

namespace framework {

// A stat with a current value kept between Min and Max, Max being the base
// plus the bonuses (hearts, armour, item charge, durability).
class FluidStat : public StatBase {
public:
    FluidStat() = default;  // for loading
    FluidStat(int32_t baseValue, bool canOverflow);

    int32_t Min() const { return __base == -1 ? -1 : 0; }
    // Negative bonuses never push the maximum below the minimum.
    int32_t Max() const;
    int32_t Current() const { return _mCurrent; }
    void SetCurrent(int32_t v);
    bool IsMax() const { return _mCurrent == Max(); }

    // Setting it does not re-clamp the base.
    int32_t baseMax() const { return _baseMax; }
    void set_baseMax(int32_t v) { _baseMax = v; }

    // Raw members for the save file: no clamping, no events.
    int32_t mCurrent() const { return _mCurrent; }
    void set_mCurrent(int32_t v) { _mCurrent = v; }
    bool canOverflow() const { return _canOverflow; }
    void set_canOverflow(bool v) { _canOverflow = v; }

    int32_t GetBaseMin() const override { return -1; }
    int32_t GetBaseMax() const override;

protected:
    void BonusChanged() override;
    void BaseChanged() override;

private:
    void ClampCurrent();

    int32_t _mCurrent = 0;
    bool _canOverflow = false;
    int32_t _baseMax = std::numeric_limits<int32_t>::max();
};

}  // namespace framework
