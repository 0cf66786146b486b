/*
 * A hook is thrown from the caster's hand toward its foe, held out while it strikes, and drawn
 * back. HockExtend, HockWait and HockBack only set hockState; Update then does the matching work
 * every frame, moving the free end by speed per frame without scaling by time. HockExtend has to
 * come first, since Prepare creates the two effect objects, without which Update returns at once.
 * The strike is a separate skill object made during the wait and stepped from FixedUpdate.
 */
#include "hero/SkillHock.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/LightningBolt.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"
#include "hero/CasterMovement.h"

namespace Tamble {

namespace {
// Returns the goal itself once it is within one step, so the hook never overshoots: 0.3 away with
// a step of 0.5 lands on it, 2 away moves a quarter of the distance.
glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float step) {
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    return len <= step || len == 0.f ? to : from + d / len * step;
}
}  // namespace

void SkillHock::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillHock.Visit", this, v);
    v.Visit("boneName", boneName);
    v.Visit("targetBoneName", targetBoneName);
    v.Visit("radius", radius);
    v.Visit("StartFx", StartFx);
    v.Visit("endFx", endFx);
    v.Visit("speed", speed);
    v.Visit("hurtRecoverTime", hurtRecoverTime);
}

void SkillHock::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillHock.Awake", this);
    avatar = GetComponentInParent<framework::AvatarBase>();
}

void SkillHock::HockExtend() {
    TAMBLE_PATCH(void, "Tamble.SkillHock.HockExtend", this);
    if (Prepare()) hockState = HockState::HOCK_EXTEND;
}

void SkillHock::HockWait() {
    TAMBLE_PATCH(void, "Tamble.SkillHock.HockWait", this);
    hockState = HockState::HOCK_WAIT;
}

void SkillHock::HockBack() {
    TAMBLE_PATCH(void, "Tamble.SkillHock.HockBack", this);
    hockState = HockState::HOCK_BACK;
}

bool SkillHock::Prepare() {
    TAMBLE_PATCH(bool, "Tamble.SkillHock.Prepare", this);
    if (!avatar || !StartFx.object || !endFx.object) return false;
    engine::GameObject* casterGo = avatar->gameObject();
    // The references are about to be overwritten, so the previous throw's objects are remembered
    // here for OnDestroy to remove.
    for (engine::GameObject* go : {startFxGo.get(), endGo.get()})
        if (go) earlier_.emplace_back(go);
    startFxGo = engine::Instantiate(StartFx.object.get(), casterGo->transform());
    if (!startFxGo) return false;
    startFxGo->SetActive(true);
    if (!boneName.empty())
        if (engine::GameObject* bone = framework::Util::Find(casterGo, boneName, true, false)) {
            // Hung on the bone with a zero offset, the start follows the hand; it must be done
            // before start is read below. Without a bone it stays on the caster's own transform.
            startFxGo->transform()->SetParent(bone->transform(), false);
            startFxGo->transform()->SetLocalPosition(glm::vec3(0.f));
        }
    const glm::vec3 start = startFxGo->transform()->position();
    endGo = engine::Instantiate(endFx.object.get(), nullptr);
    if (!endGo) return false;
    endGo->SetActive(true);
    cEndTransform = endGo->transform();
    cEndTransform->SetPosition(start);
    const float facing = avatar->lookAt();
    cEndTransform->SetLocalScale(glm::vec3(facing, 1.f, 1.f));
    if (auto* bolt = startFxGo->GetComponentInChildren<framework::LightningBolt>(true)) {
        bolt->segments = 1;  // no subdivision: one straight bolt from the hand to the hook
        bolt->height = 0.f;
        // The bolt ends at the hook object, so Update only has to move that object.
        bolt->endObject = endGo.get();
    }

    targetGo = FoeOf(avatar.get());
    if (targetGo) targetPos = targetGo->transform()->position();
    // If the foe lacks the bone, targetGo becomes null while targetPos keeps the foe's own
    // position: the throw still aims there, but Update can no longer stop early on reaching the
    // foe.
    if (!targetBoneName.empty() && targetGo) {
        targetGo = framework::Util::Find(targetGo.get(), targetBoneName, true, false);
        if (targetGo) targetPos = targetGo->transform()->position();
    }

    dir = targetPos - start;
    if (dir.x * facing < 0.f) {
        dir = glm::vec3(facing, dir.y, 0.f);  // a foe behind: straight ahead
    } else if (std::fabs(dir.z / dir.x) > kMaxSlope) {
        // Caps the slant and keeps the sign of z: dir.x = 2 and dir.z = -5 give z = -2 * kMaxSlope
        // when that limit is below 2.5.
        dir.z = std::copysign(std::fabs(dir.x) * kMaxSlope, dir.z);
    }
    // A foe exactly on the caster's spot leaves no floor direction; the hook then reaches nowhere.
    const glm::vec2 flat(dir.x, dir.z);
    const float len = glm::length(flat);
    const glm::vec2 n = len > 1e-5f ? flat / len : glm::vec2(0.f);
    // Only the floor part is scaled to radius; the height difference stays as it was. A floor
    // direction of (4, 3) with radius 10 becomes (8, 6), so the aim point lies at full reach,
    // however near the foe is.
    dir = glm::vec3(n.x * radius, dir.y, n.y * radius);
    targetPos = start + dir;
    hockState = HockState::HOCK_IDLE;
    return true;
}

