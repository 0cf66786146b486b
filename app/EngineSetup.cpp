#include "app/EngineSetup.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/http/HttpPump.h"
#include "engine/tween/DOTween.h"

namespace Tamble {

// In its own file: the render and animation headers both declare engine::WrapMode.
void InstallRenderer(const engine::EngineOptions& options);

void InstallEngineModules(const engine::EngineOptions& options) {
    engine::AttachHttpToEngine();
    engine::AnimationSystem::InstallHook();
    engine::DOTween::InstallHook();
    InstallRenderer(options);
    engine::AudioSystem::Instance().Install(options.headless);
}

void CreateBootScene() {
    if (!engine::GameObject::Find("/Client")) engine::GameObject::Create("Client");
}

}  // namespace Tamble
