// A sample room as the game ships it, for the monster end-to-end test and the benchmark: the built
// package through the bundle manager, the sample level with its floor mesh, the monster and buff rows,
// the tree globals, damage numbers under a main camera, and a passive hero that can swing one skill.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/RoomNormal.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/assets/Asset.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TreeLoader.h"
#include "engine/bt/Variables.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/tween/DOTween.h"
#include "framework/ai/CombatComponents.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/gameplay/avatar/AvatarData.h"
#include "framework/stats/FixedStat.h"
#include "framework/stats/FluidStat.h"
#include "game/GameSetup.h"
#include "hero/HeroData.h"
#include "monsters/BehaviorAssets.h"
#include "monsters/Monster.h"
#include "monsters/MonsterSetup.h"
#include "monsters/MonsterSpawn.h"
#include "tables/MonsterTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/TblLoader.h"
#include "ui/HurtNum.h"

namespace monster_room {

inline std::string ReadFile(const std::string& path) {
    // A file that cannot be read gives an empty string and no error; the caller notices when
    // parsing fails.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The hero side's damage rule as far as this room needs it: attack minus defence, at least 1, off the
// hearts; it swings as the attacker with its attack.
class PassiveHeroData : public Tamble::HeroData {
public:
    // Defence and critical chance are 0, so an attack of 3 takes 3 of the 12 hearts and the hero's
    // own swings are plain hits.
    explicit PassiveHeroData(int atk) {
        set_atk(std::make_unique<framework::FixedStat>(atk));
        set_def(std::make_unique<framework::FixedStat>(0));
        set_crit(std::make_unique<framework::FixedStat>(0));
        set_crit_damage(std::make_unique<framework::FixedStat>(0));
        hearts = std::make_unique<framework::FluidStat>(12, false);
    }
    void OnDamage(framework::AvatarBase*, framework::AvatarBase* attacker, framework::HitBox*) override {
        // An attacker without a record, or with one of another type, gives null here and the hit
        // is ignored without being counted.
        auto* from = attacker ? dynamic_cast<Tamble::AvatarData*>(attacker->avatarData()) : nullptr;
        if (!from || !from->atk()) return;
        const int d = std::max(1, from->atk()->Current() - def()->Current());
        // Held at 0, so a strong last hit cannot make the hearts negative.
        hearts->SetCurrent(std::max(0, hearts->Current() - d));
        ++hits;
    }
    std::unique_ptr<framework::FluidStat> hearts;
    // Counts hits that took hearts, which is how a test knows that a monster has bitten.
    int hits = 0;
};

// Call Open first and use the room only if it returned true; then spawn monsters and make the
// hero, and Close at the end. Much of what Open sets up is shared by the whole process, so one
// room is open at a time.
class Room {
public:
    // Loads everything; false with a reason when the package is not built or a piece is missing.
    bool Open(std::string& why, const std::string& bundle = "level/sample",
              const std::string& levelName = "SampleRoom") {
        // Everything below adds to a clean engine, so this has to stay the first step.
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::AnimationSystem::InstallHook();
        engine::DOTween::InstallHook();
        // The types are registered before any template or level is loaded, because templates name
        // their components by text.
        engine::Physics::RegisterComponents();
        engine::NavMeshAgent::RegisterComponent();
        engine::bt::BehaviorTree::RegisterComponent();
        framework::RegisterCreatureComponents();
        framework::RegisterCombatComponents();
        framework::GameLayers::Register();
        Tamble::RegisterGameTypes();
        Tamble::RegisterMonsterTypes();
        // Every room starts cold, so two rooms load alike, frame for frame.
        framework::AvatarResourceBase::ClearAll();
        engine::AnimationLibrary::Clear();
        engine::bt::GlobalVariables::Instance().Reset();
        engine::bt::BehaviorLibrary::Instance().Reset();
        namespace fs = std::filesystem;
        const fs::path built = fs::path(TAMBLE_BINARY_DIR) / "package";
        if (!fs::exists(built / "Android" / "ResVer.json")) {
            why = "content package not built";
            return false;
        }
        engine::Paths::SetPackageDir(built.string());
        // The process id in the path keeps test programs that run side by side out of each other's
        // downloaded content.
        persistent =
            fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / ("monster-room-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left, so the bundle manager
        // starts without a cache.
        fs::remove_all(persistent);
        fs::create_directories(persistent);
        framework::ABMgr::SetApplicationVersion("1.0.0");
        // -1 means no answer yet and 0 means success, so a manager that never answers can be told
        // from one that failed.
        int code = -1;
        framework::ABMgr::Init(
            "Android", built.string(), persistent.string(), [&code](int c) { code = c; }, true, "",
            framework::ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload,
            framework::ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
        if (!Until([&] { return code != -1; }) || code != 0) {
            why = "bundle manager did not start";
            return false;
        }
        // The table managers live for the process: the first room fills them (every room reads the
        // assets, so all rooms take the same frames).
        const bool fill = !Tamble::MonsterTableManager::Instance().TryGetValue(10);
        // Another fixture of this program may hold its own rows: the package's take their place.
        if (fill) Tamble::TblLoader::Instance().DropManagers();
        // Both assets are requested in every room, even when the managers are already full; in
        // that case the bytes are dropped and the load merely takes its usual frames.
        if (!Table("MONSTER",
                   [fill](const std::string* b) {
                       if (fill) Tamble::MonsterTableManager::Instance().OnResLoaded(b);
                   }) ||
            !Table("BUFF", [fill](const std::string* b) {
                if (fill) Tamble::BuffTableManager::Instance().OnResLoaded(b);
            })) {
            why = "tables missing";
            return false;
        }
        // The globals before the level: its BehaviorVariable writes them when it is made.
        int globals = -1;
        Tamble::LoadBehaviorGlobals([&globals](bool ok) { globals = ok ? 1 : 0; });
        // The result is not checked here: globals stays at -1 after a timeout, and the check after
        // the level load catches that.
        Until([&] { return globals != -1; });
        int level = -1;
        framework::ABMgr::LoadLevelAsync(bundle, levelName, true, [&level](bool ok) { level = ok; });
        // The navigation mesh comes with the level and the monsters' agents need it to walk, so a
        // level without one counts as failed.
        if (!Until([&] { return level != -1; }) || globals != 1 || level != 1 ||
            !engine::NavMesh::Current()) {
            why = "level or globals missing";
            return false;
        }
        // The room record the monsters belong to.
        game = std::make_shared<Tamble::Game>();
        // Holds the kill counter that a test reads after a monster has died.
        game->playDataStatistics = std::make_shared<Tamble::PlayDataStatistics>();
        chapter = std::make_shared<Tamble::Chapter>(1, 1, 0);
        chapter->roomArray = std::make_shared<Tamble::Chapter::RoomGrid>(1, 1);
        room = std::make_shared<Tamble::RoomNormal>(Tamble::Vec(0, 0), 1, chapter);
        (*chapter->roomArray)[Tamble::Vec(0, 0)] = room;
        game->chapterList.push_back(chapter);
        game->curChapterIndex = 0;
        // Must name the cell the room was stored in above, as the current room is found by this
        // position.
        game->curPos = Tamble::Vec(0, 0);
        Tamble::Game::SetCurrent(game);
        // Damage numbers under the main camera.
        auto* cam = engine::GameObject::Create("Main Camera");
        // The camera is marked by its tag and stands above and behind the room's origin.
        cam->tag = "MainCamera";
        cam->transform()->SetPosition({0.f, 12.f, -8.f});
        cam->AddComponent<engine::Camera>();
        auto tpl =
            engine::Template::Parse(ReadFile(std::string(TAMBLE_SOURCE_DIR) + "/content/ui/HurtNum.json"));
        if (!tpl || !engine::Instantiate(*tpl, nullptr)) {
            why = "damage-number layout";
            return false;
        }
        // Fetched after the layout has been instantiated, since that is what creates the
        // component.
        hurtNum = Tamble::HurtNum::Instance();
        return true;
    }
    // Takes the room down in dependency order: the current game first, then the engine with its
    // objects, and after them the tree globals, behaviors and avatar resources those objects were
    // using. The record of the hero stays until the next MakeHero, so it outlives the avatar that
    // points to it.
    void Close() {
        Tamble::Game::SetCurrent(nullptr);
        engine::Random::SetGenerator(nullptr);
        engine::Engine::Instance().Reset();
        engine::bt::GlobalVariables::Instance().Reset();
        engine::bt::BehaviorLibrary::Instance().Reset();
        framework::AvatarResourceBase::ClearAll();
        std::filesystem::remove_all(persistent);
    }

    // A hero with a machine and one skill, "S_hero", whose hit box covers 1.5 around it.
    framework::AvatarBase* MakeHero(glm::vec3 at, int atk) {
        // Replaces the record of an earlier hero, whose avatar would be left pointing at a
        // destroyed one, so make one hero per opened room.
        heroData = std::make_unique<PassiveHeroData>(atk);
        // The skill object carries the name S_slime_attack and the model uses the slime's
        // animator, so the hero swings with the monster's own content. The box of 3 x 1.2 x 2
        // centred at height 0.6 reaches 1.5 along x, 1 along z and from the ground up to 1.2. The
        // cooldown of 0.2 seconds is why a second swing may be refused at first.
        nlohmann::json t = {
            {"name", "MainPlayer"},
            {"tag", "TagFriend"},
            {"layer", "Avatar"},
            {"components",
             {{{"type", "Transform"}},
              {{"type", "Rigidbody"}, {"mass", 1}, {"useGravity", true}},
              {{"type", "CapsuleCollider"}, {"center", {0, 1, 0}}, {"radius", 0.5}, {"height", 2}},
              {{"type", "PlayerStateManager"}},
              {{"type", "AvatarBase"}}}},
            {"children",
             {{{"name", "Model"},
               {"components",
                {{{"type", "Transform"}},
                 {{"type", "Model"}},
                 {{"type", "Animator"}, {"controller", "m_slime_ctrl"}}}}},
              {{"name", "S_slime_attack"},
               {"components",
                {{{"type", "Transform"}},
                 {{"type", "SkillInfo"}, {"DamageLev", 1}},
                 {{"type", "SkillCoolDown"}, {"CdTotal", 0.2}}}},
               {"children",
                {{{"name", "HitBox"},
                  {"components",
                   {{{"type", "Transform"}, {"localPosition", {0, 0.6, 0}}},
                    {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {3, 1.2, 2}}},
                    {{"type", "HitBox"}, {"hurtSpeed", 4}, {"damageCount", 1}, {"moveDir", 0}}}}}}}}}}};
        engine::GameObject* go = engine::Instantiate(engine::Template(t), nullptr);
        auto* hero = go->GetComponent<framework::AvatarBase>();
        // The body and the transform are both moved, so physics does not start from the template's
        // position and pull the hero back.
        hero->rig()->SetPosition(at);
        go->transform()->SetPosition(at);
        // Linked both ways, as hits find the record through the avatar and the record finds its
        // avatar again.
        hero->SetAvatarData(heroData.get());
        heroData->SetAvatar(hero);
        framework::SkillControlInfo slot;
        slot.skillInfo =
            go->transform()->Find("S_slime_attack")->gameObject()->GetComponent<framework::SkillInfo>();
        // The list is filled by hand because this hero has no loader; tests cast the entry at
        // index 0.
        hero->PsmNoAdd()->skillList.push_back(slot);
        return hero;
    }
    // Loads and places one monster of the row; null when it does not come.
    Tamble::Monster* Spawn(uint32_t id, glm::vec3 at) {
        Tamble::Monster* got = nullptr;
        // Kept apart from the pointer, because null is a valid answer and must end the wait as
        // well.
        bool done = false;
        Tamble::LoadMonster(id, at, room.get(), [&](Tamble::Monster* m) {
            got = m;
            done = true;
        });
        // Runs frames until the loader answers. After the default 400 frames the wait gives up,
        // and the result is then null too.
        Until([&] { return done; });
        return got;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // Tests the condition before each frame, so one that already holds costs no frame, and once
    // more at the end. With the default it runs at most 400 frames. The condition is evaluated
    // again after it has come true, so it should have no side effects.
    template <class Pred>
    static bool Until(Pred p, int frames = 400) {
        for (int i = 0; i < frames && !p(); ++i) Frames(1);
        return p();
    }

    // The bundle manager's storage for this room, deleted by Close.
    std::filesystem::path persistent;
    std::shared_ptr<Tamble::Game> game;
    std::shared_ptr<Tamble::Chapter> chapter;
    std::shared_ptr<Tamble::RoomNormal> room;
    std::unique_ptr<PassiveHeroData> heroData;
    // Not owned: it belongs to the engine's world and is valid until the next engine reset.
    Tamble::HurtNum* hurtNum = nullptr;

private:
    // Loads one table asset and hands its bytes to the callback before returning. False means that
    // no asset came, either because it is missing or because the wait ran out; the callback is not
    // called then.
    template <class Load>
    bool Table(const std::string& row, Load load) {
        std::shared_ptr<engine::TextAsset> got;
        bool done = false;
        framework::ABMgr::LoadAssetAsync<engine::TextAsset>(
            "table", "c_table_" + row,
            [&](std::shared_ptr<engine::TextAsset> a) {
                got = std::move(a);
                done = true;
            },
            true);
        Until([&] { return done; });
        if (!got) return false;
        // A local copy, so the pointer given to the callback is valid during that call and must
        // not be kept.
        const std::string bytes = got->bytes();
        load(&bytes);
        return true;
    }
};

}  // namespace monster_room
