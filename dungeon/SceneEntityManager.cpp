/*
 * Creates and clears the objects that populate a level: the hero, bombs, the pet and whatever is
 * made from templates. One manager lives in the boot scene; the hero hangs below it, while
 * template objects are remembered in a separate list. On entering a room CreateHero moves the
 * existing hero to the door he came through, or builds him, and then points the camera at him.
 * Clear empties both the manager's children and the list, and can spare the hero.
 */
#include "dungeon/SceneEntityManager.h"

#include <vector>

#include "app/Game.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/Gate.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/scene/Camera_Editor.h"
#include "framework/scene/Level.h"
#include "hero/Hero.h"
#include "monsters/Pet.h"

namespace Tamble {

namespace {

constexpr const char* kObjectName = "SceneEntityManager";

// The one cached manager. As a Ref it tests false once the object is gone, and Instance then looks
// for it again.
engine::Ref<SceneEntityManager>& Cached() {
    static engine::Ref<SceneEntityManager> cache;
    return cache;
}

// Objects made by Create. They are not parented to the manager, so Clear finds them only through
// this list.
std::vector<engine::Ref<engine::GameObject>>& Recorded() {
    static std::vector<engine::Ref<engine::GameObject>> list;
    return list;
}

// Both statics outlive a scene, so a reset must empty them; it only forgets the objects and does
// not destroy them.
TAMBLE_REGISTER_RESET("dungeon.scene_entities", [] {
    Cached() = nullptr;
    Recorded().clear();
});

// The room camera follows the hero at the offset its scene gives it from the level's centre, whichever
// door the hero came in by (the follow offset is taken when the target is set).
void FollowHero(framework::AvatarBase* hero) {
    framework::Camera_Editor* cam = framework::Camera_Editor::Instance.get();
    if (!cam || !hero) return;
    if (framework::Level* level = framework::Level::Instance.get()) {
        // With the camera at (0, 10, -8), the centre at the origin and the hero at (-4.5, 0, 1),
        // the camera moves to (-4.5, 10, -7). Without a level it stays where it is.
        const glm::vec3 designed = cam->transform()->position() - level->centerPos();
        cam->transform()->SetPosition(hero->transform()->position() + designed);
    }
    cam->SetTarget(hero->gameObject());
}

}  // namespace

// Looks in the cache, then for an object by name, and only then creates one in the boot scene. A
// found object without the component gets one.
SceneEntityManager* SceneEntityManager::Instance() {
    TAMBLE_PATCH(SceneEntityManager*, "Tamble.SceneEntityManager.Instance");
    engine::Ref<SceneEntityManager>& cache = Cached();
    if (cache) return cache.get();
    engine::GameObject* go = engine::GameObject::Find(kObjectName);
    if (!go) go = engine::GameObject::Create(kObjectName, engine::SceneManager::BootScene());
    cache = go->GetComponent<SceneEntityManager>();
    if (!cache) cache = go->AddComponent<SceneEntityManager>();
    return cache.get();
}

void SceneEntityManager::Awake() {
    TAMBLE_PATCH(void, "Tamble.SceneEntityManager.Awake", this);
    // Registers a manager that wakes without going through Instance, but never replaces one
    // already cached.
    if (!Cached()) Cached() = this;
}

// Finds the hero's entry point and uses up the last teleport direction, so it must be called once
// per entry: a second call would act as if he had moved east. Falls back to the level's centre if
// no gate fits, and to the origin without a level.
glm::vec3 SceneEntityManager::GetPos() {
    TAMBLE_PATCH(glm::vec3, "Tamble.SceneEntityManager.GetPos");
    using framework::Direction;
    framework::Level* level = framework::Level::Instance.get();
    glm::vec3 pos = level ? level->centerPos() : glm::vec3(0.f);
    // No door used (chapter start, a loaded save): as if the hero came in from the west.
    Direction moved = Gate::lastTeleportDir == Direction::None() ? Direction::E() : Gate::lastTeleportDir;
    // Someone who moved east enters by the west gate. With that gate at (-6, 0, 1) he stands at
    // (-4.5, 0, 1), a little inside the room.
    const Direction side = moved.Rotate180();
    if (level) {
        for (const auto& ref : level->gateList) {
            Gate* gate = ref ? ref->GetComponent<Gate>() : nullptr;
            if (!gate || gate->dir != side) continue;
            const glm::vec3 g = gate->transform()->position();
            if (moved == Direction::N())
                pos = {g.x, 0.f, g.z + 2.f};
            else if (moved == Direction::E())
                pos = {g.x + 1.5f, 0.f, g.z};
            else if (moved == Direction::S())
                pos = {g.x, 0.f, g.z - 2.f};
            else if (moved == Direction::W())
                pos = {g.x - 1.5f, 0.f, g.z};
            break;
        }
    }
    Gate::lastTeleportDir = Direction::None();
    pos.y = 0.f;
    return pos;
}

// An existing hero is only moved, and heroData is then ignored. In both branches the position is
// set before FollowHero, which measures the camera from it.
void SceneEntityManager::CreateHero(HeroData* heroData) {
    TAMBLE_PATCH(void, "Tamble.SceneEntityManager.CreateHero", this, heroData);
    if (framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get()) {
        hero->transform()->SetPosition(GetPos());
        FollowHero(hero);
        // The main avatar is held by its base type, so the switch check runs only if it really is
        // a Hero.
        if (Hero* h = dynamic_cast<Hero*>(hero)) h->CheckSwitchAvatar();
        return;
    }
    Hero* hero = CreatePlayer(heroData, "MainPlayer");
    if (!hero) return;
    framework::AvatarBase::mainAvatar = hero;
    FollowHero(hero);
    framework::AvatarResourceBase::PlayFX("FX_Foot_Blue", hero->transform(), glm::vec3(0.f), false, 0.f);
}

Hero* SceneEntityManager::CreatePlayer(HeroData* heroData, const std::string& /*name*/) {
    TAMBLE_PATCH(Hero*, "Tamble.SceneEntityManager.CreatePlayer", this, heroData);
    const auto& game = Game::current();
    // The avatar keeps the run's own record (a weak link), so it must be the current one.
    if (!heroData || !game || game->heroData.get() != heroData) return nullptr;
    engine::GameObject* go = engine::GameObject::Create("MainPlayer", engine::SceneManager::BootScene());
    go->tag = "TagFriend";
    // Being a child of the manager, the hero would go with the other children in Clear unless it
    // is taken out first.
    go->transform()->SetParent(transform(), false);
    go->transform()->SetPosition(GetPos());
    Hero* hero = go->AddComponent<Hero>();
    // Passes the game's own pointer, not the raw parameter, which was only compared with it above.
    hero->Init(game->heroData);
    return hero;
}

void SceneEntityManager::createBomb(glm::vec3 position, framework::AvatarBase* creator, int32_t count,
                                    float delayTime, std::function<void(BombAvatar*)> onCreate) {
    TAMBLE_PATCH(void, "Tamble.SceneEntityManager.createBomb", this, position, creator, count, delayTime,
                 onCreate);
    // Returns without waiting for the series. The creator is wrapped in a Ref because he may be
    // gone before the last bomb.
    StartCoroutine(BombSeries(position, engine::Ref<framework::AvatarBase>(creator), count, delayTime,
                              std::move(onCreate)));
}

engine::Routine SceneEntityManager::BombSeries(glm::vec3 position, engine::Ref<framework::AvatarBase> creator,
                                               int32_t count, float delayTime,
                                               std::function<void(BombAvatar*)> onCreate) {
    TAMBLE_PATCH_CO("Tamble.SceneEntityManager.BombSeries", this, position, creator, count, delayTime,
                    onCreate);
    // With a count of 3 and a delay of 0.5 the bombs come at about 0, 0.5 and 1 second, and the
    // routine still waits after the last. A count of 0 or less creates nothing. onCreate is passed
    // on without a move, since each bomb needs it.
    for (int32_t i = 0; i < count; ++i) {
        BombAvatar::Create(position, creator.get(), onCreate);
        engine::WaitForSeconds wait{delayTime};
        co_await wait;
    }
    if (count > 0) {
        engine::NextFrame frame{};
        co_await frame;
    }
}

void SceneEntityManager::CreatePet() {
    TAMBLE_PATCH(void, "Tamble.SceneEntityManager.CreatePet", this);
    Pet::CreateAtHero();
}

// Objects made here belong to the level and last until Clear at the latest. A null template gives
// null and records nothing.
engine::GameObject* SceneEntityManager::Create(const engine::Template* tpl) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.SceneEntityManager.Create", tpl);
    if (!tpl) return nullptr;
    engine::GameObject* go = engine::Instantiate(*tpl, nullptr);
    if (go) Recorded().push_back(go);
    return go;
}

