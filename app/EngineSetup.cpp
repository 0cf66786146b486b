#include "app/EngineSetup.h"

#include "app/BootScene.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/http/HttpPump.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/DOTween.h"
#include "tables/engine/TblEngineBinding.h"

namespace Tamble {

namespace {

void InstallRenderer(const engine::EngineOptions& options) {
    auto& render = engine::RenderSystem::Instance();
    render.Install();
    render.SetScreenSize(engine::Engine::Instance().drawableSize());
    // The screenshot is of the last frame of the run (the first when the run is open-ended).
    if (!options.screenshot.empty())
        render.RequestScreenshot(options.screenshot,
                                 options.frames > 0 ? static_cast<int>(options.frames) : 1);
}

}  // namespace

void InstallEngineModules(const engine::EngineOptions& options) {
    engine::Input::Install();
    engine::AttachHttpToEngine();
    engine::AnimationSystem::InstallHook();
    engine::DOTween::InstallHook();
    InstallRenderer(options);
    engine::AudioSystem::Instance().Install(options.headless);
    // Tables and localisation read through the engine's bundles, log and folders.
    UseEngineTblPlatform();
}

bool CreateBootScene() {
    return BootScene::Load();
}

}  // namespace Tamble
