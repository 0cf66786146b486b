#pragma once

#include "engine/core/Engine.h"

namespace Tamble {

// Plugs the engine modules into the frame loop (HTTP, animation, tweens, rendering, audio) once the
// engine is initialised; safe to call again after Engine::Reset. The game's start-up (game/GameSetup.h)
// calls it before registering the types.
void InstallEngineModules(const engine::EngineOptions& options);

// The first scene from the package: the boot object, the managers and "/Client" with its windows. The
// boot object starts the resource chain that ends at the title. False when the file cannot be used.
bool CreateBootScene();

}  // namespace Tamble
