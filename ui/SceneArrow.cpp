/*
 * Points arrows from the hero towards things outside the camera's view. Update adds up passTime
 * and, once it exceeds delayTime, runs the monster pass and then the gate pass; the monster pass
 * restarts the timer. OnShow moves the room-change subscription to the current run, and its
 * handler hides the gate arrows. Both passes test visibility with OnScreen and position their
 * arrows with PlaceArrow.
 */
#include "ui/SceneArrow.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/Color.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Graphic.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "monsters/MonsterData.h"

namespace Tamble {

namespace {

// Add and both Remove calls must use this same key together with this, or an old handler would
// stay registered.
constexpr const char* kChangeRoomHandler = "SceneArrow.OnChangeRoom";

framework::AvatarBase* HeroAvatar() {
    HeroData* hero = Game::curHeroData();
    return hero ? hero->avatar : nullptr;
}

// The avatar must not be null; the callers test it first.
glm::vec3 PositionOf(framework::AvatarBase* a) {
    return a->transform()->position();
}

}  // namespace

void SceneArrow::Awake() {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.Awake", this);
    SingleWindow<SceneArrow>::Awake();
    MonsterArrow = FindChildDeep(gameObject(), "MonsterArrow");
    if (MonsterArrow) MonsterArrow->SetActive(false);
    // Names count from 1 and missing arrows are skipped, so the list closes up: without
    // GateArrow2, index 1 holds GateArrow3.
    for (int n = 1; n <= kGateArrows; ++n) {
        engine::GameObject* go = FindChildDeep(gameObject(), "GateArrow" + std::to_string(n));
        if (!go) continue;
        go->SetActive(false);
        arrowList.emplace_back(engine::RectTransform::Of(go));
    }
    if (MonsterArrow) rectTransform = engine::RectTransform::Of(MonsterArrow.get());
    needUpdate = false;
}

void SceneArrow::OnShow() {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.OnShow", this);
    SingleWindowCore::OnShow();
    if (MonsterArrow) MonsterArrow->SetActive(false);
    needUpdate = true;
    // Each run has its own record: follow the current one, never a finished run's.
    Unsubscribe();
    Subscribe();
}

void SceneArrow::OnHide() {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.OnHide", this);
    SingleWindowCore::OnHide();
    // Only the updates stop here. The room-change handler stays subscribed until the next OnShow
    // replaces it.
    needUpdate = false;
}

void SceneArrow::Subscribe() {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.Subscribe", this);
    const std::shared_ptr<Game>& game = Game::current();
    if (!game) return;
    // Removing first keeps a repeated subscription from calling the handler twice for one room
    // change.
    game->onChangeRoom.Remove(this, kChangeRoomHandler);
    engine::Ref<SceneArrow> self(this);
    game->onChangeRoom.Add(this, kChangeRoomHandler, [self] {
        if (self) self->OnChangeRoom();
    });
    // Held weakly, so the subscription does not keep a finished run alive.
    subscribed_ = game;
    addOnChangeRoom = true;
}

void SceneArrow::Unsubscribe() {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.Unsubscribe", this);
    // A null lock means the run is already destroyed and its handler list went with it, so there
    // is nothing to remove.
    if (std::shared_ptr<Game> old = subscribed_.lock()) old->onChangeRoom.Remove(this, kChangeRoomHandler);
    subscribed_.reset();
    addOnChangeRoom = false;
}

void SceneArrow::Update() {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.Update", this);
    if (!needUpdate) return;
    passTime += engine::Time::deltaTime();
    // The comparison is strict. With delayTime 1 and frames of 0.4 s the sums are 0.4, 0.8 and
    // 1.2, so the passes run on the third frame.
    if (passTime <= delayTime) return;
    UpdateMonsterArrow();
    UpdateGateArrows();
}

// Subtracts the two viewport positions and normalises the result: a target 0.3 to the right and
// 0.4 above the hero gives (0.6, 0.8). Without a camera or hero, or when both points nearly
// coincide, it returns zero, which PlaceArrow handles separately.
glm::vec3 SceneArrow::ScreenDirection(const glm::vec3& target) {
    TAMBLE_PATCH(glm::vec3, "Tamble.SceneArrow.ScreenDirection", target);
    engine::Camera* cam = engine::Camera::main();
    framework::AvatarBase* hero = HeroAvatar();
    if (!cam || !hero) return glm::vec3(0.f);
    glm::vec3 v = cam->WorldToViewportPoint(target) - cam->WorldToViewportPoint(PositionOf(hero));
    v.z = 0.f;
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : glm::vec3(0.f);
}

void SceneArrow::PlaceArrow(engine::Transform* arrow, const glm::vec3& target) {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.PlaceArrow", arrow, target);
    if (!arrow) return;
    const glm::vec3 v = ScreenDirection(target);
    // acos yields only 0 to 180 degrees, so the sign of y selects the lower half. The clamp keeps
    // a rounding error just beyond 1 from producing NaN. For (0.6, -0.8) the angle is about -53
    // degrees and the position (360, -256).
    float a = glm::degrees(std::acos(std::clamp(v.x, -1.f, 1.f)));
    if (v.y < 0.f) a = -a;
    // A zero direction would otherwise give acos(0), a quarter turn. The arrow then lies unrotated
    // at the centre.
    if (v == glm::vec3(0.f)) a = 0.f;
    arrow->SetLocalEulerAngles(glm::vec3(0.f, 0.f, a));
    arrow->SetLocalPosition(glm::vec3(v.x * kHalfWidth, v.y * kHalfHeight, 0.f));
}

// The bounds are strict, so a point exactly on the edge counts as off screen. Without a camera
// everything does.
bool SceneArrow::OnScreen(const glm::vec3& worldPos) {
    TAMBLE_PATCH(bool, "Tamble.SceneArrow.OnScreen", worldPos);
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    const glm::vec3 p = cam->WorldToViewportPoint(worldPos);
    return p.x > 0.f && p.x < 1.f && p.y > 0.f && p.y < 1.f;
}

void SceneArrow::UpdateMonsterArrow() {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.UpdateMonsterArrow", this);
    // Hidden first, so each early return below leaves no stale arrow on screen.
    if (MonsterArrow) MonsterArrow->SetActive(false);
    selAvatarBase = nullptr;
    minDistance = std::numeric_limits<float>::max();
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    if (!room) return;
    // The timer restarts only when there is a room. Without one passTime stays above the limit,
    // and Update tries again on the next frame.
    passTime = 0.f;
    framework::AvatarBase* hero = HeroAvatar();
    for (MonsterData* md : room->enemyDataListCopy()) {
        framework::AvatarBase* avatar = md ? md->LiveAvatar() : nullptr;
        if (!avatar) continue;
        const glm::vec3 at = PositionOf(avatar);
        if (OnScreen(at)) {
            // A monster in sight: no arrow at all.
            selAvatarBase = nullptr;
            break;
        }
        if (!hero) continue;
        curDistance = glm::distance(at, PositionOf(hero));
        // Strictly less, so the first of several equally near monsters wins: for distances 8, 5
        // and 5 the second one is chosen.
        if (curDistance < minDistance) {
            minDistance = curDistance;
            selAvatarBase = avatar;
        }
    }
    if (!selAvatarBase || !MonsterArrow) return;
    PlaceArrow(MonsterArrow->transform(), PositionOf(selAvatarBase.get()));
    MonsterArrow->SetActive(true);
}

// Pairs gate i with arrow i once the room is passed; gates beyond the number of arrows get none. A
// gate whose destination is missing or locked is skipped.
void SceneArrow::UpdateGateArrows() {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.UpdateGateArrows", this);
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    framework::Level* level = framework::Level::Instance.get();
    if (!room || !room->passed || !level) return;
    for (size_t i = 0; i < level->gateList.size() && i < arrowList.size(); ++i) {
        engine::GameObject* gateGO = level->gateList[i].get();
        engine::RectTransform* arrow = arrowList[i].get();
        Gate* gate = gateGO ? gateGO->GetComponent<Gate>() : nullptr;
        if (!arrow || !gate) continue;
        std::shared_ptr<Room> dest = gate->destRoom();
        if (!dest || dest->locked) continue;
        engine::GameObject* go = arrow->gameObject();
        const glm::vec3 at = gateGO->transform()->position();
        if (OnScreen(at)) {
            go->SetActive(false);
            continue;
        }
        PlaceArrow(arrow->transform(), at);
        // An arrow that is already up only moves. The fade below belongs to the change from hidden
        // to shown, as restarting it on each pass would never let the five-second fade finish.
        if (go->activeSelf()) continue;
        go->SetActive(true);
        for (const char* part : {"backGround", "image"}) {
            engine::GameObject* p = FindChildDeep(go, part);
            auto* g = p ? p->GetComponent<engine::Image>() : nullptr;
            if (!g) continue;
            // Starts fully transparent, so the tween has something to fade in from even after an
            // earlier showing left the part opaque.
            g->SetColor(engine::Color(1.f, 1.f, 1.f, 0.f));
            engine::DOColor(g, engine::Color(1.f, 1.f, 1.f, 1.f), kFadeSeconds);
        }
    }
}

// Needed because UpdateGateArrows returns before touching any arrow while the new room is not
// passed, so the old room's arrows would otherwise stay up.
void SceneArrow::OnChangeRoom() {
    TAMBLE_PATCH(void, "Tamble.SceneArrow.OnChangeRoom", this);
    for (const auto& arrow : arrowList)
        if (arrow) arrow->gameObject()->SetActive(false);
}

}  // namespace Tamble