engine::GameObject* SceneEntityManager::Create(const engine::Template* tpl, glm::vec3 position,
                                               glm::quat rotation) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.SceneEntityManager.Create", tpl, position, rotation);
    // Goes through the other overload, so the object is recorded exactly once.
    engine::GameObject* go = Create(tpl);
    if (go) go->transform()->SetPositionAndRotation(position, rotation);
    return go;
}

void SceneEntityManager::Clear(bool clearHero) {
    TAMBLE_PATCH(void, "Tamble.SceneEntityManager.Clear", this, clearHero);
    framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get();
    const bool keep = !clearHero && hero;
    // Lifted out before the children are destroyed and put back afterwards; both moves keep his
    // world position.
    if (keep) hero->transform()->SetParent(nullptr, true);
    // A copy of the child list, so destroying children cannot disturb the loop.
    std::vector<engine::Transform*> children = transform()->children();
    for (engine::Transform* child : children) engine::Destroy(child->gameObject());
    if (keep) hero->transform()->SetParent(transform(), true);
    // Moved out first, so anything that calls Create during the destruction adds to the emptied
    // list and not to the one being walked.
    std::vector<engine::Ref<engine::GameObject>> list = std::move(Recorded());
    Recorded().clear();
    for (auto& go : list)
        if (go) engine::DestroyImmediate(go.get());
}

}  // namespace Tamble
