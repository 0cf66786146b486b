#include "items/ItemPoolManager.h"

#include <algorithm>

#include "tables/ItemTableManager.h"

namespace Tamble {

void ItemPoolManager::addWeight(int32_t type, int32_t weight) {
    bool found = false;
    for (ValueAndWeight& e : additionConsumablePool) {
        if (e.val != type) continue;
        e.weight += weight;
        found = true;
    }
    if (!found) additionConsumablePool.push_back({type, weight});
}

void ItemPoolManager::removeWeight(int32_t type, int32_t weight) {
    for (ValueAndWeight& e : additionConsumablePool)
        if (e.val == type) e.weight -= weight;
}

int32_t ItemPoolManager::getWeight(int32_t type) {
    int32_t sum = 0;
    for (const ValueAndWeight& e : additionConsumablePool)
        if (e.val == type) sum += e.weight;
    for (const Table::CONSUMABLE_POOL* row :
         ConsumablePoolTableManager::Instance().GetConsumablePool(Table::HOARDER_TYPE_NORMAL))
        if (row && row->item_type() == type) sum += row->item_weight();
    return sum;
}

int32_t ItemPoolManager::getTotalWeight() {
    int32_t sum = 0;
    for (const Table::CONSUMABLE_POOL* row :
         ConsumablePoolTableManager::Instance().GetConsumablePool(Table::HOARDER_TYPE_NORMAL))
        if (row) sum += row->item_weight();
    for (const ValueAndWeight& e : additionConsumablePool) sum += e.weight;
    return sum;
}

float ItemPoolManager::getWeightPercent(int32_t type, int32_t weight) {
    const float total = static_cast<float>(weight + getTotalWeight());
    if (total == 0.f) return 0.f;
    const float share = static_cast<float>(weight + getWeight(type)) / total;
    return std::clamp(share, 0.f, 1.f) * 100.f;
}

}  // namespace Tamble
