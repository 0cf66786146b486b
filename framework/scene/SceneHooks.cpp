/*
 * Fills four combat callbacks with lambdas that look up the current camera or scene when called,
 * so they follow a replaced instance and do nothing while there is none.
 */
#include "framework/scene/SceneHooks.h"

#include "framework/avatar/CombatHooks.h"
#include "framework/scene/Camera_Editor.h"
#include "framework/scene/Scene.h"

namespace framework {

void InstallSceneHooks() {
    auto& hooks = CombatHooks::Installed();
    hooks.cameraShake = [](int number) {
        if (Camera_Editor::Instance) Camera_Editor::Instance->Shake(number);
    };
    hooks.hitSlowMotion = [](float duration) {
        if (Camera_Editor::Instance) Camera_Editor::Instance->HitSlowMotion(duration);
    };
    hooks.darkScene = [] {
        if (Scene::Instance) Scene::Instance->Dark();
    };
    hooks.restoreScene = [] {
        if (Scene::Instance) Scene::Instance->Restore();
    };
}

}  // namespace framework
