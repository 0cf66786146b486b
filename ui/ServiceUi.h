#pragma once

namespace Tamble {

// Gives the service manager its windows: the busy mask of an ad and the full-screen question.
void InstallServiceUiHooks();

}  // namespace Tamble
