// One frame of a fight room in a real run, headless from the built package: the first normal room of a
// new player's run with the hero, the pet, the dungeon HUD and N monsters of the room's own kinds (its
// design row's monsters plus more of the same rows), their trees, hit boxes and navigation running. The
// hero is healed every frame so the fight never ends; N grows across the sizes to show how the cost grows.
// With TAMBLE_BENCH_WINDOW set (under xvfb-run) the run is in a window and the frames are drawn with GL.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/FightRoom.h"
#include "engine/bt/BehaviorManager.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/render/RenderSystem.h"
#include "framework/avatar/AvatarBase.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "monsters/MonsterData.h"
#include "monsters/Pet.h"

namespace {

using namespace Tamble;
using bench_run::RunUntil;

using bench_run::FightRoom;
using bench_run::Windowed;

FightRoom& TheRoom() {
    static FightRoom r;
    return r;
}

void BM_FightRoomFrame(benchmark::State& state) {
    FightRoom& r = TheRoom();
    const int n = static_cast<int>(state.range(0));
    if (!r.Ready("monsters", Windowed(), n)) {
        state.SkipWithError(r.run.failed.c_str());
        return;
    }
    std::vector<std::pair<engine::Ref<engine::GameObject>, glm::vec3>> start;
    for (MonsterData* md : r.room->enemyDataListCopy())
        if (framework::AvatarBase* av = md->LiveAvatar())
            start.emplace_back(av->gameObject(), av->transform()->position());
    std::size_t mostTrees = 0;
    engine::Log::Capture log;
    for (auto _ : state) {
        r.Heal();
        engine::Engine::Instance().RunFrame();
        if (auto* mgr = engine::bt::BehaviorManager::instance())
            mostTrees = std::max(mostTrees, mgr->runningTrees().size());
    }
    float moved = 0.f;
    for (auto& [go, at] : start)
        if (go) moved += glm::distance(at, go->transform()->position());
    state.counters["monsters"] = r.room->EnemyDataCount();
    state.counters["draw_calls"] = engine::RenderSystem::Instance().lastStats().drawCalls;
    state.counters["trees"] = static_cast<double>(mostTrees);
    if (r.room->EnemyDataCount() < n) state.SkipWithError("monsters died during the run");
    if (state.iterations() > 8 && moved <= 0.f) state.SkipWithError("no monster moved");
    if (mostTrees < static_cast<std::size_t>(n)) state.SkipWithError("trees not running");
    if (!Pet::current()) state.SkipWithError("the pet is gone");
    if (!HudLink::hud()) state.SkipWithError("no dungeon HUD");
    // A frame that logs an error is not a frame of the game as it should run; warnings (content that
    // lacks an animation, say) are counted.
    int warnings = 0;
    for (const engine::LogLine& line : log.lines()) {
        if (line.level == engine::LogLevel::Warn) ++warnings;
        if (line.level == engine::LogLevel::Error) {
            state.SkipWithError(("the frames logged an error: " + line.text).c_str());
            break;
        }
    }
    state.counters["warnings"] = warnings;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Ascending: each size tops up the room of the one before. A window's frames are timed by the
    // clock: the GL driver draws on threads of its own.
    auto* b = benchmark::RegisterBenchmark("BM_FightRoomFrame", BM_FightRoomFrame);
    for (int n : {3, 5, 10, 20, 40, 80}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
    if (Windowed()) b->UseRealTime();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheRoom().run.Stop();
    return 0;
}
