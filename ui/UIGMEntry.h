#pragma once

#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"

namespace Tamble {

// The developer panel's floating entry button ("EnterBtn"), kept outside every window so that hiding
// all windows at a state change leaves it. Shown only in a --dev run and while the preference
// "UIGM_SHOW_ENTER_BTN" is 1; a normal run never shows it, whatever the preference says.
class UIGMEntry : public engine::MonoBehaviour {
public:
    static constexpr const char* KEY_SHOW_ENTER_BTN = "UIGM_SHOW_ENTER_BTN";

    void Start() override;
    // Shows or hides the button from the preference and the run's switch.
    void Refresh();
    static bool ShouldShow();
    void OnClickEnter();
};

}  // namespace Tamble
