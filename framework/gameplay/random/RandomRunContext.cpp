/*
 * Stands in when there is no run: each method passes its own name to NullCalled and returns zero,
 * null or nothing.
 */
#include "framework/gameplay/random/RandomRunContext.h"

namespace framework {

int32_t NullRunContext::TryCount() {
    NullCalled("IRunContext::TryCount");
    return 0;
}

// An empty result, unlike a count, tells BuildAvailableItems that no counter exists, so items
// needing fragments stay locked.
std::optional<int32_t> NullRunContext::FragmentCount(uint32_t) {
    NullCalled("IRunContext::FragmentCount");
    return std::nullopt;
}

int32_t NullRunContext::CurrentRoomSceneType() {
    NullCalled("IRunContext::CurrentRoomSceneType");
    return 0;
}

std::vector<uint32_t>* NullRunContext::HeroEquipPool(uint32_t) {
    NullCalled("IRunContext::HeroEquipPool");
    return nullptr;
}

int32_t NullRunContext::HeroEquipPoolCount() {
    NullCalled("IRunContext::HeroEquipPoolCount");
    return 0;
}

void NullRunContext::CountHeroEquipDrop() {
    NullCalled("IRunContext::CountHeroEquipDrop");
}

void NullRunContext::ShowSeedLabel(const std::string&) {
    NullCalled("IRunContext::ShowSeedLabel");
}

}  // namespace framework
