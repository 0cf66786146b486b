#pragma once

namespace Tamble {

// Connects the application shell's calls (loading screen, camera filter, title, boot dialog, update
// text, fade-in) to the windows of the first scene.
void InstallShellUiHooks();

}  // namespace Tamble
