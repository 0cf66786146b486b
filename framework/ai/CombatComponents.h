#pragma once

namespace framework {

// Registers the camera, level, scene and AI components (templates and level scenes name them).
void RegisterCombatComponents();

}  // namespace framework
