#pragma once

namespace Tamble {

// The UI toolkit's and the window framework's component types by name, and the hooks by which the
// folders below reach the windows; call once at start-up, before layouts are instantiated.
void RegisterUITypes();

}  // namespace Tamble
