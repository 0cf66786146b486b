// The game in a window: chapter 1 of a first run with the TRANSFER talent and the floor's layout
// revealed, the minimap enlarged over the start room, the movement tuning window, then the cleared
// room's door arrows with the camera turned away. Writes <base>_map.png, <base>_tuning.png and
// <base>_arrows.png for --screenshot <base>.png and prints the screen rectangles of what each shows,
// one "shot name x0 y0 x1 y1" line each (pixels, origin bottom left).
#include <cstdio>
#include <memory>
#include <string>

#include "app/CharLevelData.h"
#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/scene/Camera_Editor.h"
#include "ui/GameLocalConfig.h"
#include "ui/Map.h"
#include "ui/SceneArrow.h"
#include "ui/StartWindow.h"

namespace {

using namespace Tamble;

template <class F>
bool RunUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
        engine::Engine::Instance().RunFrame();
        if (done()) return true;
    }
    return false;
}

void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
}

void PrintRect(const char* shot, const char* name, engine::GameObject* go) {
    if (!go) return;
    glm::vec2 c[4];
    engine::RectTransform::Of(go)->GetScreenCorners(c);
    std::printf("%s %s %.0f %.0f %.0f %.0f\n", shot, name, c[0].x, c[0].y, c[2].x, c[2].y);
}

bool Shoot(const std::string& file) {
    auto& render = engine::RenderSystem::Instance();
    render.RequestScreenshot(file, render.framesRendered() + 1);
    Frames(1);
    for (int i = 0; i < 3 && render.screenshotState() == engine::RenderSystem::ScreenshotState::Pending; ++i)
        Frames(1);
    return render.screenshotState() == engine::RenderSystem::ScreenshotState::Written;
}

}  // namespace

int main(int argc, char** argv) {
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok || cl.options.screenshot.empty()) {
        std::fprintf(stderr, "usage: %s --data-dir DIR --screenshot BASE.png\n", argv[0]);
        return 2;
    }
    std::string base = cl.options.screenshot;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
    cl.options.screenshot.clear();
    cl.options.logToFile = false;
    if (cl.options.packageDir.empty()) cl.options.packageDir = std::string(TAMBLE_BINARY_DIR) + "/package";
    if (!cl.options.dataDir.empty()) engine::Paths::SetPersistentDir(cl.options.dataDir);
    auto& eng = engine::Engine::Instance();
    if (!eng.Init(cl.options)) return 1;
    InstallEngineModules(cl.options);
    auto idleIn = [](IGameState* state) {
        return [state] {
            GameStateManager* m = GameStateManager::Instance();
            return !m->IsLoading() && m->CurState() == state;
        };
    };
    if (!CreateBootScene() || !RunUntil(idleIn(StartState::Instance()), 600)) {
        std::fprintf(stderr, "the title was not reached\n");
        return 1;
    }
    StartWindow::Instance()->NewGame();
    if (!RunUntil(idleIn(DungeonState::Instance()), 600)) {
        std::fprintf(stderr, "the first room did not load\n");
        return 1;
    }
    Game& game = *Game::current();
    game.UnlockAttrNode(std::make_shared<AttrNodeData>(Map::kTransferNode, 1));
    game.ChangeToNewChapter(1);
    if (!RunUntil(idleIn(DungeonState::Instance()), 600)) {
        std::fprintf(stderr, "chapter 1 did not load\n");
        return 1;
    }
    Frames(40);
    Map* map = Map::Instance();
    // The floor's layout and its special rooms, as the treasure map and the compass reveal them, and
    // the neighbours cleared.
    Map::AddShowLayoutFunc(&game, "shot", [] { return true; });
    Map::AddShowAllSpecRoomIconFunc(&game, "shot", [] { return true; });
    Chapter* chapter = game.curChapter();
    for (const auto& r : chapter->GetNeighborRoom(game.curPos)) r->entered = r->passed = true;
    map->Refresh(false);
    map->ScaleToBig();
    Frames(30);

    if (!map->IsVisible() || !Shoot(base + "_map.png")) return 1;
    PrintRect("map", "panel", map->panel->gameObject());
    PrintRect("map", "current", FindChildDeep(map->CellAt(game.curPos.X, game.curPos.Y), "BG"));
    for (int y = 0; y < Chapter::ROOM_ROW_COUNT; ++y)
        for (int x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x)
            if (auto r = (*chapter->roomArray)[Vec(x, y)]; r && r->sceneType() == Room::SCENE_TYPE_BOSS)
                PrintRect("map", "boss", FindChildDeep(map->CellAt(x, y), "Icon_C"));

    map->ScaleToSmall();
    GameLocalConfig* tuning = GameLocalConfig::Live();
    if (!tuning) return 1;
    tuning->Show();
    Frames(12);
    if (!Shoot(base + "_tuning.png")) return 1;
    PrintRect("tuning", "panel", FindChildDeep(tuning->gameObject(), "Panel"));
    PrintRect("tuning", "radius", FindChildDeep(tuning->gameObject(), "walkRadius"));
    PrintRect("tuning", "continue", FindChildDeep(tuning->gameObject(), "Continue"));

    // The cleared room's doors off screen: the camera stops following and looks away from them.
    tuning->Hide();
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return 1;
    if (auto* follow = cam->gameObject()->GetComponent<framework::Camera_Editor>()) follow->SetEnabled(false);
    cam->transform()->SetPosition(cam->transform()->position() + glm::vec3(0.f, 0.f, 16.f));
    Frames(260);  // the arrows move once a second and fade in over five
    if (!Shoot(base + "_arrows.png")) return 1;
    if (SceneArrow* arrows = SceneArrow::Instance())
        for (size_t i = 0; i < arrows->arrowList.size(); ++i)
            if (arrows->arrowList[i] && arrows->arrowList[i]->gameObject()->activeInHierarchy())
                PrintRect("arrows", ("gate" + std::to_string(i + 1)).c_str(),
                          arrows->arrowList[i]->gameObject());
    eng.Shutdown();
    return 0;
}
