#pragma once

#include <cstdint>
#include <vector>

#include "framework/stats/OrderedMap.h"
#include "items/ItemSliceData.h"

namespace Tamble {

// The run's item pools, saved with the hero record. Building and drawing
// from the pools comes with the item pools.
class ItemPoolManager {
public:
    struct ValueAndWeight {
        int32_t val = 0;
        int32_t weight = 0;
    };

    // Extra consumable weights by item type, added and removed by item effects (process-wide).
    static inline std::vector<ValueAndWeight> additionConsumablePool;
    static void addWeight(int32_t type, int32_t weight);
    static void removeWeight(int32_t type, int32_t weight);
    // The displayed chance of a consumable type: the NORMAL pool's rows plus the extra weights.
    static int32_t getWeight(int32_t type);
    static int32_t getTotalWeight();
    static float getWeightPercent(int32_t type, int32_t weight);

    framework::OrderedMap<uint32_t, std::vector<uint32_t>> equipPoolDic;
    int32_t equipDropCount = 0;
    framework::OrderedMap<int32_t, std::vector<uint32_t>> chapterToItemSliceList;
    std::vector<uint32_t> cardItemPool;
    std::vector<uint32_t> skillCardItemPool;
};

}  // namespace Tamble
