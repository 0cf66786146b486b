// The game in a window: the first run's chapter 1 shop with its goods and price tags, or with
// --gamble the second seed's gamble room with its machines. Writes
// --screenshot FILE once the room has faded in and prints, one "name x0 y0 x1 y1" line each, the screen
// rectangles of the price tags and the HUD's buttons (or of the machines) and of a patch of bare floor.
#include <cstdio>
#include <string>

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
#include "engine/ui/Selectable.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/scene/Level.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "items/ItemMachine.h"
#include "ui/PayInfo.h"
#include "ui/StartWindow.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace {

using namespace Tamble;

bool RunUntil(bool (*done)(), int limit) {
    for (int i = 0; i < limit; ++i) {
        engine::Engine::Instance().RunFrame();
        if (done()) return true;
    }
    return false;
}

bool AtTitle() {
    GameStateManager* m = GameStateManager::Instance();
    return !m->IsLoading() && m->CurState() == StartState::Instance();
}

bool InDungeon() {
    GameStateManager* m = GameStateManager::Instance();
    return !m->IsLoading() && m->CurState() == DungeonState::Instance();
}

}  // namespace

int main(int argc, char** argv) {
    // "--gamble" (first) shoots the second seed's gamble room of chapter index 7 instead of the shop.
    const bool gamble = argc > 1 && std::string(argv[1]) == "--gamble";
    if (gamble) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok || cl.options.screenshot.empty()) {
        std::fprintf(stderr, "usage: %s [--gamble] --data-dir DIR --screenshot FILE\n", argv[0]);
        return 2;
    }
    cl.options.logToFile = false;
    if (cl.options.packageDir.empty()) cl.options.packageDir = std::string(TAMBLE_BINARY_DIR) + "/package";
    if (!cl.options.dataDir.empty()) engine::Paths::SetPersistentDir(cl.options.dataDir);
    auto& eng = engine::Engine::Instance();
    if (!eng.Init(cl.options)) return 1;
    InstallEngineModules(cl.options);
    if (!CreateBootScene() || !RunUntil(AtTitle, 600)) {
        std::fprintf(stderr, "the title was not reached\n");
        return 1;
    }
    StartWindow::Instance()->NewGame();
    if (!RunUntil(InDungeon, 600)) return 1;
    Game* game = Game::current().get();
    if (gamble) game->gameRandom = std::make_shared<framework::GameRandom>(222222);
    game->ChangeToNewChapter(gamble ? 7 : 1);
    if (!RunUntil(InDungeon, 600)) return 1;
    const Room::SceneType kind = gamble ? Room::SCENE_TYPE_ROLLING : Room::SCENE_TYPE_SHOP;
    Chapter* chapter = game->curChapter();
    std::shared_ptr<Room> room;
    for (int y = 0; y < Chapter::ROOM_ROW_COUNT && !room; ++y)
        for (int x = 0; x < Chapter::ROOM_COLUMN_COUNT && !room; ++x)
            if (auto r = (*chapter->roomArray)[Vec(x, y)]; r && r->sceneType() == kind) room = r;
    if (!room) {
        std::fprintf(stderr, "the chapter has no room of kind %d\n", static_cast<int>(kind));
        return 1;
    }
    room->TryToUnlock(true);
    if (!game->ChangeRoom(room->pos) || !RunUntil(InDungeon, 600)) return 1;
    for (int i = 0; i < 60; ++i) eng.RunFrame();  // the fade-in and the camera settle
    auto& render = engine::RenderSystem::Instance();
    render.RequestScreenshot(cl.options.screenshot, render.framesRendered() + 1);
    eng.RunFrame();
    engine::Camera* cam = engine::Camera::main();
    if (gamble) {
        // Each machine's cabinet, a little above the floor.
        for (const auto& record : room->itemDataList) {
            if (!dynamic_cast<ItemMachine*>(ItemBase::Of(record.get())) || !cam) continue;
            const glm::vec3 s = cam->WorldToScreenPoint(record->pos + glm::vec3(0.f, 0.6f, 0.f));
            std::printf("machine %.1f %.1f %.1f %.1f\n", s.x - 4, s.y - 4, s.x + 4, s.y + 4);
        }
    } else {
        PayInfo* tags = PayInfo::Instance();
        if (!tags || !tags->IsVisible() || tags->itemPriceDic.empty()) {
            std::fprintf(stderr, "no price tags shown\n");
            return 1;
        }
        for (const auto& tag : tags->itemPriceDic) {
            glm::vec2 c[4];
            engine::RectTransform::Of(tag.go.get())->GetScreenCorners(c);
            std::printf("tag %.1f %.1f %.1f %.1f\n", c[0].x, c[0].y, c[2].x, c[2].y);
        }
        // The HUD's buttons are drawn over the room: a tag under one cannot be seen.
        if (DungeonControlPanelUGUI* hud = DungeonControlPanelUGUI::Instance()) {
            for (engine::Button* b : hud->gameObject()->GetComponentsInChildren<engine::Button>(false)) {
                glm::vec2 c[4];
                engine::RectTransform::Of(b->gameObject())->GetScreenCorners(c);
                std::printf("button %.1f %.1f %.1f %.1f\n", c[0].x, c[0].y, c[2].x, c[2].y);
            }
        }
    }
    // Bare floor between the two rows of goods, off the centre where an offer may lie (in the gamble
    // room, between the machine row and the far wall).
    if (cam) {
        const glm::vec3 s =
            cam->WorldToScreenPoint(framework::Level::Instance->centerPos() + glm::vec3(1.5f, 0.f, 1.2f));
        std::printf("floor %.1f %.1f %.1f %.1f\n", s.x - 4, s.y - 4, s.x + 4, s.y + 4);
    }
    for (int i = 0; i < 3 && render.screenshotState() == engine::RenderSystem::ScreenshotState::Pending; ++i)
        eng.RunFrame();
    const bool ok = render.screenshotState() == engine::RenderSystem::ScreenshotState::Written;
    eng.Shutdown();
    return ok ? 0 : 1;
}
