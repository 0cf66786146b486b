#pragma once

#include "hero/HeroControllerBase.h"

namespace Tamble {

// The input controller of the sword class.
class HeroController_Jian : public HeroControllerBase {};

}  // namespace Tamble
