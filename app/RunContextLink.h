#pragma once

#include "framework/gameplay/random/RandomRunContext.h"

namespace Tamble {

// The run's random streams reading the current run record and hero record: looked up at each call, so
// the streams never hold a stale record.
class RunContextLink : public framework::IRunContext {
public:
    int32_t TryCount() override;
    std::optional<int32_t> FragmentCount(uint32_t fragmentRowId) override;
    int32_t CurrentRoomSceneType() override;
    std::vector<uint32_t>* HeroEquipPool(uint32_t key) override;
    int32_t HeroEquipPoolCount() override;
    void CountHeroEquipDrop() override;
    void ShowSeedLabel(const std::string& text) override;
};

}  // namespace Tamble
