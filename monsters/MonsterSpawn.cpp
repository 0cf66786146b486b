/*
 * Turns a design table row into a working monster in two stages: an asynchronous load, then a
 * synchronous setup. LoadMonster looks up the row and has LoadCreatureTemplate fetch the template
 * with its behavior trees and animator controllers, then instantiates it, places it and hands it
 * to InitMonster. InitMonster creates the logic record, ties it to the room's events and enemy
 * list, and starts or holds the AI. Rooms are carried across the load and into event handlers as
 * weak pointers, so neither keeps a room alive.
 */
#include "monsters/MonsterSpawn.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "dungeon/SceneEntityManager.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/assets/Asset.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TreeLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/scene/Level.h"
#include "monsters/BehaviorAssets.h"
#include "monsters/Monster.h"
#include "monsters/MovementTasks.h"
#include "monsters/ShuangZi.h"
#include "tables/MonsterTableManager.h"

namespace Tamble {

namespace {
// Gets a weak pointer from a raw one by finding the slot at the room's own position in its
// chapter's array. The result is empty for a null room, a missing chapter or array, a position out
// of bounds, or a slot that now holds a different room.
std::weak_ptr<Room> Shared(Room* room) {
    if (!room) return {};
    auto chapter = room->chapterPtr();
    if (!chapter || !chapter->roomArray || !chapter->roomArray->CheckBounds(room->pos)) return {};
    auto held = (*chapter->roomArray)[room->pos];
    return held.get() == room ? std::weak_ptr<Room>(held) : std::weak_ptr<Room>();
}

// Compares pointers only and does nothing when the record is not listed, so it is harmless for a
// monster that has already left the list.
void LeaveList(Room* room, MonsterData* md) {
    if (room) std::erase(room->enemyDataList, md);
}

// The row's type picks the record subclass; a type without a case of its own gets the plain
// MonsterData.
std::unique_ptr<MonsterData> MakeRecord(const Table::MONSTER& row) {
    switch (row.monsterdatatype()) {
        case Table::MONSTER_DATA_TYPE_PLAY_HURT:
            return std::make_unique<PlayHurtData>(row);
        case Table::MONSTER_DATA_TYPE_TOEMS:
            return std::make_unique<ToemsMonsterData>(row);
        case Table::MONSTER_DATA_TYPE_SHUANGZI:
            return std::make_unique<ShuangZiMonsterData>(row);
        default:
            return std::make_unique<MonsterData>(row);
    }
}

// Tree names a monster template asks for: its tree component's and the room's choices.
// And the animator controllers of its models.
void TreeNames(const nlohmann::json& node, std::set<std::string>& out, std::set<std::string>* controllers,
               int depth = 0) {
    // The root is depth 0, so nodes down to depth 64 are read and deeper ones are ignored, which
    // bounds the recursion.
    if (depth > 64 || !node.is_object()) return;
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
        for (const auto& c : *comps) {
            if (!c.is_object()) continue;
            const std::string type = c.value("type", std::string());
            // A tree component's own tree, and the twins' common tree.
            if ((type == "BehaviorTree" || type == "ShuangZiAvatar") && c.contains("externalBehavior") &&
                c["externalBehavior"].is_string())
                out.insert(c["externalBehavior"].get<std::string>());
            if (type == "Animator" && controllers && c.contains("controller") && c["controller"].is_string())
                controllers->insert(c["controller"].get<std::string>());
            // The list of choices is read from whichever component carries it, whatever its type.
            // The set drops names that repeat.
            if (auto ext = c.find("externalBehaviors"); ext != c.end() && ext->is_array())
                for (const auto& n : *ext)
                    if (n.is_string()) out.insert(n.get<std::string>());
        }
    }
    if (auto kids = node.find("children"); kids != node.end() && kids->is_array())
        for (const auto& k : *kids) TreeNames(k, out, controllers, depth + 1);
}
}  // namespace

// The room's list holds raw pointers to records owned here, so the entry has to go while `data`
// still exists. If the room is already gone, there is nothing to clear.
void MonsterRecord::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.MonsterRecord.OnDestroy", this);
    if (auto r = room.lock(); r && data) LeaveList(r.get(), data.get());
}

