#pragma once

#include <functional>

#include "app/state/GameState.h"

namespace Tamble {

// One room of a run. Moving from room to room is a switch from this state to itself.
class DungeonState : public GameState<DungeonState> {
public:
    static constexpr const char* pickUp_item_sound = "se_sq_dj";
    static constexpr const char* pickUp_gold_sound = "se_sq_jb";
    static constexpr const char* pickUp_chest_sound = "se_Gacha_Door_03";
    static constexpr const char* DaJian_GeDang_count = "se_zhujue_dajian_gedang_2";
    static constexpr float kAIDelay = 1.f;

    // Starts the current room's monsters; called by name one second after the room has loaded.
    void SetAIRunning();
    void OnExit() override;

    // The end of the hero's death slow motion: run now while a room is shown, else kept for the
    // next room's load end, so a death that ends during a switch still reaches the revive offer.
    static void DeliverDeathEnd(std::function<void()> end);
    static bool HasPendingDeathEnd();

protected:
    engine::Routine LoadResOne(ProgressFn pro) override;
    engine::Routine LoadResTwo(ProgressFn pro) override;
    void OnAllLoadEnd() override;
};

}  // namespace Tamble
