/*
 * Loads the run's companion creature and runs the offer through which the hero gains it. Walking
 * into a waiting pet's trigger puts a question in the shared confirmation dialog; accepting it
 * leads to GetPet, which sets the run's pet, asks the SceneEntityManager to create it and clears
 * the waiting offers away. Two static references carry the state: the current pet and the trigger
 * that asked last. The pet record has to exist before a pet is created, because Create reads it
 * when the template arrives and gives up without it.
 */
#include "monsters/Pet.h"

#include "app/Game.h"
#include "app/GameApp.h"
#include "app/state/GameStateManager.h"
#include "dungeon/DungeonDialogs.h"
#include "dungeon/Room.h"
#include "dungeon/RoomStart.h"
#include "dungeon/SceneEntityManager.h"
#include "engine/assets/Asset.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/script/PatchSlot.h"
#include "hero/Hero.h"
#include "monsters/MonsterSpawn.h"
#include "monsters/MovementTasks.h"
#include "monsters/PetData.h"
#include "tables/QNLocalize.h"

namespace Tamble {

namespace {
engine::Ref<Pet>& CurrentPet() {
    static engine::Ref<Pet> pet;
    return pet;
}
// The trigger whose question the confirmation shows, if any.
engine::Ref<PetTrigger>& Asker() {
    static engine::Ref<PetTrigger> asker;
    return asker;
}
// Both references are static and outlive a room or a run, so the reset has to empty them.
TAMBLE_REGISTER_RESET("monsters.pet", [] {
    CurrentPet() = nullptr;
    Asker() = nullptr;
});

// The boot object's setting; without a boot object (a bare test scene) nothing hides the pet.
bool HidePet() {
    // The first object found with a GameApp decides.
    for (engine::GameObject* go : engine::GameObject::AllObjects())
        if (auto* app = go->GetComponent<GameApp>()) return app->m_HidePet;
    return false;
}

}  // namespace

// ---- the pet ----

Pet* Pet::current() {
    TAMBLE_PATCH(Pet*, "Tamble.Pet.current");
    return CurrentPet().get();
}

void Pet::SetAI(bool running) {
    TAMBLE_PATCH(void, "Tamble.Pet.SetAI", running);
    if (Pet* pet = current()) pet->SetAIRunning(running);
}

void Pet::SetAIRunning(bool run) {
    TAMBLE_PATCH(void, "Tamble.Pet.SetAIRunning", this, run);
    auto* tree = GetComponent<engine::bt::BehaviorTree>();
    if (!tree) return;
    if (run)
        tree->EnableBehavior();
    else
        tree->DisableBehavior();
}

void Pet::Awake() {
    TAMBLE_PATCH(void, "Tamble.Pet.Awake", this);
    AvatarNPC::Awake();
    gameObject()->tag = "TagPet";
}

void Pet::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.Pet.OnDestroy", this);
    // Create overwrites the reference without destroying the earlier pet, so a pet that goes late
    // must not clear its successor's entry.
    if (CurrentPet().get() == this) CurrentPet() = nullptr;
    AvatarNPC::OnDestroy();
}

void Pet::Create(glm::vec3 pos, std::function<void(Pet*)> done) {
    TAMBLE_PATCH(void, "Tamble.Pet.Create", pos, done);
    // The callback holds its own copies of pos and done, so it does not depend on Create's
    // arguments still existing. The record is looked up inside it, so the one current at that
    // moment counts.
    LoadCreatureTemplate(kBundle, kTemplate, [pos, done](std::shared_ptr<engine::TemplateAsset> asset) {
        PetData* record = Game::curPetData();
        if (!asset || !record) {
            if (done) done(nullptr);
            return;
        }
        const engine::Template tpl(asset->json());
        engine::GameObject* go = SceneEntityManager::Create(&tpl);
        Pet* pet = go ? go->GetComponent<Pet>() : nullptr;
        if (!pet) {
            // An object that lacks the Pet component is of no use here and would otherwise stay in
            // the scene.
            if (go) engine::Destroy(go);
            if (done) done(nullptr);
            return;
        }
        PlaceAvatar(pet, pos);
        CurrentPet() = pet;
        Room* room = Game::current() ? Game::current()->curRoom() : nullptr;
        // The pet joins in the room's present state: asleep while the room's AI is off, awake when
        // there is no room.
        pet->SetAIRunning(room ? room->aiRunning : true);
        if (auto* agent = pet->navMeshAgent()) {
            // The agent only plans paths; the movement tasks walk them, and an agent that also
            // wrote the transform would work against them.
            agent->updatePosition = false;
            agent->updateRotation = false;
        }
        // Avatar and record are bound in both directions before done runs, so the caller receives
        // a pet with its data.
        pet->SetAvatarData(record);
        record->SetAvatar(pet);
        if (done) done(pet);
    });
}