void SkillHock::Update() {
    TAMBLE_PATCH(void, "Tamble.SkillHock.Update", this);
    if (!cEndTransform || !startFxGo) return;
    const glm::vec3 start = startFxGo->transform()->position();
    const glm::vec3 end = cEndTransform->position();
    switch (hockState) {
        case HockState::HOCK_IDLE:
            cEndTransform->SetPosition(start);
            break;
        case HockState::HOCK_EXTEND:
            // The aim point is fixed, but the foe's position is read live, so a foe that comes
            // within 1 unit of the hook stops it early. HOCK_NONE then leaves the hook where it is
            // until the next call.
            if (glm::distance(end, targetPos) < 1.f ||
                (targetGo && glm::distance(end, targetGo->transform()->position()) < 1.f))
                hockState = HockState::HOCK_NONE;
            else
                cEndTransform->SetPosition(MoveTowards(end, targetPos, speed));
            break;
        case HockState::HOCK_WAIT:
            // This state runs every frame; the check keeps it from making a new strike each time.
            if (!skillGo) MakeStrike();
            break;
        case HockState::HOCK_BACK:
            if (glm::distance(end, start) < 0.5f) {
                hockState = HockState::HOCK_NONE;
                endGo->SetActive(false);
                startFxGo->SetActive(false);
            } else {
                // The start is read anew each frame, so the hook returns to a moving hand. The
                // distance test above also keeps normalize from getting a zero vector.
                cEndTransform->SetPosition(end - glm::normalize(end - start) * speed);
            }
            break;
        default:
            break;
    }
}

void SkillHock::MakeStrike() {
    TAMBLE_PATCH(void, "Tamble.SkillHock.MakeStrike", this);
    engine::GameObject* go = engine::GameObject::Create("HockSkill");
    skillGo = go;
    auto* info = go->AddComponent<framework::SkillInfo>();
    info->SetAvatar(avatar.get());
    info->SetDamageLev(3);
    framework::HitBoxGroup* g = info->AddHitBoxDynamic(2.2f, 0.f, 0.1f, false, nullptr, false, false);
    if (g && g->groupBox) {
        g->groupBox->hockDist = 0.97f;
        g->groupBox->hurtRecoverTime = hurtRecoverTime;
        g->groupBox->damageCount = 0.f;
    }
    strike_ = g;
    // The strike is placed once at the hook's end and does not travel back with it.
    go->transform()->SetPosition(cEndTransform->position());
}

void SkillHock::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.SkillHock.FixedUpdate", this);
    // The strike's timeline is never begun, so nothing else steps its group.
    if (strike_) strike_->Step(engine::Time::fixedDeltaTime());
}

void SkillHock::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillHock.OnDestroy", this);
    if (startFxGo) engine::Destroy(startFxGo.get());
    // The hook end was created without a parent, so it would not go away with the caster's object.
    if (endGo) engine::Destroy(endGo.get());
    if (skillGo) engine::Destroy(skillGo.get());
    for (auto& go : earlier_)
        if (go) engine::Destroy(go.get());
    earlier_.clear();
}

}  // namespace Tamble
