#pragma once

#include <functional>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}  // namespace engine

namespace Tamble {

// What a player sees of the local rewarded-video stand-in in a window: a full-screen panel over
// everything with a countdown of whole seconds (real time: an ad runs while the game may be paused).
// At zero it closes and gives its answer; a panel destroyed before that (the game quits) answers
// `interrupted` instead, so a caller never waits for an answer that cannot come.
class AdStandInPanel : public engine::MonoBehaviour {
public:
    static constexpr int kSortingOrder = 30000;
    static constexpr const char* kObjectName = "AdStandInPanel";

    // Opens the panel in the first scene, so that level unloads leave it.
    static AdStandInPanel* Open(float seconds, std::function<void()> done, std::function<void()> interrupted);

    float remaining = 0.f;
    engine::Ref<engine::Text> countdown;

    void Update() override;
    void OnDestroy() override;
    // The whole seconds still to wait, as the countdown shows them.
    int SecondsShown() const;

private:
    void Refresh();
    std::function<void()> done_, interrupted_;
    bool answered_ = false;
};

}  // namespace Tamble
