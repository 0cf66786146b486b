#include "hero/HeroController_DaJian.h"

#include "engine/core/ComponentRegistry.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(HeroController_DaJian);

}  // namespace Tamble
