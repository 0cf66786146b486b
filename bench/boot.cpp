// Boot to the title state, headless, from the built package: wall time from process start (exec, the
// loader, static start-up) until the title state has loaded, and its frames. Each boot is a fresh process
// (this executable run again in its child mode), since a process loads its tables once. The paced boot
// waits for real time between frames, as an open-ended headless run of the game does.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "tests/support/GameBoot.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChildFlag = "--boot-child";

// In the child: boot and count frames until the title state has loaded; -1 when it never does.
long BootOnce(const fs::path& data, bool paced) {
    engine::Log::Init("", false);
    engine::EngineOptions o = gameboot::HeadlessOptions(data);
    o.paceHeadless = paced;
    return gameboot::BootToTitle(o, 2000);
}

void Boot(benchmark::State& state, bool paced) {
    const fs::path data = fs::temp_directory_path() / ("tamble_bench_boot_" + std::to_string(::getpid()));
    long frames = 0;
    for (auto _ : state) {
        fs::remove_all(data);
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        const std::string fd = std::to_string(fds[1]);
        const std::string dir = data.string();
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const char* argv[] = {"bench_boot", kChildFlag, fd.c_str(), dir.c_str(), paced ? "1" : "0", nullptr};
            execv("/proc/self/exe", const_cast<char* const*>(argv));
            _exit(127);
        }
        close(fds[1]);
        long r = -1;
        const bool got = read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        const auto reached = std::chrono::steady_clock::now();
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!got || r < 0) {
            state.SkipWithError("the boot did not reach the title state");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(reached - start).count());
        frames = r;
    }
    fs::remove_all(data);
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_BootToTitle(benchmark::State& state) {
    Boot(state, false);
}
BENCHMARK(BM_BootToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PacedBootToTitle(benchmark::State& state) {
    Boot(state, true);
}
BENCHMARK(BM_PacedBootToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kChildFlag) == 0) {
        const int fd = std::atoi(argv[2]);
        const long r = BootOnce(argv[3], std::strcmp(argv[4], "1") == 0);
        (void)!write(fd, &r, sizeof r);
        _exit(0);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
