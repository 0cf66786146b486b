#pragma once

#include <functional>
#include <glm/vec3.hpp>

#include "app/state/GameState.h"

namespace Tamble {

// The windows the home state opens and resets; the interface installs them, unset they do nothing.
struct HomeUiHooks {
    std::function<void()> showHome;               // Home::Show
    std::function<void()> showUnlockInformation;  // UnlockInformation::Show
    std::function<void()> leaveCodex;             // ItemCollection::LeaveGameStateClean
};
HomeUiHooks& HomeUi();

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
