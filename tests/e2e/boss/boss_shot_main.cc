// The game in a window: the first run's chapter 1 boss room after its pay-out, then the chapter map on
// the way to chapter 2 once the figure has arrived. Writes --screenshot FILE (the boss room) and FILE with
// "_map" before the extension (the map), and prints one "name x0 y0 x1 y1" line per checked area, in
// screen pixels with the origin at the bottom left.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/ChangeChapterState.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/RoomBoss.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "monsters/MonsterData.h"
#include "ui/ChapterChange.h"
#include "ui/ConfirmTip.h"
#include "ui/StartWindow.h"

namespace {

using namespace Tamble;

// Frames until `done`, for at most `limit` frames and 30 s: in a window the clock is real time.
template <class F>
bool RunUntil(F done, int limit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; i < limit && std::chrono::steady_clock::now() < end; ++i) {
        engine::Engine::Instance().RunFrame();
        if (done()) return true;
    }
    return false;
}

// Frames for `seconds` of real time.
void RunFor(float seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
    while (std::chrono::steady_clock::now() < end) engine::Engine::Instance().RunFrame();
}

bool Idle() {
    return !GameStateManager::Instance()->IsLoading();
}

bool AtTitle() {
    return Idle() && GameStateManager::Instance()->CurState() == StartState::Instance();
}

bool InDungeon() {
    return Idle() && GameStateManager::Instance()->CurState() == DungeonState::Instance();
}

void PrintWorldBox(const char* name, const glm::vec3& at, float half) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    const glm::vec3 s = cam->WorldToScreenPoint(at);
    std::printf("%s %.1f %.1f %.1f %.1f\n", name, s.x - half, s.y - half, s.x + half, s.y + half);
}

void PrintRect(const char* name, engine::GameObject* go) {
    if (!go) return;
    glm::vec2 c[4];
    engine::RectTransform::Of(go)->GetScreenCorners(c);
    std::printf("%s %.1f %.1f %.1f %.1f\n", name, c[0].x, c[0].y, c[2].x, c[2].y);
}

bool Shoot(const std::string& file) {
    auto& eng = engine::Engine::Instance();
    auto& render = engine::RenderSystem::Instance();
    render.RequestScreenshot(file, render.framesRendered() + 1);
    for (int i = 0; i < 4 && render.screenshotState() != engine::RenderSystem::ScreenshotState::Written; ++i)
        eng.RunFrame();
    return render.screenshotState() == engine::RenderSystem::ScreenshotState::Written;
}

}  // namespace

int main(int argc, char** argv) {
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok || cl.options.screenshot.empty()) {
        std::fprintf(stderr, "usage: %s --data-dir DIR --screenshot FILE\n", argv[0]);
        return 2;
    }
    const std::string bossShot = cl.options.screenshot;
    const size_t dot = bossShot.rfind('.');
    const std::string mapShot = dot == std::string::npos
                                    ? bossShot + "_map"
                                    : bossShot.substr(0, dot) + "_map" + bossShot.substr(dot);
    cl.options.screenshot.clear();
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
    Vec boss(-1, -1);
    for (int y = 0; y < Chapter::ROOM_ROW_COUNT; ++y)
        for (int x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x)
            if (auto r = (*chapter->roomArray)[Vec(x, y)]; r && r->sceneType() == Room::SCENE_TYPE_BOSS)
                boss = Vec(x, y);
    if (boss == Vec(-1, -1) || !game->ChangeRoom(boss) || !RunUntil(InDungeon, 600)) {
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
    if (!RunUntil(beaten, 1000000)) {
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
    PrintWorldBox("portal", GateToNextChapter::instance->transform()->position() + glm::vec3(0.f, 0.3f, 0.f),
                  6.f);
    PrintWorldBox("chest", centre + glm::vec3(0.f, 0.4f, 3.f), 6.f);
    PrintWorldBox("floor", centre + glm::vec3(3.f, 0.f, -3.5f), 4.f);
    if (!Shoot(bossShot)) return 1;

    // Through the portal to the chapter map.
    GateToNextChapter::instance->OnTriggerEnter(framework::AvatarBase::mainAvatar->HurtCollider());
    if (!ConfirmTip::Instance()->IsVisible()) {
        std::fprintf(stderr, "the portal did not ask\n");
        return 1;
    }
    ConfirmTip::Instance()->OnOKClick();
    ChapterChange* map = ChapterChange::Instance();
    auto arrived = [map] {
        return Idle() && GameStateManager::Instance()->CurState() == ChangeChapterState::Instance() &&
               map->IsVisible() && map->butContinue && map->butContinue->activeSelf();
    };
    if (!RunUntil(arrived, 1000000)) {
        std::fprintf(stderr, "the figure did not arrive\n");
        return 1;
    }
    RunFor(0.3f);
    PrintRect("figure", map->figureImage ? map->figureImage->gameObject() : nullptr);
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "icon" + std::to_string(i);
        PrintRect(name.c_str(), FindChildDeep(map->scenes[i]->gameObject(), "Icon"));
    }
    PrintRect("button", map->butContinue.get());
    std::printf("background 20 20 40 40\n");
    if (!Shoot(mapShot)) return 1;
    eng.Shutdown();
    return 0;
}
