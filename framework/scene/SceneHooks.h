#pragma once

namespace framework {

// Points the creatures' camera and scene requests (CombatHooks) at the current Camera_Editor and Scene.
void InstallSceneHooks();

}  // namespace framework
