// Opens a window and shows the staff hero from the built package inside its god shield, beside a
// ground warning marker, and writes --screenshot FILE of frame --frames N.
#include <cstdio>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"
#include "framework/avatar/CreatureComponents.h"
#include "hero/HeroTypes.h"
#include "hero/SkillRange.h"
#include "tests/e2e/hero/HeroShotScene.h"

namespace {

// Null stands for two cases: ReadAsset gave nothing, or the asset is not a TemplateAsset and the
// cast yields null. Callers test the pointer, not the error text.
std::shared_ptr<engine::Template> TemplateOf(const engine::BundleArchive& bundle, const std::string& name,
                                             std::string* error) {
    auto asset = std::dynamic_pointer_cast<engine::TemplateAsset>(engine::ReadAsset(bundle, name, error));
    return asset ? std::make_shared<engine::Template>(asset->json()) : nullptr;
}

// Loads every template before it creates the first object, so a missing asset ends the run with no
// half-built scene. On false, main logs the error text and shuts the engine down.
bool BuildScene(std::string* error) {
    const std::string package = std::string(TAMBLE_BINARY_DIR) + "/package/Android/";
    auto heroBundle = engine::BundleArchive::OpenFile(package + "char/zhujue_fazhang", error);
    auto fx = engine::BundleArchive::OpenFile(package + "fx", error);
    if (!heroBundle || !fx) return false;
    auto model = TemplateOf(*heroBundle, "zhujue_fazhang_prf", error);
    auto shield = TemplateOf(*fx, "FX_god_shield", error);
    auto marker = TemplateOf(*fx, "SkillRange", error);
    if (!model || !shield || !marker) return false;

    auto* cam = engine::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    // The pose and the field of view come from the constants that hero_shot::Camera() uses, so the
    // test's world points project onto the right pixels. The 35 degree pitch looks down: from
    // height 5 at z = -7 the centre ray meets the floor near z = 0.14, close to the hero.
    cam->transform()->SetPosition(hero_shot::kCameraAt);
    cam->transform()->SetRotation(hero_shot::CameraRotation());
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->fieldOfView = hero_shot::kFieldOfView;
    camera->backgroundColor = engine::Color(0.05f, 0.05f, 0.08f, 1.f);
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(50.f, 20.f, 0.f))));
    sun->AddComponent<engine::Light>()->intensity = 0.9f;
    engine::RenderSettings::ambientLight = engine::Color(0.45f, 0.45f, 0.45f, 1.f);
    auto* floor = engine::GameObject::Create("Floor");
    floor->AddComponent<engine::MeshFilter>()->SetPrimitive(engine::PrimitiveType::Plane);
    // Red equals green here, so the test can read extra red as the marker's tint and near-equal
    // channels as bare floor.
    floor->AddComponent<engine::MeshRenderer>()->SetColor(engine::Color(0.75f, 0.75f, 0.72f, 1.f));

    auto* hero = engine::GameObject::Create("MainPlayer");
    hero->transform()->SetPosition(hero_shot::kHeroAt);
    // Body and shield are both children of the hero, so one position moves them together, and the
    // test samples the shield at an offset from that same point.
    engine::GameObject* body = engine::Instantiate(*model, hero->transform());
    engine::GameObject* bubble = engine::Instantiate(*shield, hero->transform());
    if (!body || !bubble) {
        *error = "the hero or its shield did not instantiate";
        return false;
    }

    // The marker as SkillRange lays it: facing +x, shaped by the renderer's properties.
    auto* range = engine::GameObject::Create("SkillRange");
    range->transform()->SetPosition(hero_shot::kMarkerAt);
    range->transform()->SetRotation(glm::quatLookAtLH(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)));
    engine::GameObject* plane = engine::Instantiate(*marker, range->transform());
    // The plane is checked before it is searched, so a marker that did not instantiate and one
    // without a renderer end in the same error.
    auto* r = plane ? plane->GetComponentInChildren<engine::MeshRenderer>(true) : nullptr;
    if (!r) {
        *error = "the marker plane has no renderer";
        return false;
    }
    engine::MaterialPropertyBlock block;
    // The block is read before it is changed, so properties already set on the renderer survive
    // the write back.
    r->GetPropertyBlock(block);
    // From x = 0.6 a length of 3 ends at 3.6: the test's inner sample at x = 2.1 lies on the
    // marker and its outer one at 4.2 lies past it.
    block.SetFloat("_Length", hero_shot::kMarkerLength);
    block.SetFloat("_Width", hero_shot::kMarkerWidth);
    // Taken from a default SkillRangeData, so the colour follows that type's default instead of a
    // copy kept here.
    block.SetColor("_Color", Tamble::SkillRange::SkillRangeData{}.color);
    r->SetPropertyBlock(block);
    // Lifts the plane just off the floor; at equal depth the two surfaces would flicker through
    // each other. Adding to the current position keeps any offset the template brought.
    plane->transform()->SetPosition(plane->transform()->position() + glm::vec3(0.f, 0.001f, 0.f));
    return true;
}

}  // namespace

// Returns 2 for a bad command line, 1 when the engine or the scene fails to start and 0 after a
// full run.
int main(int argc, char** argv) {
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok) {
        std::fprintf(stderr, "%s\n%s", cl.error.c_str(), engine::CommandLine::Usage(argv[0]).c_str());
        return 2;
    }
    cl.options.logToFile = false;
    // The count also serves as the screenshot's frame number below, so a negative one is replaced
    // before either use.
    if (cl.options.frames < 0) cl.options.frames = 10;
    auto& eng = engine::Engine::Instance();
    engine::InstallWindow();
    if (!eng.Init(cl.options)) return 1;
    // The component and hero types are registered ahead of BuildScene, which instantiates
    // templates that may hold them.
    engine::Physics::RegisterComponents();
    engine::AnimationSystem::InstallHook();
    auto& render = engine::RenderSystem::Instance();
    render.Install();
    render.SetScreenSize(eng.drawableSize());
    if (!cl.options.screenshot.empty())
        render.RequestScreenshot(cl.options.screenshot, static_cast<int>(cl.options.frames));
    engine::AudioSystem::Instance().Install(eng.headless());
    framework::RegisterCreatureComponents();
    Tamble::RegisterHeroTypes();
    std::string error;
    if (!BuildScene(&error)) {
        engine::Log::Error("Hero scene: " + error);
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
