#pragma once

#include "hero/HeroControllerBase.h"

namespace Tamble {

// The input controller of the staff class.
class HeroController_FaZhang : public HeroControllerBase {};

}  // namespace Tamble
