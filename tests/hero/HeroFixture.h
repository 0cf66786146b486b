// The game booted in-process from the built package up to the title (tables, bundles, the state
// manager and its hero animator controllers), then a hero spawned on a plain floor with a run record
// of our own. The HUD's stick, control and stamina bar are stood in for by a HUD of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/Chapter.h"
#include "dungeon/RoomNormal.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "game/GameSetup.h"
#include "hero/Hero.h"
#include "hero/HeroControllerBase.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "hero/NullDungeonHud.h"
#include "hero/SkillBase.h"
#include "items/ItemData.h"
#include "tests/support/GameBoot.h"
#include "tests/support/ShownTips.h"

namespace hero_test {

namespace fs = std::filesystem;
using framework::PlayerState;

// The stick, control and stamina the fixture sets, as the HUD would answer them.
class StandInHud final : public engine::MonoBehaviour,
                         public Tamble::NullDungeonHud,
                         public Tamble::IMoveStick,
                         public Tamble::IStrength {
public:
    glm::vec3* stick = nullptr;
    float* stamina = nullptr;
    bool* control = nullptr;
    bool staminaBar = true;

    bool CanControl() const override { return *control; }
    Tamble::IStrength* strength() override { return staminaBar ? this : nullptr; }
    glm::vec3 move_dir() const override { return *stick; }
    void Show() override {}
    void Hide() override {}
    bool CanUse(float cost) override { return cost <= *stamina; }
    void ReduceStrength(float cost) override { *stamina = std::max(0.f, *stamina - cost); }
    float strengthCur() const override { return *stamina; }
};

class HeroFixture : public ::testing::Test {
protected:
    void SetUp() override {
        package = gameboot::BuiltPackage();
        if (!gameboot::PackageBuilt(package)) GTEST_SKIP() << "package not built";
        data = fs::temp_directory_path() / ("tamble_hero_" + std::to_string(::getpid()));
        gameboot::FreshDataFolder(data);
        booted = true;
        ASSERT_GT(gameboot::BootToTitle(gameboot::HeadlessOptions(data, package)), 0);
        bool controllers = false;
        Tamble::GameStateManager::Instance()->LoadController([&controllers] { controllers = true; });
        ASSERT_GT(RunUntil([&] { return controllers; }, 200), 0);

        auto* hud = engine::GameObject::Create("StandInHud")->AddComponent<StandInHud>();
        hud->stick = &stick;
        hud->stamina = &stamina;
        hud->control = &control;
        Tamble::HudLink::Install(static_cast<Tamble::IDungeonHud*>(hud), hud);
        Tamble::HudLink::Install(static_cast<Tamble::IMoveStick*>(hud), hud);
        standIn = hud;
        shownTips.reset();  // a case table's SetUp again: the one before puts back what it replaced first
        shownTips = std::make_unique<testsupport::ShownTips>(tips);

        auto* floor = engine::GameObject::Create("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<engine::BoxCollider>()->size = {80, 1, 80};
        floor->layer = engine::Layers::NameToLayer("Floor");
    }
    void TearDown() override {
        shownTips.reset();
        Tamble::Game::SetCurrent(nullptr);
        Tamble::Game::SetCurHeroData(nullptr);
        if (booted)
            gameboot::TearDown();
        else
            engine::Input::Reset();
        fs::remove_all(data);
    }

    static int RunUntil(const std::function<bool()>& done, int limit) { return gameboot::RunUntil(done, limit); }
    static void Frames(int n) { gameboot::Frames(n); }

    // A run record of a new game holding `weaponId`, and its hero spawned at `at` with every slot loaded.
    Tamble::Hero* Spawn(uint32_t weaponId, uint32_t heroId = Tamble::HeroData::DEFAULT_HERO_ID,
                        glm::vec3 at = {0, 0, 0}) {
        game = std::make_shared<Tamble::Game>();
        Tamble::Game::SetCurrent(game);
        OnGameMade(*game);
        record = std::make_shared<Tamble::HeroData>();
        game->heroData = record;
        Tamble::Game::SetCurHeroData(record);
        record->Init(heroId, *game);
        record->heroId = heroId;
        record->set_weaponData(std::make_shared<Tamble::ItemData>(weaponId, glm::vec3(0.f)));
        auto* go = engine::GameObject::Create("MainPlayer");
        go->transform()->SetPosition(at);
        Tamble::Hero* hero = go->AddComponent<Tamble::Hero>();
        hero->Init(record);
        EXPECT_GT(RunUntil([hero] { return Loaded(hero); }, 200), 0) << "hero slots never loaded";
        return hero;
    }
    // Makes a one-room chapter of the fixture's run and enters its room (where put-down items go).
    std::shared_ptr<Tamble::Room> EnterRoom() {
        auto chapter = std::make_shared<Tamble::Chapter>(1, 1, 0);
        chapter->roomArray = std::make_shared<Tamble::Chapter::RoomGrid>(Tamble::Chapter::ROOM_COLUMN_COUNT,
                                                                         Tamble::Chapter::ROOM_ROW_COUNT);
        auto room = std::make_shared<Tamble::RoomNormal>();
        (*chapter->roomArray)[Tamble::Vec(2, 3)] = room;
        game->chapterList = {chapter};
        game->curChapterIndex = 0;
        game->curPos = Tamble::Vec(2, 3);
        return room;
    }
    static std::vector<uint32_t> Ids(const std::vector<std::shared_ptr<Tamble::ItemData>>& items) {
        std::vector<uint32_t> ids;
        for (const auto& item : items) ids.push_back(item->tableID());
        return ids;
    }
    // Before the record and the hero are made (talents the controllers read).
    virtual void OnGameMade(Tamble::Game& /*game*/) {}
    // The model, the weapon and every slot of the held weapon are in place.
    static bool Loaded(Tamble::Hero* hero) {
        if (!hero->modelGO || hero->loadingWeapon || !Tamble::HeroControllerBase::instance) return false;
        auto* psm = hero->PsmNoAdd();
        for (auto* slot : hero->GetComponents<Tamble::SkillBase>())
            if (!slot->skillInfo) return false;
        return psm && psm->attckList.size() == 4;
    }
    static std::vector<std::string> SkillNames(framework::PlayerStateManager* psm) {
        std::vector<std::string> names;
        for (const auto& c : psm->skillList)
            names.push_back(c.skillInfo ? c.skillInfo->gameObject()->name : "?");
        return names;
    }

    fs::path package, data;
    bool booted = false;
    std::shared_ptr<Tamble::Game> game;
    std::shared_ptr<Tamble::HeroData> record;
    glm::vec3 stick{0.f};
    float stamina = 100.f;
    bool control = true;
    engine::Ref<StandInHud> standIn;
    std::vector<std::pair<std::string, float>> tips;
    std::unique_ptr<testsupport::ShownTips> shownTips;
};

}  // namespace hero_test
