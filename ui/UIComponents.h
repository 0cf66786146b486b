#pragma once

namespace Tamble {

// Registers the UI toolkit's and the window framework's component types by name (a static link drops
// registrations nobody refers to); call once at start-up, before layouts are instantiated.
void RegisterUIComponents();

}  // namespace Tamble
