// Room visits of one run in one process, headless from the built package: into each normal room of
// the first chapters in turn, its monsters struck down with the hero's own attack, then a fixed stretch
// of frames. The CPU time of the first and of the last of 28 visits shows whether what earlier rooms
// left behind slows the later ones.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Game.h"
#include "bench/FirstRun.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/HitBox.h"
#include "hero/HeroData.h"
#include "monsters/MonsterData.h"
#include "tests/e2e/FloorRooms.h"

namespace {

using namespace Tamble;

// The smoke run in the test suite asks for fewer visits through TAMBLE_ROOM_VISITS.
int PlannedVisits() {
    const char* env = std::getenv("TAMBLE_ROOM_VISITS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 && n <= 100 ? n : 28;
}
constexpr int kFramesPerVisit = 380;

using bench_run::InDungeon;
using bench_run::RunUntil;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

framework::HitBox* HeroBlow() {
    framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get();
    if (!hero) return nullptr;
    for (framework::HitBox* hb : hero->gameObject()->GetComponentsInChildren<framework::HitBox>(true))
        if (hb->skillInfo) return hb;
    return nullptr;
}

// One visit: in, the AI awake, every monster struck until it dies, then the fixed stretch; the CPU
// time of the whole visit, or a negative value when it went wrong.
double Visit(Vec pos) {
    const double from = ThreadCpuMs();
    Gate::lastTeleportDir = framework::Direction::None();
    if (!Game::current()->ChangeRoom(pos) || !RunUntil(InDungeon, 600)) return -1.0;
    Room* room = Game::current()->curRoom();
    if (!RunUntil([room] { return room->aiRunning; }, 200)) return -1.0;
    framework::HitBox* blow = nullptr;
    if (!RunUntil([&blow] { return (blow = HeroBlow()) != nullptr; }, 200)) return -1.0;
    int frames = 0;
    for (; frames < kFramesPerVisit; ++frames) {
        HeroData* record = Game::curHeroData();
        record->hp()->SetCurrent(record->hp()->Max());
        for (MonsterData* md : room->enemyDataListCopy()) {
            framework::AvatarBase* a = md ? md->LiveAvatar() : nullptr;
            if (a && !a->Dead()) {
                a->OnDamage(framework::AvatarBase::mainAvatar.get(), blow, 0);
                break;
            }
        }
        engine::Engine::Instance().RunFrame();
    }
    return ThreadCpuMs() - from;
}

void BM_RoomVisits(benchmark::State& state) {
    const int visits = PlannedVisits();
    for (auto _ : state) {
        bench_run::FirstRun run;
        std::vector<double> ms;
        if (!run.Start("visits")) {
            state.SkipWithError(run.failed.c_str());
        } else {
            for (int chapter = 0; static_cast<int>(ms.size()) < visits && chapter < 10; ++chapter) {
                if (chapter > 0) {
                    Game::current()->ChangeToNewChapter(chapter);
                    if (!RunUntil(InDungeon, 600)) break;
                }
                for (Vec pos : e2e::PosOfRooms(Room::SCENE_TYPE_NORMAL)) {
                    if (static_cast<int>(ms.size()) == visits) break;
                    const double t = Visit(pos);
                    if (t < 0) break;
                    ms.push_back(t);
                    std::fprintf(stderr, "room visit %zu: %.0f ms\n", ms.size(), t);
                }
            }
            if (static_cast<int>(ms.size()) < visits) state.SkipWithError("fewer room visits than planned");
        }
        if (!ms.empty()) {
            state.counters["first_visit_ms"] = ms.front();
            state.counters["last_visit_ms"] = ms.back();
        }
        run.Stop();
    }
}
BENCHMARK(BM_RoomVisits)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
