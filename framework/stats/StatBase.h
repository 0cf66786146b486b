#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "framework/stats/OrderedMap.h"

namespace framework {

// An integer stat: a base value plus bonuses kept under the 64-bit id of their
// source, so a source can change or withdraw exactly its own contribution.
class StatBase {
public:
    using OnChange = engine::Event<StatBase&>;
    using Bonuses = OrderedMap<int64_t, int32_t>;

    virtual ~StatBase() = default;
    StatBase(const StatBase&) = delete;
    StatBase& operator=(const StatBase&) = delete;

    int32_t Base() const { return __base; }
    void SetBase(int32_t value);

    int32_t BonusTotal() const;
    bool IsLowered() const;
    bool IsRaised() const;
    bool HasBonus(int64_t bonusID) const;
    int32_t GetBonus(int64_t bonusID) const;
    void SetBonus(int64_t bonusID, int32_t value);
    void AddBonus(int64_t bonusID, int32_t value);
    // Drops every negative bonus; false when there was none.
    bool Restore();

    // Raw members for the save file: no clamping, no events.
    int32_t _base() const { return __base; }
    void set_base(int32_t v) { __base = v; }
    const Bonuses& _bonuses() const { return __bonuses; }
    Bonuses& _bonuses() { return __bonuses; }

    virtual int32_t GetBaseMin() const = 0;
    virtual int32_t GetBaseMax() const = 0;

    OnChange onChange;
    OnChange onBonusChanged;

protected:
    StatBase() = default;
    // Derived constructors clamp: the bounds are theirs.
    void InitBase(int32_t baseValue);

    virtual void BonusChanged();
    virtual void BaseChanged() {}
    void Changed();

    int32_t __base = 0;
    Bonuses __bonuses;
};

// Clamp that never fails: a maximum below the minimum is held at the minimum.
int32_t ClampStat(int32_t value, int32_t min, int32_t max);

}  // namespace framework