void Pet::CreateAtHero() {
    TAMBLE_PATCH(void, "Tamble.Pet.CreateAtHero");
    if (!Game::curPetData()) return;
    // Without a hero the pet is placed at the origin.
    glm::vec3 at(0.f);
    if (Hero* hero = Hero::instance.get()) at = hero->transform()->position();
    Create(at, nullptr);
}

// ---- the offer ----

void PetTrigger::Awake() {
    TAMBLE_PATCH(void, "Tamble.PetTrigger.Awake", this);
    auto* sphere = gameObject()->AddComponent<engine::SphereCollider>();
    sphere->radius = 1.f;
    sphere->SetIsTrigger(true);
    const int layer = engine::Layers::NameToLayer("Gate");
    // A negative index means the layer name is unknown; the object then keeps the layer it has.
    if (layer >= 0) gameObject()->layer = layer;
}

bool PetTrigger::Asking() const {
    TAMBLE_PATCH(bool, "Tamble.PetTrigger.Asking", this);
    // Being the last asker is not enough: the dialog must also still show this question's
    // localized text.
    if (Asker().get() != this) return false;
    // Another question may have taken the dialog since.
    return DungeonDialogs::Get().ConfirmShowing() == QNLocalizeEx::Localize(kQuestion);
}

void PetTrigger::OnTriggerEnter(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.PetTrigger.OnTriggerEnter", this, other);
    if (HidePet() || GameStateManager::SwitchInProgress() || !enabled() || !other ||
        !other->gameObject()->CompareTag("TagFriend"))
        return;
    // Once the run has its pet, the other waiting pets never ask again.
    if (Game::curPetData()) return;
    // Asker is what lets OnTriggerExit recognise its own question later. The callback holds a
    // reference and tests it, since the trigger may be gone by the time the player answers.
    Asker() = this;
    engine::Ref<PetTrigger> self(this);
    DungeonDialogs::Get().Confirm(QNLocalizeEx::Localize(kQuestion), [self] {
        if (self) self->GetPet();
    });
}

void PetTrigger::OnTriggerExit(engine::Collider* /*other*/) {
    TAMBLE_PATCH(void, "Tamble.PetTrigger.OnTriggerExit", this);
    if (HidePet()) return;
    // Only this trigger's own question goes: the dialog may be asking something else by now.
    if (!Asking()) return;
    Asker() = nullptr;
    DungeonDialogs::Get().HideConfirm();
}

void PetTrigger::GetPet() {
    TAMBLE_PATCH(void, "Tamble.PetTrigger.GetPet", this);
    if (Game::curPetData()) return;  // a pet taken meanwhile: no second one
    if (Asker().get() == this) Asker() = nullptr;
    // The run's pet is set before the creation is requested, because Create fails while
    // Game::curPetData() is null.
    Game::SetPet(static_cast<int32_t>(Pet::kPetId));
    SceneEntityManager::Instance()->CreatePet();
    // Every waiting pet of the room goes with this one: the run has its pet.
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
        if (go->IsDestroying() || !go->GetComponent<PetTrigger>()) continue;
        // The trigger sits under the waiting pet, so destroying the parent removes the pet's body
        // as well; a trigger without a parent goes alone.
        engine::Transform* parent = go->transform()->parent();
        engine::Destroy(parent ? parent->gameObject() : go);
    }
}

}  // namespace Tamble
