// The game in a window: the first run's chapter 1 shop with its goods and price tags. Writes
// --screenshot FILE once the room has faded in and prints, one "name x0 y0 x1 y1" line each, the screen
// rectangles of the price tags, of the HUD's buttons and of a patch of bare floor.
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
#include "framework/scene/Level.h"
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
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok || cl.options.screenshot.empty()) {
        std::fprintf(stderr, "usage: %s --data-dir DIR --screenshot FILE\n", argv[0]);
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
    game->ChangeToNewChapter(1);
    if (!RunUntil(InDungeon, 600)) return 1;
    Chapter* chapter = game->curChapter();
    std::shared_ptr<Room> shop;
    for (int y = 0; y < Chapter::ROOM_ROW_COUNT && !shop; ++y)
        for (int x = 0; x < Chapter::ROOM_COLUMN_COUNT && !shop; ++x)
            if (auto r = (*chapter->roomArray)[Vec(x, y)]; r && r->sceneType() == Room::SCENE_TYPE_SHOP)
                shop = r;
    if (!shop) {
        std::fprintf(stderr, "chapter 1 has no shop\n");
        return 1;
    }
    shop->TryToUnlock(true);
    if (!game->ChangeRoom(shop->pos) || !RunUntil(InDungeon, 600)) return 1;
    for (int i = 0; i < 60; ++i) eng.RunFrame();  // the fade-in and the camera settle
    auto& render = engine::RenderSystem::Instance();
    render.RequestScreenshot(cl.options.screenshot, render.framesRendered() + 1);
    eng.RunFrame();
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
    // Bare floor between the two rows of goods, off the centre where an offer may lie.
    if (engine::Camera* cam = engine::Camera::main()) {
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
