// Engine-backed table services: engine log, asset-bundle manager, routines,
// engine random and the packaged-resources folder. The boot object calls
// UseEngineTblPlatform() before it creates the localisation or loads the tables.
#pragma once

#include "tables/TblPlatform.h"

namespace Tamble {

TblPlatform EngineTblPlatform();
void UseEngineTblPlatform();

}  // namespace Tamble
