#pragma once

namespace Tamble {

// The shell's windows (home, hero, talents, shop, settings, developer panels) and the hooks by which
// the states below reach them.
void RegisterMenuTypes();

}  // namespace Tamble
