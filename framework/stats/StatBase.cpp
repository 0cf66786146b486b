/*
 * Stores a base and bonuses by id, and announces edits in a fixed order: the value is written, the
 * derived class's hook runs, then onChange fires, so its listeners see a state the hook has
 * already adjusted. Edits that leave the stored number as it was raise no event.
 */
#include "framework/stats/StatBase.h"

#include <algorithm>

namespace framework {

int32_t ClampStat(int32_t value, int32_t min, int32_t max) {
    // std::clamp is undefined when the maximum is below the minimum.
    if (max < min) max = min;
    return std::clamp(value, min, max);
}

void StatBase::InitBase(int32_t baseValue) {
    __base = ClampStat(baseValue, GetBaseMin(), GetBaseMax());
}

void StatBase::SetBase(int32_t value) {
    int32_t v = ClampStat(value, GetBaseMin(), GetBaseMax());
    if (v == __base) return;
    __base = v;
    BaseChanged();
    Changed();
}

int32_t StatBase::BonusTotal() const {
    // Sums wrap like the 32-bit arithmetic the stats were designed with.
    uint32_t total = 0;
    for (const auto& [id, v] : __bonuses) total += static_cast<uint32_t>(v);
    return static_cast<int32_t>(total);
}

bool StatBase::IsLowered() const {
    for (const auto& [id, v] : __bonuses)
        if (v < 0) return true;
    return false;
}

bool StatBase::IsRaised() const {
    for (const auto& [id, v] : __bonuses)
        if (v > 0) return true;
    return false;
}

bool StatBase::HasBonus(int64_t bonusID) const {
    const int32_t* v = __bonuses.Find(bonusID);
    // An entry can remain with value 0, since SetBonus and AddBonus do not erase it, so finding
    // the id is not enough.
    return v && *v != 0;
}

int32_t StatBase::GetBonus(int64_t bonusID) const {
    const int32_t* v = __bonuses.Find(bonusID);
    return v ? *v : 0;
}

void StatBase::SetBonus(int64_t bonusID, int32_t value) {
    // An unknown id is appended with 0 first; setting it to 0 therefore leaves an entry but raises
    // no event.
    int32_t& entry = __bonuses[bonusID];
    if (entry == value) return;
    entry = value;
    BonusChanged();
    Changed();
}

void StatBase::AddBonus(int64_t bonusID, int32_t value) {
    if (value == 0) return;
    int32_t& entry = __bonuses[bonusID];
    entry = static_cast<int32_t>(static_cast<uint32_t>(entry) + static_cast<uint32_t>(value));
    BonusChanged();
    Changed();
}

bool StatBase::Restore() {
    // Bonuses of 3, -2 and -1 leave only the 3, lifting the total from 0 to 3.
    size_t removed = __bonuses.RemoveIf([](const Bonuses::value_type& e) { return e.second < 0; });
    if (removed == 0) return false;
    BonusChanged();
    Changed();
    return true;
}

void StatBase::BonusChanged() {
    onBonusChanged.Invoke(*this);
}

void StatBase::Changed() {
    onChange.Invoke(*this);
}

}  // namespace framework
