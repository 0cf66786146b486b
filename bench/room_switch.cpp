// One room-to-room switch of the first run, headless from the built package: the state pipeline (old
// scenes out, new level and companion in, doors, hero moved, room load), counted in frames and time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/Gate.h"
#include "engine/core/Engine.h"
#include "framework/avatar/AvatarBase.h"
#include "game/GameSetup.h"
#include "ui/StartWindow.h"

namespace {

namespace fs = std::filesystem;
using namespace Tamble;

bool InDungeon() {
    GameStateManager* m = GameStateManager::Instance();
    return !m->IsLoading() && m->CurState() == DungeonState::Instance();
}

template <class F>
int RunUntil(F done, int limit) {
    for (int i = 1; i <= limit; ++i) {
        engine::Engine::Instance().RunFrame();
        if (done()) return i;
    }
    return -1;
}

void BM_RoomSwitch(benchmark::State& state) {
    const fs::path package = fs::path(TAMBLE_BINARY_DIR) / "package";
    if (!fs::exists(package / "boot" / "boot_scene.json")) {
        state.SkipWithError("package not built");
        return;
    }
    const fs::path data = fs::temp_directory_path() / ("tamble_bench_switch_" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    std::ofstream(data / "prefs.json") << R"({"PrivacyState": 1})";
    engine::EngineOptions o;
    o.headless = true;
    o.logToFile = false;
    o.dataDir = data.string();
    o.packageDir = package.string();
    auto& eng = engine::Engine::Instance();
    if (!eng.Init(o)) {
        state.SkipWithError("engine did not start");
        return;
    }
    InstallGame(o);
    CreateBootScene();
    const int title = RunUntil(
        [] { return !GameStateManager::Instance()->IsLoading() && GameStateManager::Instance()->CurState() == StartState::Instance(); },
        600);
    StartWindow::Instance()->NewGame();
    if (title < 0 || RunUntil(InDungeon, 600) < 0) {
        state.SkipWithError("the first room did not load");
        eng.Shutdown();
        return;
    }
    // Back and forth between the start room and the room east of it.
    const Vec rooms[2] = {Vec(4, 2), Vec(3, 2)};
    const framework::Direction dirs[2] = {framework::Direction::E(), framework::Direction::W()};
    int64_t switches = 0, frames = 0;
    for (auto _ : state) {
        const int i = static_cast<int>(switches % 2);
        Gate::lastTeleportDir = dirs[i];
        if (!Game::current()->ChangeRoom(rooms[i])) {
            state.SkipWithError("the room change was refused");
            break;
        }
        const int n = RunUntil(InDungeon, 600);
        if (n < 0 || Game::current()->curPos != rooms[i] || !framework::AvatarBase::mainAvatar) {
            state.SkipWithError("the switch did not finish in the next room with the hero");
            break;
        }
        frames += n;
        ++switches;
    }
    state.counters["frames_per_switch"] = switches ? static_cast<double>(frames) / switches : 0.0;
    state.SetItemsProcessed(switches);
    eng.Shutdown();
    eng.Reset();
    fs::remove_all(data);
}
BENCHMARK(BM_RoomSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
