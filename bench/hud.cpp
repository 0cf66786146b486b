// One frame of the dungeon HUD in a busy room of a real run from the package: the hero is hit and the
// boss bar drains every frame (the heart row rebuilt), five pickups are in flight, a finger holds the
// stick, and the hero carries twenty passive items of the item table.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Game.h"
#include "bench/FirstRun.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "framework/stats/FluidStat.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "tables/ItemTableManager.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace {

// The HUD of a real run, from the package: the start room's dungeon HUD with the hero of the run (no
// monster there to end the run). Built once a process.
struct BusyRoom {
    bench_run::FirstRun run;
    Tamble::HeroData* hero = nullptr;
    Tamble::DungeonControlPanelUGUI* hud = nullptr;
    int hit = 0;
    bool built = false;

    bool Build() {
        if (built) return run.failed.empty();
        built = true;
        if (!run.Start("hud")) return false;
        hud = dynamic_cast<Tamble::DungeonControlPanelUGUI*>(Tamble::HudLink::hud());
        hero = Tamble::Game::curHeroData();
        if (!hud || !hero) return run.Fail("the run shows no dungeon HUD");
        // A hero of many hearts and armour, so the heart row is long.
        hero->set_hp(std::make_unique<framework::FluidStat>(16, false));
        hero->set_armour(std::make_unique<framework::FluidStat>(0, true));
        hero->armour()->SetCurrent(8);
        const auto& passives = Tamble::ItemTableManager::Instance().itemPassiveList;
        if (passives.size() < 20) return run.Fail("the item table has fewer than twenty passive items");
        for (size_t i = 0; i < 20; ++i)
            hero->passiveItemList.push_back(std::make_shared<Tamble::ItemData>(passives[i]->id(), glm::vec3(0.f)));
        hud->RefreshPassiveItem();
        engine::ScriptedInput::PressTouch(1, {230.f, 200.f});
        engine::Engine::Instance().RunFrame();
        engine::ScriptedInput::MoveTouch(1, {300.f, 260.f});
        return true;
    }
    // Pickups keep flying: a new one whenever one has landed.
    int inFlight = 0;
    void KeepFlying() {
        while (inFlight < 5) {
            ++inFlight;
            auto* go = engine::GameObject::Create("Coin");
            hud->PickUpCoin(go, [this] { --inFlight; });
        }
    }
    void Frame() {
        KeepFlying();
        ++hit;
        hero->hp()->SetCurrent(1 + hit % 16);
        hud->RefreshMyHP(hero->hp(), hero->armour());
        hud->RefreshBossInfo(5000 - hit % 5000, 5000);
        engine::Engine::Instance().RunFrame();
    }
};

BusyRoom& TheRoom() {
    static BusyRoom r;
    return r;
}

void BM_HudFrameInABusyRoom(benchmark::State& state) {
    BusyRoom& room = TheRoom();
    if (!room.Build()) {
        state.SkipWithError(room.run.failed.c_str());
        return;
    }
    for (int i = 0; i < 5; ++i) room.Frame();
    engine::Log::Capture log;
    for (auto _ : state) room.Frame();
    // The frame did its work: a full heart row (8 red, 4 grey), twenty passive cells, the stick deflected.
    const size_t cells = room.hud->HeartGrid->transform()->childCount();
    state.counters["heartCells"] = static_cast<double>(cells);
    state.counters["passiveCells"] = static_cast<double>(room.hud->m_PassiveListItemData.size());
    if (cells < 12) state.SkipWithError("the heart row was not rebuilt");
    if (room.hud->m_PassiveListItemData.size() != 20) state.SkipWithError("the passive grid is not full");
    if (!Tamble::HudLink::stick() || Tamble::HudLink::stick()->move_dir() == glm::vec3(0.f)) state.SkipWithError("the stick is not held");
    // A sprite or layout that did not resolve logs a warning: then the frames drew less than they claim.
    for (const engine::LogLine& line : log.lines())
        if (line.level == engine::LogLevel::Warn || line.level == engine::LogLevel::Error) {
            state.SkipWithError(("the frames logged: " + line.text).c_str());
            break;
        }
}
BENCHMARK(BM_HudFrameInABusyRoom)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheRoom().run.Stop();
    return 0;
}
