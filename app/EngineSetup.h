#pragma once

#include "engine/core/Engine.h"

namespace Tamble {

// Plugs the engine modules into the frame loop (HTTP, animation, tweens, rendering, audio) and
// registers their components once the engine is initialised; safe to call again after Engine::Reset.
void InstallEngineModules(const engine::EngineOptions& options);

// The boot scene until the real boot object takes over: the UI root "/Client", and the start-up load
// of the packaged bundles and the data tables.
void CreateBootScene();

}  // namespace Tamble
