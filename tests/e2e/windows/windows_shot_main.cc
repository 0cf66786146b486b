// The game in a window: chapter 1 of a first run with the TRANSFER talent and the floor's layout
// revealed, the minimap enlarged over the start room, the movement tuning window, then the cleared
// room's door arrows with the camera turned away. Writes <base>_map.png, <base>_tuning.png and
// <base>_arrows.png for --screenshot <base>.png and prints the screen rectangles of what each shows,
// one "shot name x0 y0 x1 y1" line each (pixels, origin bottom left).
#include <cstdio>
#include <memory>
#include <string>

#include "app/CharLevelData.h"
#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "framework/scene/Camera_Editor.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/GameLocalConfig.h"
#include "ui/Map.h"
#include "ui/SceneArrow.h"

using namespace Tamble;

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle() || !shotrun::StartFirstRun()) return 1;
    Game& game = *Game::current();
    game.UnlockAttrNode(std::make_shared<AttrNodeData>(Map::kTransferNode, 1));
    game.ChangeToNewChapter(1);
    if (!shotrun::RunUntil(shotrun::InDungeon, 600)) {
        std::fprintf(stderr, "chapter 1 did not load\n");
        return 1;
    }
    shotrun::Frames(40);
    Map* map = Map::Instance();
    // The floor's layout and its special rooms, as the treasure map and the compass reveal them, and
    // the neighbours cleared.
    Map::AddShowLayoutFunc(&game, "shot", [] { return true; });
    Map::AddShowAllSpecRoomIconFunc(&game, "shot", [] { return true; });
    Chapter* chapter = game.curChapter();
    for (const auto& r : chapter->GetNeighborRoom(game.curPos)) r->entered = r->passed = true;
    map->Refresh(false);
    map->ScaleToBig();
    shotrun::Frames(30);

    if (!map->IsVisible() || !shotrun::Shoot(r.Named("_map"))) return 1;
    shotrun::PrintRect("map panel", map->panel->gameObject());
    shotrun::PrintRect("map current", FindChildDeep(map->CellAt(game.curPos.X, game.curPos.Y), "BG"));
    if (const Vec boss = e2e::PosOfFirstRoom(Room::SCENE_TYPE_BOSS); boss != Vec(-1, -1))
        shotrun::PrintRect("map boss", FindChildDeep(map->CellAt(boss.X, boss.Y), "Icon_C"));

    map->ScaleToSmall();
    GameLocalConfig* tuning = GameLocalConfig::Live();
    if (!tuning) return 1;
    tuning->Show();
    shotrun::Frames(12);
    if (!shotrun::Shoot(r.Named("_tuning"))) return 1;
    shotrun::PrintRect("tuning panel", FindChildDeep(tuning->gameObject(), "Panel"));
    shotrun::PrintRect("tuning radius", FindChildDeep(tuning->gameObject(), "walkRadius"));
    shotrun::PrintRect("tuning continue", FindChildDeep(tuning->gameObject(), "Continue"));

    // The cleared room's doors off screen: the camera stops following and looks away from them.
    tuning->Hide();
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return 1;
    if (auto* follow = cam->gameObject()->GetComponent<framework::Camera_Editor>()) follow->SetEnabled(false);
    cam->transform()->SetPosition(cam->transform()->position() + glm::vec3(0.f, 0.f, 16.f));
    shotrun::Frames(260);  // the arrows move once a second and fade in over five
    if (!shotrun::Shoot(r.Named("_arrows"))) return 1;
    if (SceneArrow* arrows = SceneArrow::Instance())
        for (size_t i = 0; i < arrows->arrowList.size(); ++i)
            if (arrows->arrowList[i] && arrows->arrowList[i]->gameObject()->activeInHierarchy())
                shotrun::PrintRect("arrows gate" + std::to_string(i + 1), arrows->arrowList[i]->gameObject());
    eng.Shutdown();
    return 0;
}
