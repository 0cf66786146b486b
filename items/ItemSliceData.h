#pragma once

#include <cstdint>

namespace Tamble {

// The player's progress on one item's fragments (id = item id + 1000000).
class ItemSliceData {
public:
    uint32_t id = 0;
    int32_t count = 0;
    bool bUnlock = false;
};

}  // namespace Tamble
