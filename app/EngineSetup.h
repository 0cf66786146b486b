#pragma once

#include "engine/core/Engine.h"

namespace Tamble {

// Plugs the engine modules into the frame loop (HTTP, animation, tweens, rendering, audio) once the
// engine is initialised; safe to call again after Engine::Reset.
void InstallEngineModules(const engine::EngineOptions& options);

// The boot scene until the real boot object takes over: the UI root "/Client".
void CreateBootScene();

}  // namespace Tamble
