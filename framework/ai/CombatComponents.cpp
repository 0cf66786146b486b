/*
 * Makes the camera, level, scene and AI classes known to the component registry by name, after
 * installing the scene hooks. A new component class needs its own line in the list.
 */
#include "framework/ai/CombatComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/TypeName.h"
#include "framework/ai/AIActions.h"
#include "framework/ai/AIInfo.h"
#include "framework/ai/AIManager.h"
#include "framework/scene/CameraShakeConfig.h"
#include "framework/scene/Camera_Editor.h"
#include "framework/scene/Level.h"
#include "framework/scene/Scene.h"
#include "framework/scene/SceneHooks.h"

namespace framework {

namespace {
template <class T>
void Reg() {
    // The name is derived from the C++ type, so renaming a class also changes the name under which
    // data must refer to it.
    engine::ComponentRegistry::Instance().Register<T>(engine::ShortTypeName<T>());
}
}  // namespace

void RegisterCombatComponents() {
    InstallSceneHooks();
    Reg<Camera_Editor>();
    Reg<CameraShakeConfig>();
    Reg<Level>();
    Reg<Scene>();
    Reg<SceneSpeed>();
    Reg<SceneAnimation>();
    Reg<SceneEditor>();
    Reg<R_Coin>();
    Reg<R_CoinEnter>();
    Reg<AIInfo>();
    Reg<AIManager>();
    Reg<AIUseSkill>();
    Reg<AIUseSkill_FastMove>();
    Reg<AIAttack>();
    Reg<AIWaiting>();
    Reg<AIRandomMove>();
    Reg<AIRandomUseSkill>();
    Reg<AIStandUpSkill>();
    Reg<AIEnterScene>();
}

}  // namespace framework
