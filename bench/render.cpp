// The drawing of a busy room: the first normal room of a new player's run from the built package, with
// the hero, the pet, the dungeon HUD and 20 monsters of the room's kinds (see FightRoom.h). With a
// display (run under xvfb-run -a -s "-screen 0 1280x720x24") the frames are drawn in a window with GL;
// without one, headless with the null backend, which leaves the cost of collecting what is drawn. The
// time is that of the drawing alone, from the end of the frame's UI pass to the end of its swap; the
// whole frame's time and the draw calls (world and UI) are counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/FightRoom.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

bench_run::FightRoom& TheRoom() {
    static bench_run::FightRoom r;
    return r;
}

void BM_RoomDraw(benchmark::State& state) {
    bench_run::FightRoom& r = TheRoom();
    const int n = static_cast<int>(state.range(0));
    if (!r.Ready("render", std::getenv("DISPLAY") != nullptr, n)) {
        state.SkipWithError(r.run.failed.c_str());
        return;
    }
    // After every hook of the tween phase (the UI's is added at boot) and after the swap.
    Clock::time_point drawStart{};
    double drawn = 0.0;
    engine::Engine& eng = engine::Engine::Instance();
    eng.SetTargetFrameRate(0);  // the game paces a window at 40 frames a second: measure past the cap
    eng.AddHook(engine::FramePhase::Tweens, "bench.draw.start", [&] { drawStart = Clock::now(); });
    eng.AddHook(engine::FramePhase::EndOfFrame, "bench.draw.end",
                [&] { drawn = std::chrono::duration<double>(Clock::now() - drawStart).count(); });
    double frames = 0.0;
    int worldCalls = 0, uiCalls = 0;
    for (auto _ : state) {
        r.Heal();
        const Clock::time_point start = Clock::now();
        eng.RunFrame();
        frames += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(drawn);
        const engine::RenderStats& stats = engine::RenderSystem::Instance().lastStats();
        worldCalls = stats.drawCalls;
        uiCalls = stats.screenBatches;
    }
    eng.RemoveHook(engine::FramePhase::Tweens, "bench.draw.start");
    eng.RemoveHook(engine::FramePhase::EndOfFrame, "bench.draw.end");
    state.counters["frame_ms"] = 1000.0 * frames / static_cast<double>(state.iterations());
    state.counters["fps"] = static_cast<double>(state.iterations()) / frames;
    state.counters["draw_calls"] = worldCalls;
    state.counters["ui_draw_calls"] = uiCalls;
    state.counters["monsters"] = r.room->EnemyDataCount();
    if (worldCalls <= 0 || uiCalls <= 0) state.SkipWithError("the room or its HUD drew nothing");
    if (r.room->EnemyDataCount() < n) state.SkipWithError("monsters died during the run");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY"))
        std::fprintf(stderr,
                     "headless: the null backend draws; for GL run under xvfb-run -a -s \"-screen 0 "
                     "1280x720x24\"\n");
    benchmark::RegisterBenchmark(std::getenv("DISPLAY") ? "BM_RoomDrawWindow" : "BM_RoomDrawHeadless",
                                 BM_RoomDraw)
        ->Arg(20)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheRoom().run.Stop();
    return 0;
}
