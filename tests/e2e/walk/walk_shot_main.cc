// The game in a window: a new player's first room with one neighbour still locked, so the picture
// holds the hero, open doors, a closed door and a rune door. Writes --screenshot FILE once the room
// has faded in and prints the screen points of what it shows, one "name x y" line each.
#include <cstdio>
#include <string>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "ui/StartWindow.h"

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

void Print(const char* name, const glm::vec3& world) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    const glm::vec3 s = cam->WorldToScreenPoint(world);
    std::printf("%s %.1f %.1f\n", name, s.x, s.y);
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
    // The room west of the start room stays locked in this picture: its door shows closed.
    Chapter* chapter = Game::current() ? Game::current()->curChapter() : nullptr;
    if (!chapter || !(*chapter->roomArray)[Vec(2, 2)]) return 1;
    (*chapter->roomArray)[Vec(2, 2)]->locked = true;
    if (!RunUntil(InDungeon, 600)) {
        std::fprintf(stderr, "the first room did not load\n");
        return 1;
    }
    for (int i = 0; i < 60; ++i) eng.RunFrame();  // the fade-in and the camera settle
    // The picture is read back inside the next frame's drawing, before the buffers swap.
    auto& render = engine::RenderSystem::Instance();
    render.RequestScreenshot(cl.options.screenshot, render.framesRendered() + 1);
    eng.RunFrame();
    framework::Level* level = framework::Level::Instance.get();
    framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get();
    if (!level || !hero || level->gateList.size() != 4) return 1;
    Print("hero", hero->transform()->position() + glm::vec3(0.f, 1.f, 0.f));
    const char* names[4] = {"rune", "open", "none", "closed"};  // N treasure, E normal, S nothing, W locked
    for (int i = 0; i < 4; ++i)
        if (level->gateList[i]) Print(names[i], level->gateList[i]->transform()->position() + glm::vec3(0.f, 1.1f, 0.f));
    Print("floor", level->centerPos() + glm::vec3(2.f, 0.f, 2.f));
    for (int i = 0; i < 3 && render.screenshotState() == engine::RenderSystem::ScreenshotState::Pending; ++i) eng.RunFrame();
    const bool ok = render.screenshotState() == engine::RenderSystem::ScreenshotState::Written;
    eng.Shutdown();
    return ok ? 0 : 1;
}
