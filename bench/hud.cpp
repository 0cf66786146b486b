// One frame of the dungeon HUD in a busy room: the hero is hit and the boss bar drains every frame (the
// heart row rebuilt), five pickups are in flight, a finger holds the stick, and the hero carries a full
// set of items with twenty passive kinds.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/DOTween.h"
#include "engine/ui/Canvas.h"
#include "framework/stats/FixedStat.h"
#include "framework/stats/FluidStat.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "tables/ItemTableManager.h"
#include "ui/UIComponents.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace {

engine::GameObject* Load(const std::string& name, engine::GameObject* parent) {
    std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/ui/" + name + ".json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto tpl = engine::Template::Parse(ss.str(), nullptr);
    if (!tpl) return nullptr;
    engine::GameObject* go = engine::Instantiate(*tpl, parent ? parent->transform() : nullptr);
    go->name = name;
    return go;
}

void LoadItemRows() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    Table::ITEM_ARRAY items;
    for (uint32_t i = 0; i < 20; ++i) {
        Table::ITEM* r = items.add_rows();
        r->set_id(40000 + i);
        r->set_item_type(Table::ITEM_TYPE_PASSIVE);
    }
    const std::string bytes = std::string("\xEF\xBB\xBF", 3) + items.SerializeAsString();
    Tamble::ItemTableManager::Instance().OnResLoaded(&bytes);
}

struct BusyRoom {
    std::shared_ptr<Tamble::Game> game;
    std::shared_ptr<Tamble::HeroData> hero;
    Tamble::DungeonControlPanelUGUI* hud = nullptr;
    int hit = 0;

    bool Build() {
        engine::Engine::Instance().Reset();
        engine::RenderSystem::Instance().SetScreenSize({1280, 720});
        Tamble::RegisterUIComponents();
        LoadItemRows();
        engine::GameObject* client = Load("Client", nullptr);
        if (!client || !Load("EventSystem", nullptr)) return false;
        client->name = "Client";
        Load("MoveStickUGUI", client);
        engine::GameObject* h = Load("DungeonControlPanelUGUI", client);
        if (!h) return false;
        hud = h->GetComponent<Tamble::DungeonControlPanelUGUI>();
        game = std::make_shared<Tamble::Game>();
        Tamble::Game::SetCurrent(game);
        hero = std::make_shared<Tamble::HeroData>();
        hero->set_hp(std::make_unique<framework::FluidStat>(16, false));
        hero->set_armour(std::make_unique<framework::FluidStat>(0, true));
        hero->armour()->SetCurrent(8);
        hero->set_atk(std::make_unique<framework::FixedStat>(10));
        hero->set_crit(std::make_unique<framework::FixedStat>(10));
        hero->set_crit_damage(std::make_unique<framework::FixedStat>(150));
        hero->set_luck(std::make_unique<framework::FixedStat>(0));
        for (uint32_t i = 0; i < 20; ++i)
            hero->passiveItemList.push_back(std::make_shared<Tamble::ItemData>(40000 + i, glm::vec3(0.f)));
        Tamble::Game::SetCurHeroData(hero);
        Tamble::HudLink::ShowDungeonHud();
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

void BM_HudFrameInABusyRoom(benchmark::State& state) {
    BusyRoom room;
    if (!room.Build()) {
        state.SkipWithError("the HUD layouts did not load");
        return;
    }
    for (int i = 0; i < 5; ++i) room.Frame();
    for (auto _ : state) room.Frame();
    // The frame did its work: a full heart row (8 red, 4 grey), twenty passive cells, the stick deflected.
    const size_t cells = room.hud->HeartGrid->transform()->childCount();
    state.counters["heartCells"] = static_cast<double>(cells);
    state.counters["passiveCells"] = static_cast<double>(room.hud->m_PassiveListItemData.size());
    if (cells < 12) state.SkipWithError("the heart row was not rebuilt");
    if (room.hud->m_PassiveListItemData.size() != 20) state.SkipWithError("the passive grid is not full");
    if (!Tamble::HudLink::stick() || Tamble::HudLink::stick()->move_dir() == glm::vec3(0.f)) state.SkipWithError("the stick is not held");
    Tamble::Game::SetCurHeroData(nullptr);
    Tamble::Game::SetCurrent(nullptr);
    engine::DOTween::Clear();
    engine::Engine::Instance().Reset();
}
BENCHMARK(BM_HudFrameInABusyRoom)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
