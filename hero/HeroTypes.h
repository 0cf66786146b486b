#pragma once

namespace Tamble {

// The hero's components and the skill behaviours that only templates name.
void RegisterHeroTypes();

}  // namespace Tamble
