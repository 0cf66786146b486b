// Opens a window, shows the packaged test creature standing on a floor with its blob shadow and a hurt
// tint, and writes --screenshot FILE of frame --frames N.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/Shadow.h"
#include "tests/e2e/creature/CreatureShotScene.h"

namespace {

// Reads the test creature, its animation controller and its shadow from the built Android package
// and stages them with a camera, a sun and a floor. main brings up the engine, physics, animation,
// rendering, audio and the creature components in turn, then BuildScene fills the scene and Run
// plays it. BuildScene reports failure as false, upon which main logs the error text and exits
// with 1. Camera and creature placement come from creature_shot, whose values the screenshot test
// also uses to find its sample points.
std::shared_ptr<engine::Template> TemplateOf(const engine::BundleArchive& bundle, const std::string& name,
                                             std::string* error) {
    // The cast yields null for a failed read as well as for an asset of another kind, so callers
    // need one null test for both.
    auto asset = std::dynamic_pointer_cast<engine::TemplateAsset>(engine::ReadAsset(bundle, name, error));
    return asset ? std::make_shared<engine::Template>(asset->json()) : nullptr;
}

// Loads everything before it creates the first object, so a missing bundle, controller or template
// returns false with nothing placed. Only the creature's own instantiation can still fail after
// that.
bool BuildScene(std::string* error) {
    const std::string package = std::string(TAMBLE_BINARY_DIR) + "/package/Android/";
    auto creatures = engine::BundleArchive::OpenFile(package + "creature/test", error);
    if (!creatures) return false;
    auto ctrl = engine::ReadAsset(*creatures, "TestCreature_ctrl", error);
    if (!ctrl || !engine::AnimationAssets::Controller(ctrl, error)) return false;
    auto shadow = TemplateOf(*creatures, "BlobShadow", error);
    auto creature = TemplateOf(*creatures, "TestCreature", error);
    if (!shadow || !creature) return false;
    // Comes before AddShadow below, which is given no template of its own.
    framework::Shadow::SetTemplate(shadow);

    auto* cam = engine::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPosition(creature_shot::kCameraAt);
    cam->transform()->SetRotation(creature_shot::CameraRotation());
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->fieldOfView = creature_shot::kFieldOfView;
    // The colour channels add up to 0.18, under the 0.4 that the test allows for the sky above the
    // scene.
    camera->backgroundColor = engine::Color(0.05f, 0.05f, 0.08f, 1.f);
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(50.f, 20.f, 0.f))));
    sun->AddComponent<engine::Light>()->intensity = 0.9f;
    engine::RenderSettings::ambientLight = engine::Color(0.45f, 0.45f, 0.45f, 1.f);

    auto* floor = engine::GameObject::Create("Floor");
    floor->AddComponent<engine::MeshFilter>()->SetPrimitive(engine::PrimitiveType::Plane);
    auto* floorRenderer = floor->AddComponent<engine::MeshRenderer>();
    floorRenderer->SetColor(engine::Color(0.75f, 0.75f, 0.72f, 1.f));
    auto* ground = engine::GameObject::Create("Ground");
    // The box is 1 high and centred at -0.5, so its top face lies at -0.5 + 0.5 = 0.
    ground->transform()->SetPosition({0.f, -0.5f, 0.f});
    ground->AddComponent<engine::BoxCollider>()->size = {10.f, 1.f, 10.f};

    engine::GameObject* go = engine::Instantiate(*creature, nullptr);
    if (!go) {
        *error = "the test creature did not instantiate";
        return false;
    }
    go->transform()->SetPosition(creature_shot::kCreatureAt);
    auto* avatar = go->GetComponent<framework::AvatarBase>();
    avatar->AddShadow();
    avatar->SetLookAt(-1.f);
    // A hurt flash that lasts past the screenshot.
    avatar->PsmNoAdd()->ShakeNew(0.2f, 0.f, 0.8f, 30.f);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok) {
        std::fprintf(stderr, "%s\n%s", cl.error.c_str(), engine::CommandLine::Usage(argv[0]).c_str());
        return 2;
    }
    cl.options.logToFile = false;
    // A negative count is replaced by 20, while an explicit 0 is kept. The screenshot below is
    // requested for this same frame number, so the default has to be settled first.
    if (cl.options.frames < 0) cl.options.frames = 20;
    auto& eng = engine::Engine::Instance();
    engine::InstallWindow();
    if (!eng.Init(cl.options)) return 1;
    engine::Physics::RegisterComponents();
    engine::AnimationSystem::InstallHook();
    auto& render = engine::RenderSystem::Instance();
    render.Install();
    render.SetScreenSize(eng.drawableSize());
    if (!cl.options.screenshot.empty())
        render.RequestScreenshot(cl.options.screenshot, static_cast<int>(cl.options.frames));
    engine::AudioSystem::Instance().Install(eng.headless());
    // BuildScene fetches AvatarBase from the instantiated creature, so the creature components are
    // registered before it runs.
    framework::RegisterCreatureComponents();
    std::string error;
    if (!BuildScene(&error)) {
        engine::Log::Error("Creature scene: " + error);
        eng.Shutdown();
        return 1;
    }
    eng.Run();
    // Rendering and audio are uninstalled while the engine is still up; Shutdown comes last.
    render.Uninstall();
    engine::AudioSystem::Instance().Uninstall();
    eng.Shutdown();
    return 0;
}
