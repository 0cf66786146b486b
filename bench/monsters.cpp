// One frame of a fight room: the sample room with a hero, 20 monsters running their trees (slimes and
// flanking bats), physics, navigation, skills and damage numbers.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/bt/BehaviorManager.h"
#include "monsters/HazardData.h"
#include "tests/monsters/MonsterRoomTest.h"

namespace {

constexpr int kMonsters = 20;

void BM_MonsterRoomFrame(benchmark::State& state) {
    monster_room::Room room;
    std::string why;
    if (!room.Open(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    engine::Random::Seed(20);
    std::vector<Tamble::Monster*> monsters;
    for (int i = 0; i < kMonsters; ++i) {
        const float x = -6.5f + static_cast<float>(i % 10) * 1.4f;
        const float z = i < 10 ? 3.5f : -3.5f;
        Tamble::Monster* m = room.Spawn(i % 2 == 0 ? 10 : 11, {x, 0.f, z});
        if (!m) {
            state.SkipWithError("a monster did not load");
            return;
        }
        monsters.push_back(m);
    }
    room.MakeHero({0.f, 0.f, 0.f}, 1);
    room.heroData->hearts = std::make_unique<framework::FluidStat>(1000000, false);
    monster_room::Room::Frames(40);  // skills loaded, trees under way
    std::vector<glm::vec3> start;
    for (auto* m : monsters) start.push_back(m->transform()->position());
    long long frames = 0, numbers = 0;
    std::size_t mostTrees = 0;
    for (auto _ : state) {
        engine::Engine::Instance().RunFrame();
        ++frames;
        // A hit on one monster every few frames keeps damage numbers on screen.
        if (frames % 4 == 0) {
            Tamble::MonsterData* md =
                room.room->enemyDataList.empty()
                    ? nullptr
                    : room.room->enemyDataList[frames / 4 % room.room->enemyDataList.size()];
            if (md && md->hp->Current() > 1) {
                md->MakeDamage(1, Tamble::DamageTypeNormal, frames % 12 == 0);
                ++numbers;
            }
        }
        if (auto* mgr = engine::bt::BehaviorManager::instance())
            mostTrees = std::max(mostTrees, mgr->runningTrees().size());
    }
    float moved = 0.f;
    for (std::size_t i = 0; i < monsters.size(); ++i)
        if (monsters[i]) moved += glm::distance(start[i], monsters[i]->transform()->position());
    state.counters["monsters"] = static_cast<double>(monsters.size());
    state.counters["trees"] = static_cast<double>(mostTrees);
    state.counters["numbers"] = static_cast<double>(numbers);
    state.counters["heroHits"] = static_cast<double>(room.heroData->hits);
    if (frames > 8 && moved <= 0.f) state.SkipWithError("no monster moved");
    if (mostTrees < static_cast<std::size_t>(kMonsters)) state.SkipWithError("trees not running");
    if (frames >= 4 && numbers == 0) state.SkipWithError("no damage number shown");
    room.Close();
}
BENCHMARK(BM_MonsterRoomFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
