// The game in a window: a new player's first room, the hero's death and its revive dialog, then the
// run result after giving up. Writes <base>_revive.png and <base>_result.png for --screenshot <base>.png
// and prints the screen rectangles of what each shows, one "shot name x0 y0 x1 y1" line each (pixels,
// origin bottom left).
#include <cstdio>
#include <string>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "hero/HeroData.h"
#include "menus/UIPlayData.h"
#include "ui/RebornConfirm.h"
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

void PrintRect(const char* shot, const char* name, engine::Component* window, const char* part) {
    engine::GameObject* go = FindChildDeep(window->gameObject(), part);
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
    Frames(60);
    PlayDataStatistics& stats = *Game::current()->playDataStatistics;
    stats.gameTime = 4530;
    stats.cleanSpecialRoomCnt = 3;
    stats.cleanRoomCnt = 25;
    stats.openChestCnt = 4;
    stats.killEnemyCnt = 180;
    HeroData* hero = Game::curHeroData();
    hero->armour()->SetCurrent(0);
    hero->hp()->SetCurrent(0);
    RebornConfirm* reborn = RebornConfirm::Instance();
    if (!RunUntil([reborn] { return reborn->IsVisible(); }, 200)) {
        std::fprintf(stderr, "no revive dialog\n");
        return 1;
    }
    Frames(12);  // the opening animation
    if (!Shoot(base + "_revive.png")) return 1;
    PrintRect("revive", "panel", reborn, "Panel");
    PrintRect("revive", "price", reborn, "m_RebornGold");
    PrintRect("revive", "gold", reborn, "Gold");
    PrintRect("revive", "ads", reborn, "Ads");
    PrintRect("revive", "cancel", reborn, "Cancel");

    reborn->OnCancel();
    UIPlayData* result = UIPlayData::Instance();
    if (!result->IsVisible()) {
        std::fprintf(stderr, "no result window\n");
        return 1;
    }
    Frames(80);  // the score tweens
    if (!Shoot(base + "_result.png")) return 1;
    PrintRect("result", "panel", result, "Panel");
    PrintRect("result", "title", result, "title");
    PrintRect("result", "total", result, "totalScoreVal");
    PrintRect("result", "kills", result, "killEnemyCntScore");
    PrintRect("result", "picture", result, "stateImage");
    PrintRect("result", "close", result, "Close");
    std::printf("title %s\ntotal %s\n", result->title->text().c_str(), result->totalScoreVal->text().c_str());
    eng.Shutdown();
    return 0;
}
