// Writing and reading a late-run record: all ten chapters with their rooms and
// 30 held items. The whole record is written at every save point, so these
// times are what a room change or a hit on the hero costs on the main thread.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/save/SaveCodec.h"
#include "app/save/SaveFile.h"
#include "tests/app/save/SaveFixture.h"

namespace {

const std::shared_ptr<Tamble::Game>& LateRun() {
    static auto game = savetest::MakeLateRunGame(30, 10, 1);
    return game;
}

void BM_EncodeLateRun(benchmark::State& state) {
    const auto& g = LateRun();
    size_t bytes = 0;
    for (auto _ : state) {
        auto out = Tamble::save::EncodeGame(*g);
        bytes = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeLateRun)->Unit(benchmark::kMicrosecond);

void BM_DecodeLateRun(benchmark::State& state) {
    const std::string bytes = *Tamble::save::EncodeGame(*LateRun());
    for (auto _ : state) {
        auto g = Tamble::save::DecodeGame(bytes);
        if (!g) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_DecodeLateRun)->Unit(benchmark::kMicrosecond);

// What a continue costs: the file read from disk and decoded, through the loader the game uses.
void BM_LoadLateRunFromFile(benchmark::State& state) {
    auto dir = std::filesystem::path(TAMBLE_BINARY_DIR) / "bench-save";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "TambleLoad.save").string();
    if (!Tamble::save::WriteSaveFile(path, *LateRun())) {
        state.SkipWithError("write failed");
        return;
    }
    const size_t chapters = LateRun()->chapterList.size();
    for (auto _ : state) {
        auto g = Tamble::save::LoadSaveFile(path);
        if (!g || g->chapterList.size() != chapters) {
            state.SkipWithError("the file did not load whole");
            break;
        }
        benchmark::DoNotOptimize(g);
    }
    state.counters["file_bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_LoadLateRunFromFile)->Unit(benchmark::kMicrosecond);

// Encoding plus the durable write (temporary file, fsync, rename, fsync of the folder).
void BM_SaveLateRunToDisk(benchmark::State& state) {
    auto dir = std::filesystem::path(TAMBLE_BINARY_DIR) / "bench-save";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "TambleSave.save").string();
    const auto& g = LateRun();
    for (auto _ : state) {
        if (!Tamble::save::WriteSaveFile(path, *g)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SaveLateRunToDisk)->Unit(benchmark::kMicrosecond);

// What a save costs the frame now: the record encoded and handed to the background writer.
void BM_SaveLateRunOnTheFrame(benchmark::State& state) {
    auto dir = std::filesystem::path(TAMBLE_BINARY_DIR) / "bench-save";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "TambleQueued.save").string();
    const auto& g = LateRun();
    for (auto _ : state) {
        if (!Tamble::save::QueueSaveFile(path, *g)) state.SkipWithError("the save was refused");
    }
    // Past the timed loop: the writes waited for and read back.
    if (Tamble::save::FinishSaveWrites() || !Tamble::save::LoadSaveFile(path))
        state.SkipWithError("the queued saves did not reach the disk whole");
}
BENCHMARK(BM_SaveLateRunOnTheFrame)->Unit(benchmark::kMicrosecond);

// The same file write without encoding: the part the background writer takes.
void BM_DurableWriteOnly(benchmark::State& state) {
    auto dir = std::filesystem::path(TAMBLE_BINARY_DIR) / "bench-save";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "TambleSave.raw").string();
    const std::string bytes = *Tamble::save::EncodeGame(*LateRun());
    for (auto _ : state) {
        if (!Tamble::save::WriteFileDurably(path, bytes)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_DurableWriteOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
