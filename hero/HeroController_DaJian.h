#pragma once

#include "hero/HeroControllerBase.h"

namespace Tamble {

// The input controller of the great sword class.
class HeroController_DaJian : public HeroControllerBase {};

}  // namespace Tamble
