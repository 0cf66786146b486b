#include "hero/HeroController_Jian.h"

#include "engine/core/ComponentRegistry.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(HeroController_Jian);

}  // namespace Tamble
