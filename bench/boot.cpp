// Boot to the title state, headless, from the built package: wall time and frames. Each boot runs in a
// child process, since a process loads its tables once.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/EngineSetup.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;

struct BootResult {
    double seconds = 0;
    long frames = -1;  // -1: the title was not reached
};

// In the child: boot and count frames until the title state has loaded.
BootResult BootOnce(const fs::path& data) {
    engine::EngineOptions o;
    o.headless = true;
    o.logToFile = false;
    o.dataDir = data.string();
    o.packageDir = (fs::path(TAMBLE_BINARY_DIR) / "package").string();
    auto start = std::chrono::steady_clock::now();
    auto& eng = engine::Engine::Instance();
    BootResult r;
    if (!eng.Init(o)) return r;
    Tamble::InstallEngineModules(o);
    if (!Tamble::CreateBootScene()) return r;
    for (long i = 1; i <= 2000; ++i) {
        eng.RunFrame();
        auto* mgr = Tamble::GameStateManager::Instance();
        if (mgr->CurState() == Tamble::StartState::Instance() && !mgr->IsLoading()) {
            r.frames = i;
            break;
        }
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

void BM_BootToTitle(benchmark::State& state) {
    const fs::path data = fs::temp_directory_path() / ("tamble_bench_boot_" + std::to_string(::getpid()));
    long frames = 0;
    for (auto _ : state) {
        fs::remove_all(data);
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            engine::Log::Init("", false);
            BootResult r = BootOnce(data);
            (void)!write(fds[1], &r, sizeof r);
            _exit(0);
        }
        close(fds[1]);
        BootResult r;
        const bool got = read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!got || r.frames < 0) {
            state.SkipWithError("the boot did not reach the title state");
            break;
        }
        state.SetIterationTime(r.seconds);
        frames = r.frames;
    }
    fs::remove_all(data);
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_BootToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
