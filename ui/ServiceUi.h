#pragma once

namespace Tamble {

// Gives the full-screen question its answer from the service manager.
void InstallServiceUiHooks();

}  // namespace Tamble
