#include "hero/HeroController_FaZhang.h"

#include "engine/core/ComponentRegistry.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(HeroController_FaZhang);

}  // namespace Tamble
