#pragma once

#include "ui/SingleWindow.h"

namespace Tamble {

// The three windows a state change leaves up. Only their window-framework part lives here; the loading
// progress, the recording controls and the colour filter belong to their own screens.
class GameStateLoadingUGUI : public SingleWindow<GameStateLoadingUGUI>, public IHideAllExempt {};
class UIReplayCtr : public SingleWindow<UIReplayCtr>, public IHideAllExempt {};
class UICameraFilter : public SingleWindow<UICameraFilter>, public IHideAllExempt {};

}  // namespace Tamble
