#pragma once

#include "engine/core/Engine.h"

namespace Tamble {

// The real implementation of every interface a lower folder calls up through (the null ones answer
// until then). Both calls below make it; safe to call again.
void InstallInterfaces();

// Every component type, operation and behaviour-tree task by name, folder by folder from the engine
// up, and the UI's hooks. The tests register through this; safe to call again.
void RegisterGameTypes();

// Start-up after the engine is initialised: the engine modules, then the game's types (the UI's hooks
// only at the first start of the process), with one info line counting what was registered. Safe to
// call again after Engine::Reset.
void InstallGame(const engine::EngineOptions& options);

}  // namespace Tamble
