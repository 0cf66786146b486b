// The game in a window: a new player's first room with what a cleared room leaves lying about (a coin,
// a red heart, a gray heart, a bomb pickup), a breakable prop and a lit bomb. Writes --screenshot FILE
// and prints the screen points of what it shows, one "name x y" line each.
#include <cstdio>
#include <optional>
#include <string>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/BreakableFragment.h"
#include "dungeon/Room.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "table.pb.h"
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
    if (!RunUntil(InDungeon, 600)) {
        std::fprintf(stderr, "the first room did not load\n");
        return 1;
    }
    for (int i = 0; i < 60; ++i) eng.RunFrame();  // the fade-in and the camera settle
    framework::Level* level = framework::Level::Instance.get();
    if (!level) return 1;
    const glm::vec3 c = level->centerPos();
    struct Laid {
        const char* name;
        uint32_t id;
        glm::vec3 at;
    };
    const Laid laid[] = {{"coin", Table::ITEM_TYPE_COIN, c + glm::vec3(-3.f, 0.f, -1.5f)},
                         {"heart", Table::ITEM_TYPE_RED_HEART, c + glm::vec3(-1.5f, 0.f, -1.5f)},
                         {"grayheart", Table::ITEM_TYPE_GRAY_HEART, c + glm::vec3(1.5f, 0.f, -1.5f)},
                         {"bombitem", Table::ITEM_TYPE_BOMB, c + glm::vec3(3.f, 0.f, -1.5f)}};
    for (const Laid& l : laid)
        if (!Room::DropItem(l.id, l.at, false, std::nullopt, true)) {
            std::fprintf(stderr, "%s was not dropped\n", l.name);
            return 1;
        }
    // A prop as the normal levels place them, and a bomb with a long fuse.
    const glm::vec3 propAt = c + glm::vec3(-2.f, 0.5f, 2.f);
    engine::GameObject* prop = engine::GameObject::Create("Prop");
    prop->transform()->SetPosition(propAt);
    auto* sr = prop->AddComponent<engine::SpriteRenderer>();
    sr->sprite = engine::UISystem::Instance().LoadPackagedSprite("Props/mutong");
    prop->AddComponent<BreakableFragment>();
    const glm::vec3 bombAt = c + glm::vec3(2.f, 0.f, 2.f);
    bool lit = false;
    BombAvatar::Create(bombAt, nullptr, [&lit](BombAvatar* b) {
        b->bombDelay = 60.f;
        lit = true;
    });
    for (int i = 0; i < 40; ++i) eng.RunFrame();  // the pickups land, the bomb arrives
    if (!lit || !sr->sprite) {
        std::fprintf(stderr, "no bomb or no prop picture\n");
        return 1;
    }
    // The picture is read back inside the next frame's drawing, before the buffers swap.
    auto& render = engine::RenderSystem::Instance();
    render.RequestScreenshot(cl.options.screenshot, render.framesRendered() + 1);
    eng.RunFrame();
    for (const Laid& l : laid) Print(l.name, l.at);
    Print("prop", propAt + glm::vec3(0.f, 0.2f, 0.f));
    Print("bomb", bombAt + glm::vec3(0.f, 0.3f, 0.f));
    Print("floor", c + glm::vec3(0.f, 0.f, 3.5f));
    for (int i = 0; i < 3 && render.screenshotState() == engine::RenderSystem::ScreenshotState::Pending; ++i)
        eng.RunFrame();
    const bool ok = render.screenshotState() == engine::RenderSystem::ScreenshotState::Written;
    eng.Shutdown();
    return ok ? 0 : 1;
}
