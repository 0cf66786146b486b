// Opens a window on the sample room with a slime from the built package, hits it for a fixed damage
// and writes --screenshot FILE a few frames later, while its damage number floats over its head.
#include <cstdio>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/CommandLine.h"
#include "engine/render/Lighting.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Window.h"
#include "monsters/HazardData.h"
#include "tests/e2e/monsters/MonsterShotScene.h"
#include "tests/monsters/MonsterRoomTest.h"

// Builds a fixed scene of one slime under a set camera and light, hits the slime and runs just
// enough frames for the picture to be written. The camera, the slime's place and the damage come
// from MonsterShotScene.h, which the check also uses to work out where to look in the image. The
// room is opened and settled before the renderer is installed, and the picture is requested before
// the hit. A bad command line returns 2, a failed start or scene 1.
int main(int argc, char** argv) {
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok) {
        std::fprintf(stderr, "%s\n%s", cl.error.c_str(), engine::CommandLine::Usage(argv[0]).c_str());
        return 2;
    }
    cl.options.logToFile = false;
    // The frame count given serves as the delay before the picture; zero or less becomes 8. The
    // option is then overwritten, because the loop below counts the frames itself.
    const int frames = cl.options.frames > 0 ? static_cast<int>(cl.options.frames) : 8;
    cl.options.frames = -1;
    auto& eng = engine::Engine::Instance();
    engine::InstallWindow();
    if (!eng.Init(cl.options)) return 1;
    engine::AudioSystem::Instance().Install(true);
    monster_room::Room room;
    std::string why;
    if (!room.Open(why)) {
        engine::Log::Error("Monster scene: " + why);
        eng.Shutdown();
        return 1;
    }
    Tamble::Monster* slime = room.Spawn(10, monster_shot::kSlimeAt);
    if (!slime) {
        engine::Log::Error("Monster scene: no slime");
        eng.Shutdown();
        return 1;
    }
    // With its AI off the slime stays at kSlimeAt, the point from which the check projects its
    // head and body.
    slime->SetAIRunning(false);
    slime->SetLookAt(-1.f);
    engine::GameObject* cam = engine::GameObject::Find("Main Camera");
    cam->transform()->SetPosition(monster_shot::kCameraAt);
    cam->transform()->SetRotation(monster_shot::CameraRotation());
    auto* camera = cam->GetComponent<engine::Camera>();
    camera->fieldOfView = monster_shot::kFieldOfView;
    // The channels add up to 0.18, well under the 0.5 the check allows for the background beside
    // the slime.
    camera->backgroundColor = engine::Color(0.05f, 0.05f, 0.08f, 1.f);
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(50.f, 20.f, 0.f))));
    sun->AddComponent<engine::Light>()->intensity = 0.9f;
    // Equal channels add no tint, so the green the check looks for comes from the slime.
    engine::RenderSettings::ambientLight = engine::Color(0.45f, 0.45f, 0.45f, 1.f);
    monster_room::Room::Frames(5);  // the slime settles and loads its skill

    auto& render = engine::RenderSystem::Instance();
    render.Install();
    render.SetScreenSize(eng.drawableSize());
    if (!cl.options.screenshot.empty()) render.RequestScreenshot(cl.options.screenshot, frames);
    room.room->enemyDataList.at(0)->MakeDamage(monster_shot::kDamage, Tamble::DamageTypeNormal, false);
    // One frame more than the delay: with 8, nine frames run, so the picture is due before the
    // renderer is uninstalled.
    for (int i = 0; i < frames + 1; ++i) eng.RunFrame();
    render.Uninstall();
    room.Close();
    engine::AudioSystem::Instance().Uninstall();
    eng.Shutdown();
    return 0;
}
