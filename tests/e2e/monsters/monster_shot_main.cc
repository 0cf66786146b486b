// Opens a window on the sample room with a slime from the built package, hits it for a fixed damage
// and writes --screenshot FILE a few frames later, while its damage number floats over its head.
#include <cstdio>
#include <string>

#include "engine/render/RenderSystem.h"
#include "monsters/HazardData.h"
#include "tests/e2e/monsters/MonsterShotStage.h"
#include "tests/monsters/MonsterRoomTest.h"

int main(int argc, char** argv) {
    engine::CommandLine cl;
    int frames = 0;
    if (const int rc = monster_shot::OpenWindow(argc, argv, cl, frames, 8)) return rc;
    auto& eng = engine::Engine::Instance();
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
    slime->SetAIRunning(false);
    slime->SetLookAt(-1.f);
    if (!monster_shot::SetUpStage()) {
        engine::Log::Error("Monster scene: no camera");
        eng.Shutdown();
        return 1;
    }
    monster_room::Room::Frames(5);  // the slime settles and loads its skill

    auto& render = engine::RenderSystem::Instance();
    render.Install();
    render.SetScreenSize(eng.drawableSize());
    if (!cl.options.screenshot.empty()) render.RequestScreenshot(cl.options.screenshot, frames);
    room.room->enemyDataList.at(0)->MakeDamage(monster_shot::kDamage, Tamble::DamageTypeNormal, false);
    for (int i = 0; i < frames + 1; ++i) eng.RunFrame();
    render.Uninstall();
    room.Close();
    engine::AudioSystem::Instance().Uninstall();
    eng.Shutdown();
    return 0;
}
