// One room-to-room switch of the first run, headless from the built package: the state pipeline (old
// scenes out, new level and companion in, doors, hero moved, room load), counted in frames and time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/Game.h"
#include "dungeon/Gate.h"
#include "engine/core/Engine.h"
#include "framework/avatar/AvatarBase.h"
#include "tests/support/GameBoot.h"

namespace {

namespace fs = std::filesystem;
using namespace Tamble;

using gameboot::InDungeon;
using gameboot::RunUntil;

void BM_RoomSwitch(benchmark::State& state) {
    if (!gameboot::PackageBuilt()) {
        state.SkipWithError("package not built");
        return;
    }
    const fs::path data = fs::temp_directory_path() / ("tamble_bench_switch_" + std::to_string(::getpid()));
    gameboot::FreshDataFolder(data);
    if (gameboot::BootToTitle(gameboot::HeadlessOptions(data)) < 0 || gameboot::StartFirstRun() < 0) {
        state.SkipWithError("the first room did not load");
        gameboot::TearDown();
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
    gameboot::TearDown();
    fs::remove_all(data);
}
BENCHMARK(BM_RoomSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
