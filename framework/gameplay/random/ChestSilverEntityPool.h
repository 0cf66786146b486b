#pragma once

#include <cstdint>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "framework/random/EntityPool.h"

namespace Tamble {

// The run's silver-chest pool: hands out an equipment id from the hero's equipment pools,
// drawing the index with its own stream. Its stream, list and positions are not saved.
class ChestSilverEntityPool : public framework::EntityPool {
public:
    static constexpr uint32_t kChapterZeroItemId = 21014;
    // ItemPoolManager::WEAPON_BASE.
    static constexpr uint32_t kWeaponBaseId = 22011;

    ChestSilverEntityPool() = default;
    ChestSilverEntityPool(int32_t seed, const std::vector<uint32_t>& items) : EntityPool(seed, items) {
        TAMBLE_PATCH_CTOR("Tamble.ChestSilverEntityPool.ChestSilverEntityPool", this, seed, items);
    }

    uint32_t GetIdByIndex() override;
};

}  // namespace Tamble
