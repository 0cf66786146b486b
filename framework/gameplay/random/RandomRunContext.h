#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace framework {

// What the run's streams read of the run record, the hero and the HUD. The app layer installs
// these when it creates the run record; unset entries read as "nothing there".
struct RandomRunContext {
    // Game::current.tryCount.
    std::function<int32_t()> tryCount;
    // Count of the fragment counter keyed by that fragment row id (item id + 1000000), if any.
    std::function<std::optional<int32_t>(uint32_t fragmentRowId)> fragmentCount;
    // Scene type number of Game::curRoom; 0 without a current room.
    std::function<int32_t()> currentRoomSceneType;
    // The hero's equipment pools (ItemPoolManager::equipPoolDic) by key, their number, and
    // the drop counter ItemPoolManager::equipDropCount.
    std::function<std::vector<uint32_t>*(uint32_t key)> heroEquipPool;
    std::function<int32_t()> heroEquipPoolCount;
    std::function<void()> countHeroEquipDrop;
    // The dungeon HUD's seed label, when it exists.
    std::function<void(const std::string& text)> showSeedLabel;

    static RandomRunContext& Get();

    int32_t TryCount() const { return tryCount ? tryCount() : 0; }
    std::optional<int32_t> FragmentCount(uint32_t id) const {
        return fragmentCount ? fragmentCount(id) : std::nullopt;
    }
    int32_t CurrentRoomSceneType() const { return currentRoomSceneType ? currentRoomSceneType() : 0; }
};

}  // namespace framework
