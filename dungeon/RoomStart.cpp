/*
 * Prepares the start room: it offers a pet while the hero has none, marks the room passed on its
 * first load and, in chapter 1 only, pays out the items earned by talents. The pet comes from a
 * template loaded through a callback, so the offer can appear after the room's own routine has
 * ended.
 */
#include "dungeon/RoomStart.h"

#include "app/CharLevelData.h"
#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/LevelMarkers.h"
#include "dungeon/SceneEntityManager.h"
#include "engine/assets/Asset.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/scene/Level.h"
#include "items/ItemPoolManager.h"
#include "monsters/MonsterSpawn.h"
#include "monsters/Pet.h"
#include "table.pb.h"

namespace Tamble {

namespace {

// Without a game or without data for the node the count is 0, so the reward loops below simply do
// not run.
int32_t TalentCount(int32_t node) {
    const auto& game = Game::current();
    const AttrNodeData* data = game ? game->GetAttrNodeDataById(node) : nullptr;
    return data ? data->LevelEffect() : 0;
}

}  // namespace

engine::Routine RoomStart::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.RoomStart.OnLevelLoadRes", this);
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    const auto& game = Game::current();
    // Comes before the passed check, so a revisit offers the pet again as long as none has been
    // taken.
    if (game && game->curPetID == 0)
        for (PetSpawnPos* marker : PetSpawnPos::Live()) LoadPet(marker->gameObject());
    if (passed) co_return;
    // Marked before the chapter test, so that start rooms of other chapters pass too, and before
    // the rewards, which a second load must not repeat.
    SetPassed();
    const auto owner = chapterPtr();
    if (!owner || owner->chapterID() != 1) co_return;
    const glm::vec3 centre =
        framework::Level::Instance ? framework::Level::Instance->centerPos() : glm::vec3(0.f);
    // One chest per talent effect point: an effect of 2 drops two chests at the centre.
    for (int32_t i = TalentCount(Table::ATTR_NODE_TYPE_WEAPON_CNT); i > 0; --i)
        DropItem(Table::ITEM_TYPE_CHEST_SILVER, centre, false, 0, false);
    for (int32_t i = TalentCount(Table::ATTR_NODE_TYPE_CARD_CNT); i > 0; --i)
        ItemPoolManager::DropConsumable_Card(centre + glm::vec3(-4.f, 0.f, 0.f));
    for (int32_t i = TalentCount(Table::ATTR_NODE_TYPE_GRAY_HEART_CNT); i > 0; --i)
        DropItem(Table::ITEM_TYPE_GRAY_HEART_HALF, centre + glm::vec3(4.f, 0.f, 0.f), false, std::nullopt,
                 false);
}

void RoomStart::LoadPet(engine::GameObject* spawPos) {
    TAMBLE_PATCH(void, "Tamble.RoomStart.LoadPet", this, spawPos);
    if (!spawPos) return;
    // The callback may run after the level is gone, so it holds a Ref it can test instead of the
    // raw pointer.
    engine::Ref<engine::GameObject> at(spawPos);
    // With its trees: the waiting pet's tree is only disabled, and a tree left unloaded would stay so.
    LoadCreatureTemplate("char/pet_test", "pet_test_prf", [at](std::shared_ptr<engine::TemplateAsset> tpl) {
        if (!tpl || !at) return;  // no template or the level went: no offer
        const engine::Template made(tpl->json());
        // Made through SceneEntityManager, so its Clear also removes a pet nobody took.
        engine::GameObject* pet = SceneEntityManager::Create(&made);
        if (!pet) return;
        pet->transform()->SetPosition(at->transform()->position());
        if (auto* tree = pet->GetComponentInChildren<engine::bt::BehaviorTree>(true)) tree->DisableBehavior();
        if (auto* agent = pet->GetComponentInChildren<engine::NavMeshAgent>(true)) {
            // The agent may no longer move or turn the figure, which therefore stays where the
            // marker put it.
            agent->updatePosition = false;
            agent->updateRotation = false;
        }
        engine::GameObject* trigger = engine::GameObject::Create("PetTrigger");
        // As a child at the pet's own origin, the trigger follows the pet and goes away with it.
        trigger->transform()->SetParent(pet->transform(), false);
        trigger->AddComponent<PetTrigger>();
    });
}

}  // namespace Tamble
