#pragma once

#include <glm/vec3.hpp>

#include "app/state/GameState.h"

namespace Tamble {

// The hub between runs: the home level with the hero walking in it, the pet and the home screen.
class HomeState : public GameState<HomeState> {
public:
    static constexpr const char* kFootFX = "FX_Foot_Blue";
    static constexpr glm::vec3 kHeroPos{-2.21f, 0.f, -7.02f};
    static constexpr int32_t kStoreReviewTry = 3;
    static constexpr const char* kSaveTag = "HomeState.OnAllLoadEnd";

    void OnExit() override;

protected:
    engine::Routine LoadResOne(ProgressFn pro) override;
    engine::Routine LoadResTwo(ProgressFn pro) override;
    void OnAllLoadEnd() override;
};

}  // namespace Tamble
