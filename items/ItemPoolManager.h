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
    framework::OrderedMap<uint32_t, std::vector<uint32_t>> equipPoolDic;
    int32_t equipDropCount = 0;
    framework::OrderedMap<int32_t, std::vector<uint32_t>> chapterToItemSliceList;
    std::vector<uint32_t> cardItemPool;
    std::vector<uint32_t> skillCardItemPool;
};

}  // namespace Tamble
