#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/InterfaceSlot.h"

namespace framework {

// What the run's streams read of the run record, the hero and the HUD; the app layer implements it.
class IRunContext {
public:
    virtual ~IRunContext() = default;
    // Game::current.tryCount.
    virtual int32_t TryCount() = 0;
    // Count of the fragment counter keyed by that fragment row id (item id + 1000000), if any.
    virtual std::optional<int32_t> FragmentCount(uint32_t fragmentRowId) = 0;
    // Scene type number of Game::curRoom; 0 without a current room.
    virtual int32_t CurrentRoomSceneType() = 0;
    // The hero's equipment pools (ItemPoolManager::equipPoolDic) by key (null when missing), their
    // number, and the drop counter ItemPoolManager::equipDropCount.
    virtual std::vector<uint32_t>* HeroEquipPool(uint32_t key) = 0;
    virtual int32_t HeroEquipPoolCount() = 0;
    virtual void CountHeroEquipDrop() = 0;
    // The dungeon HUD's seed label, when it exists.
    virtual void ShowSeedLabel(const std::string& text) = 0;
};

// No run: nothing there (no tries, counters, room, pools or label).
class NullRunContext : public IRunContext {
public:
    int32_t TryCount() override;
    std::optional<int32_t> FragmentCount(uint32_t fragmentRowId) override;
    int32_t CurrentRoomSceneType() override;
    std::vector<uint32_t>* HeroEquipPool(uint32_t key) override;
    int32_t HeroEquipPoolCount() override;
    void CountHeroEquipDrop() override;
    void ShowSeedLabel(const std::string& text) override;
};

using RandomRunContext = InterfaceSlot<IRunContext, NullRunContext>;

}  // namespace framework