MonsterData* InitMonster(Monster* monster, uint32_t tableID, Room* room) {
    if (!monster) return nullptr;
    const Table::MONSTER* row = MonsterTableManager::Instance().TryGetValue(tableID);
    if (!row) {
        engine::Log::Error("InitMonster: no MONSTER row " + std::to_string(tableID));
        return nullptr;
    }
    // The agent must not move or turn the object itself, since the creature is walked through its
    // state machine.
    if (auto* agent = monster->navMeshAgent()) {
        agent->updatePosition = false;
        agent->updateRotation = false;
    }
    auto* holder = monster->gameObject()->AddComponent<MonsterRecord>();
    holder->data = MakeRecord(*row);
    holder->room = Shared(room);
    MonsterData* md = holder->data.get();
    monster->SetAvatarData(md);
    md->SetAvatar(monster);
    // This overrides the position LoadMonster gave the object, so a boss ignores the requested
    // spawn point when a level exists.
    if (md->IsBoss() && framework::Level::Instance)
        PlaceAvatar(monster, framework::Level::Instance->centerPos());
    if (room) {
        // Handlers run with the record already bound to its avatar but not yet in enemyDataList.
        room->onInitMonster.Invoke(md);
        if (monster->gameObject()->CompareTag("TagEnemy")) {
            // The handler captures a weak pointer and does nothing once the room is gone; the raw
            // `room` passed to Add is the subscription's key.
            std::weak_ptr<Room> weak = holder->room;
            monster->onAvatarDead.Add(room, "OnMonsterDead", [weak](framework::AvatarBase* avatar) {
                if (auto r = weak.lock()) r->OnMonsterDead(avatar);
            });
            room->enemyDataList.push_back(md);
        }
    }
    // Index 0 keeps the tree the template came with. With three externalBehaviors, 1 and 2 switch
    // the tree, while 3 or a negative index changes nothing, as does a name the library cannot
    // find.
    const int index = row->behavior_index();
    if (monster->behaviorTree && index > 0 && index < static_cast<int>(monster->externalBehaviors.size())) {
        if (auto tree = engine::bt::BehaviorLibrary::Instance().Find(monster->externalBehaviors[index]))
            monster->behaviorTree->SetExternalBehavior(tree);
    }
    if (room && !room->aiRunning) room->PreEnableBehaviorTree(md);
    // Without a room there is no switch to wait for, so the AI runs at once.
    monster->SetAIRunning(room ? room->aiRunning : true);
    if (room) {
        if (framework::PlayerStateManager* psm = monster->PsmNoAdd()) {
            std::weak_ptr<Room> weak = holder->room;
            // Removing the room's earlier subscription first keeps a second setup from delivering
            // each state change twice.
            psm->onChangeState.Remove(room, "OnChangeState");
            psm->onChangeState.Add(room, "OnChangeState",
                                   [weak](framework::PlayerStateManager* p, framework::PlayerState s) {
                                       if (auto r = weak.lock()) r->OnChangeState(p, s);
                                   });
        }
    }
    return md;
}

void LoadCreatureTemplate(const std::string& bundle, const std::string& asset,
                          std::function<void(std::shared_ptr<engine::TemplateAsset>)> done) {
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        bundle, asset,
        [bundle, done](std::shared_ptr<engine::TemplateAsset> tpl) {
            if (!tpl) {
                if (done) done(nullptr);
                return;
            }
            std::set<std::string> names, controllers;
            TreeNames(tpl->json(), names, &controllers);
            // Trees already in the library need no load, and dropping them here keeps them out of
            // the count below.
            std::erase_if(names, [](const std::string& n) {
                return n.empty() || engine::bt::BehaviorLibrary::Instance().Find(n) != nullptr;
            });
            std::erase_if(controllers, [](const std::string& n) {
                return n.empty() || engine::AnimationLibrary::FindController(n) != nullptr;
            });
            // Counts the loads plus one for this function itself. Two trees and one controller
            // give 4: three callbacks and the closing finish(true) bring it to 0. Without the
            // extra one, a load that completes immediately could call `done` before the others
            // were requested.
            auto pending = std::make_shared<int>(static_cast<int>(names.size() + controllers.size()) + 1);
            // The success flag is ignored, so a tree or controller that fails to load still counts
            // down and the template is delivered without it.
            auto finish = [done, tpl, pending](bool) {
                if (--*pending > 0) return;
                if (done) done(tpl);
            };
            for (const auto& n : names) LoadBehaviorTree(kBehaviorBundle, n, finish);
            // The models' controllers come with the creature's own bundle.
            for (const auto& n : controllers)
                framework::ABMgr::LoadAssetAsync<engine::Asset>(
                    bundle, n,
                    [finish](std::shared_ptr<engine::Asset> a) {
                        // Must come before finish, which may call `done` and let the creature be
                        // instantiated.
                        if (a) engine::AnimationAssets::Controller(a);
                        finish(a != nullptr);
                    },
                    true);
            finish(true);
        },
        true);
}

void LoadMonster(uint32_t tableID, glm::vec3 pos, Room* room, std::function<void(Monster*)> done,
                 std::function<bool(Monster*, Room*&)> arrive) {
    const Table::MONSTER* row = MonsterTableManager::Instance().TryGetValue(tableID);
    if (!row) {
        if (done) done(nullptr);
        return;
    }
    const std::string model = row->model_name();
    std::weak_ptr<Room> weakRoom = Shared(room);
    // Remembers whether a room was asked for, because an empty weak pointer alone cannot tell "no
    // room wanted" from "room gone".
    const bool hadRoom = room != nullptr;
    LoadCreatureTemplate(
        "char/" + model, model + "_prf",
        [tableID, pos, weakRoom, hadRoom, done, arrive](std::shared_ptr<engine::TemplateAsset> asset) {
            if (!asset) {
                if (done) done(nullptr);
                return;
            }
            auto r = weakRoom.lock();
            if (hadRoom && !r) {  // the room went while loading
                if (done) done(nullptr);
                return;
            }
            // Through the scene's entities, so that leaving the state clears it with the room.
            const engine::Template tpl(asset->json());
            engine::GameObject* go = SceneEntityManager::Create(&tpl);
            auto* m = go ? go->GetComponent<Monster>() : nullptr;
            if (!m) {
                if (go) engine::Destroy(go);
                if (done) done(nullptr);
                return;
            }
            PlaceAvatar(m, pos);
            // `arrive` takes this pointer by reference and may replace it, and InitMonster then
            // uses the new room. `r` keeps the original room alive until the callback ends.
            Room* target = r.get();
            // Refusing here comes before InitMonster, so the discarded copy has no record and was
            // never announced to a room.
            if (arrive && !arrive(m, target)) {  // the caller no longer wants it
                engine::Destroy(go);
                if (done) done(nullptr);
                return;
            }
            InitMonster(m, tableID, target);
            if (done) done(m);
        });
}

}  // namespace Tamble
