// The game in a window: the first room of a new run with the staff in hand. It writes a picture of the
// room as it is (FILE.before.png), then lays a ground marker ahead of the hero through SkillRange and
// raises the god shield with a scripted LeftShift, and writes --screenshot FILE. It prints the screen
// points the check reads, one "name x y" line each.
#include <cstdio>
#include <memory>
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
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "hero/Hero.h"
#include "hero/HeroController_FaZhang.h"
#include "hero/HeroData.h"
#include "hero/SkillRange.h"
#include "items/ItemData.h"
#include "ui/StartWindow.h"

namespace {

using namespace Tamble;

// Where the marker lies relative to the hero (toward the room's middle, clear of the hero's shield).
const glm::vec3 kMarkerOffset{1.8f, 0.f, -1.2f};
constexpr float kMarkerLength = 3.f, kMarkerWidth = 1.2f;

template <class F>
bool RunUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
        engine::Engine::Instance().RunFrame();
        if (done()) return true;
    }
    return false;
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

bool Shoot(const std::string& file) {
    auto& render = engine::RenderSystem::Instance();
    // The picture is read back inside the next frame's drawing, before the buffers swap.
    render.RequestScreenshot(file, render.framesRendered() + 1);
    engine::Engine::Instance().RunFrame();
    for (int i = 0; i < 3 && render.screenshotState() == engine::RenderSystem::ScreenshotState::Pending; ++i)
        engine::Engine::Instance().RunFrame();
    return render.screenshotState() == engine::RenderSystem::ScreenshotState::Written;
}

int Run(const engine::CommandLine& cl) {
    auto& eng = engine::Engine::Instance();
    InstallEngineModules(cl.options);
    auto atTitle = [] {
        GameStateManager* m = GameStateManager::Instance();
        return !m->IsLoading() && m->CurState() == StartState::Instance();
    };
    if (!CreateBootScene() || !RunUntil(atTitle, 600)) {
        std::fprintf(stderr, "the title was not reached\n");
        return 1;
    }
    StartWindow::Instance()->NewGame();
    if (!RunUntil([] { return InDungeon() && Hero::instance; }, 600)) {
        std::fprintf(stderr, "the first room did not load\n");
        return 1;
    }
    Game::curHeroData()->set_weaponData(std::make_shared<ItemData>(22011, glm::vec3(0.f)));
    auto staff = [] { return dynamic_cast<HeroController_FaZhang*>(HeroControllerBase::instance.get()); };
    if (!RunUntil([&] { return staff() && Hero::instance && !Hero::instance->loadingWeapon; }, 300)) {
        std::fprintf(stderr, "the staff never came into the hand\n");
        return 1;
    }
    for (int i = 0; i < 60; ++i) eng.RunFrame();  // the fade-in and the camera settle
    if (!Shoot(cl.options.screenshot + ".before.png")) return 1;

    const glm::vec3 at = Hero::instance->transform()->position();
    SkillRange::SkillRangeData data;
    data.startPos = glm::vec3(at.x, 0.f, at.z) + kMarkerOffset;
    data.dir = glm::vec3(1.f, 0.f, 0.f);
    data.length = kMarkerLength;
    data.width = kMarkerWidth;
    data.life = 0.f;
    engine::Ref<SkillRange> marker(SkillRange::AddSkillRange(data));
    if (!RunUntil([&] { return marker && marker->m_Plane; }, 60)) {
        std::fprintf(stderr, "the marker's plane never arrived\n");
        return 1;
    }
    engine::ScriptedInput::PressKey(engine::KeyCode::LeftShift);
    eng.RunFrame();
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::LeftShift);
    if (!RunUntil([&] { return staff() && staff()->fxGodShield; }, 20) || !staff()->usingGodShield) {
        std::fprintf(stderr, "no shield rose\n");
        return 1;
    }
    eng.RunFrame();
    if (!Shoot(cl.options.screenshot)) return 1;
    if (!staff()->usingGodShield) {
        std::fprintf(stderr, "the shield was down when the picture was taken\n");
        return 1;
    }
    Print("marker", data.startPos + glm::vec3(kMarkerLength * 0.5f, 0.f, 0.f));
    Print("past", data.startPos + glm::vec3(kMarkerLength + 0.8f, 0.f, 0.f));
    Print("shield", at + glm::vec3(0.9f, 1.f, 0.f));
    return 0;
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
    const int rc = Run(cl);
    eng.Shutdown();
    return rc;
}
