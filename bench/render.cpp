// Renders the sample scene: 600 frames in the window (run under xvfb-run, or skipped without a
// display), and the same frames headless with the null backend to show the cost of collecting draws.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Window.h"
#include "tests/e2e/render/SampleScene.h"

namespace {

constexpr int kFrames = 600;

bool StartScene(bool headless, benchmark::State& state) {
    auto& eng = engine::Engine::Instance();
    eng.Reset();
    engine::EngineOptions o;
    o.headless = headless;
    o.logToFile = false;
    o.targetFrameRate = 0;  // as fast as it goes
    engine::InstallWindow();
    if (!eng.Init(o)) {
        state.SkipWithError("the window could not be opened");
        return false;
    }
    engine::RenderSystem::Instance().Install();
    std::string error;
    if (!sample::LoadRenderScene(std::string(TAMBLE_SOURCE_DIR) + "/content/scenes/sample_render.json",
                                 &error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void StopScene() {
    engine::RenderSystem::Instance().Uninstall();
    engine::Engine::Instance().Shutdown();
    engine::Engine::Instance().Reset();
}

void RunFrames(benchmark::State& state) {
    int drawCalls = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) engine::Engine::Instance().RunFrame();
        drawCalls = engine::RenderSystem::Instance().lastStats().drawCalls;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = drawCalls;
    if (drawCalls <= 0) state.SkipWithError("the sample scene drew nothing");
}

// Registered only with a display (see main): without one there is nothing to measure, which is not an
// error of the benchmark.
void BM_SampleScene600FramesWindow(benchmark::State& state) {
    if (!StartScene(false, state)) return;
    RunFrames(state);
    StopScene();
}

void BM_SampleScene600FramesHeadless(benchmark::State& state) {
    if (!StartScene(true, state)) return;
    RunFrames(state);
    StopScene();
}
BENCHMARK(BM_SampleScene600FramesHeadless)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY"))
        benchmark::RegisterBenchmark("BM_SampleScene600FramesWindow", BM_SampleScene600FramesWindow)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    else
        std::fprintf(stderr,
                     "BM_SampleScene600FramesWindow needs a display: run under xvfb-run -a -s "
                     "\"-screen 0 1280x720x24\"\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
