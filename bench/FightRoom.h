#pragma once

// The first normal room of a new player's run, booted from the built package (see FirstRun.h), with the
// hero, the pet, the dungeon HUD and as many monsters of the room's own kinds as asked for (its design
// row's monsters plus more of the same rows), their trees, hit boxes and navigation running.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/FirstRun.h"
#include "dungeon/SceneEntityManager.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "framework/scene/Level.h"
#include "framework/stats/FluidStat.h"
#include "hero/HeroData.h"
#include "monsters/MonsterData.h"
#include "monsters/Pet.h"
#include "table.pb.h"

namespace bench_run {

// With TAMBLE_BENCH_WINDOW set (under xvfb-run) the run is in a window and the frames are drawn with GL.
inline bool Windowed() {
    return std::getenv("TAMBLE_BENCH_WINDOW") != nullptr;
}

struct FightRoom {
    bench_run::FirstRun run;
    Tamble::Room* room = nullptr;
    std::vector<uint32_t> kinds;
    bool opened = false;

    // `name` names the run's data folder; in a window the frames are drawn with GL.
    bool Open(const std::string& name, bool window) {
        if (opened) return run.failed.empty();
        opened = true;
        if (!run.Start(name, window)) return false;
        Tamble::Game::SetPet(static_cast<int32_t>(Tamble::Pet::kPetId));
        Tamble::Pet::CreateAtHero();
        if (!RunUntil([] { return Tamble::Pet::current() != nullptr; }, 200))
            return run.Fail("the pet never came");
        if (!run.EnterNormalRoom()) return false;
        room = CurRoom();
        if (!room || !room->sTbl()) return run.Fail("no fight room");
        for (const Table::MonsterInfo& info : room->sTbl()->monster_list()) kinds.push_back(info.id());
        if (kinds.empty()) return run.Fail("the fight room has no monsters");
        if (!RunUntil([this] { return room->aiRunning && room->EnemyDataCount() > 0; }, 200))
            return run.Fail("the room's monsters did not wake");
        return true;
    }
    // Tops the room up to `n` monsters through the room's own loader, on its spawn points in turn.
    bool FillTo(int n) {
        framework::Level* level = framework::Level::Instance.get();
        if (!level || level->spawnPosList.empty()) return run.Fail("the level has no spawn points");
        for (int i = room->EnemyDataCount(); i < n; ++i) {
            const glm::vec3 at = level->spawnPosList[static_cast<size_t>(i) % level->spawnPosList.size()];
            const uint32_t id = kinds[static_cast<size_t>(i) % kinds.size()];
            engine::Routines::Start(room->LoadMonster(id, 1, at), nullptr);
        }
        if (!RunUntil(
                [&] {
                    Heal();
                    return room->EnemyDataCount() >= n;
                },
                300))
            return run.Fail("the monsters did not load");
        return true;
    }
    // Opened, topped up to `n` monsters and run for 30 frames on a fixed seed, so that the new monsters'
    // trees and skills are under way when the timing starts.
    bool Ready(const std::string& name, bool window, int n) {
        if (!Open(name, window) || !FillTo(n)) return false;
        engine::Random::Seed(20);
        for (int i = 0; i < 30; ++i) {
            Heal();
            Frames(1);
        }
        return true;
    }
    // The hero and the monsters are healed before every frame: the pet's and the monsters' blows land
    // (hit effects, damage numbers), but nobody dies and the room stays as busy as it was set up.
    void Heal() {
        if (Tamble::HeroData* hero = Tamble::Game::curHeroData()) hero->hp()->SetCurrent(hero->hp()->Max());
        for (Tamble::MonsterData* md : room->enemyDataList)
            if (md && md->hp) md->hp->SetCurrent(md->hp->Max());
    }
};

}  // namespace bench_run
