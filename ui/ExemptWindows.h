#pragma once

#include "ui/GameStateLoadingUGUI.h"
#include "ui/SingleWindow.h"
#include "ui/UICameraFilter.h"

namespace Tamble {

// The windows a state change leaves up: the loading screen and the camera filter (their own headers),
// and the recording indicator, whose controls belong to its own screen.
class UIReplayCtr : public SingleWindow<UIReplayCtr>, public IHideAllExempt {};

}  // namespace Tamble
