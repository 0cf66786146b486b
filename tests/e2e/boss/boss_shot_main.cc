// The game in a window: the first run's chapter 1 boss room after its pay-out, then the chapter map on
// the way to chapter 2 once the figure has arrived. Writes --screenshot FILE (the boss room) and FILE with
// "_map" before the extension (the map), and prints one "name x0 y0 x1 y1" line per checked area, in
// screen pixels with the origin at the bottom left.
#include <cstdio>
#include <string>

#include "app/Game.h"
#include "app/state/ChangeChapterState.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/RoomBoss.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "monsters/MonsterData.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/ChapterChange.h"
#include "ui/ConfirmTip.h"

namespace {

using namespace Tamble;

// Every frame lasts this long whatever the machine's load, so the drops have landed and the camera has
// settled by the picture however busy the machine is.
constexpr float kFrame = 1.f / 40.f;

// Frames for `seconds` of the game's clock.
void RunFor(float seconds) {
    for (int i = 0; i < int(seconds / kFrame); ++i) engine::Engine::Instance().RunFrame();
}

}  // namespace

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    engine::Time::SetCaptureDeltaTime(kFrame);
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle() || !shotrun::StartFirstRun()) return 1;
    Game* game = Game::current().get();
    game->ChangeToNewChapter(1);
    if (!shotrun::RunUntil(shotrun::InDungeon, 600)) return 1;
    const Vec boss = e2e::PosOfFirstRoom(Room::SCENE_TYPE_BOSS);
    if (boss == Vec(-1, -1) || !game->ChangeRoom(boss) || !shotrun::RunUntil(shotrun::InDungeon, 600)) {
        std::fprintf(stderr, "chapter 1's boss room did not load\n");
        return 1;
    }
    auto* room = dynamic_cast<RoomBoss*>(game->curRoom());
    if (!room) return 1;
    // The boss is struck down as soon as it stands (its story plays meanwhile).
    auto beaten = [room] {
        for (MonsterData* md : room->enemyDataListCopy())
            if (md && md->hp && md->hp->Current() > 0) md->hp->SetCurrent(0);
        return room->passed;
    };
    if (!shotrun::RunUntil(beaten, 1000000)) {
        std::fprintf(stderr, "the boss room did not pay out\n");
        return 1;
    }
    // The hero steps aside so the portal and the chest are in plain view; the drops land and the camera
    // settles.
    if (auto* hero = framework::AvatarBase::mainAvatar.get())
        hero->transform()->SetPosition(framework::Level::Instance->centerPos() + glm::vec3(-4.f, 0.f, -2.f));
    RunFor(2.f);
    if (!GateToNextChapter::instance) {
        std::fprintf(stderr, "no portal\n");
        return 1;
    }
    const glm::vec3 centre = framework::Level::Instance->centerPos();
    shotrun::PrintWorldBox(
        "portal", GateToNextChapter::instance->transform()->position() + glm::vec3(0.f, 0.3f, 0.f), 6.f);
    shotrun::PrintWorldBox("chest", centre + glm::vec3(0.f, 0.4f, 3.f), 6.f);
    shotrun::PrintWorldBox("floor", centre + glm::vec3(3.f, 0.f, -3.5f), 4.f);
    if (!shotrun::Shoot(r.shot)) return 1;

    // Through the portal to the chapter map.
    GateToNextChapter::instance->OnTriggerEnter(framework::AvatarBase::mainAvatar->HurtCollider());
    if (!ConfirmTip::Instance()->IsVisible()) {
        std::fprintf(stderr, "the portal did not ask\n");
        return 1;
    }
    ConfirmTip::Instance()->OnOKClick();
    ChapterChange* map = ChapterChange::Instance();
    auto arrived = [map] {
        return shotrun::Idle() &&
               GameStateManager::Instance()->CurState() == ChangeChapterState::Instance() &&
               map->IsVisible() && map->butContinue && map->butContinue->activeSelf();
    };
    if (!shotrun::RunUntil(arrived, 1000000)) {
        std::fprintf(stderr, "the figure did not arrive\n");
        return 1;
    }
    RunFor(0.3f);
    shotrun::PrintRect("figure", map->figureImage ? map->figureImage->gameObject() : nullptr);
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "icon" + std::to_string(i);
        shotrun::PrintRect(name, FindChildDeep(map->scenes[i]->gameObject(), "Icon"));
    }
    shotrun::PrintRect("button", map->butContinue.get());
    std::printf("background 20 20 40 40\n");
    if (!shotrun::Shoot(r.Named("_map"))) return 1;
    eng.Shutdown();
    return 0;
}
