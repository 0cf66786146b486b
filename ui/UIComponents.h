#pragma once

namespace Tamble {

// The UI toolkit's and the window framework's component types by name; call at start-up, before
// layouts are instantiated.
void RegisterUITypes();
// The hooks by which the folders below reach the windows (dialogs, price tags, damage numbers, the
// framework's utility).
void InstallUIHooks();

}  // namespace Tamble
