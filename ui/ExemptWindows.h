#pragma once

#include "ui/GameStateLoadingUGUI.h"
#include "ui/SingleWindow.h"
#include "ui/UICameraFilter.h"
#include "ui/UIReplayCtr.h"

namespace Tamble {

// The windows a state change leaves up: the loading screen, the camera filter and the recording
// indicator (their own headers).

}  // namespace Tamble
