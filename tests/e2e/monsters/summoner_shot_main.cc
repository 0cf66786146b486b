// Opens a window on the monster test room with a summoner from the built package; its tree lays its
// seal on the floor where it stands before its first call. The summoner then stands aside (its calls
// kept out of the picture) and --screenshot FILE is written a few frames later.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "monsters/MovementTasks.h"
#include "tests/e2e/monsters/MonsterShotStage.h"
#include "tests/e2e/monsters/SummonerShotScene.h"
#include "tests/monsters/MonsterRoomTest.h"

namespace {

// Everything the summoner called goes again: the picture is of the seal.
void SendAwayCalled(monster_room::Room& room, const Tamble::Monster* summoner) {
    std::vector<engine::GameObject*> gone;
    for (Tamble::MonsterData* md : room.room->enemyDataList) {
        framework::AvatarBase* a = md ? md->LiveAvatar() : nullptr;
        if (a && a != summoner && !a->gameObject()->IsDestroying()) gone.push_back(a->gameObject());
    }
    for (engine::GameObject* go : gone) engine::Destroy(go);
}

}  // namespace

int main(int argc, char** argv) {
    engine::CommandLine cl;
    int frames = 0;
    if (const int rc = monster_shot::OpenWindow(argc, argv, cl, frames, 4)) return rc;
    auto& eng = engine::Engine::Instance();
    monster_room::Room room;
    std::string why;
    auto fail = [&](const std::string& what) {
        engine::Log::Error("Summoner scene: " + what);
        room.Close();
        engine::AudioSystem::Instance().Uninstall();
        eng.Shutdown();
        return 1;
    };
    if (!room.Open(why, "level/monster_test", "MonsterTestRoom")) return fail(why);
    // Frames of a fixed length, so the tree has laid the seal by the same frame however busy the machine.
    engine::Time::SetCaptureDeltaTime(1.f / 40.f);
    room.MakeHero({-6.f, 0.f, 3.f}, 1);  // the foe it calls against, out of the picture
    Tamble::Monster* summoner = room.Spawn(17, summoner_shot::kSealAt);
    if (!summoner) return fail("no summoner");
    if (!monster_room::Room::Until([] { return engine::GameObject::Find("tou_prf(Clone)") != nullptr; }, 400))
        return fail("no seal was laid");
    summoner->SetAIRunning(false);
    Tamble::PlaceAvatar(summoner, summoner_shot::kSummonerAside);
    summoner->SetLookAt(-1.f);

    if (!monster_shot::SetUpStage()) return fail("no camera");

    auto& render = engine::RenderSystem::Instance();
    render.Install();
    render.SetScreenSize(eng.drawableSize());
    if (!cl.options.screenshot.empty()) render.RequestScreenshot(cl.options.screenshot, frames);
    for (int i = 0; i < frames + 1; ++i) {
        SendAwayCalled(room, summoner);
        eng.RunFrame();
    }
    render.Uninstall();
    room.Close();
    engine::AudioSystem::Instance().Uninstall();
    eng.Shutdown();
    return 0;
}
