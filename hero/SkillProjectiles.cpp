/*
 * Three skill projectiles that lie idle until their SkillInfo fires onBegin. Each subscribes in
 * Awake and unsubscribes in OnDestroy under the same owner and name, so the event keeps no
 * callback into a destroyed component. After that missileControl walks a one-way state machine,
 * MoveToTarget runs a clock that first releases and later expires it, and xb2_she_S_01 fires its
 * volley after a delay and steps the shells itself once the timeline stops. The first two move a
 * fixed distance per Update, so their speed follows the frame rate.
 */
#include "hero/SkillProjectiles.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <numbers>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/Shadow.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"
#include "hero/CasterMovement.h"
#include "hero/SkillRange.h"

namespace Tamble {

namespace {
std::shared_ptr<engine::Template> TemplateOf(const engine::GameObjectRef& ref) {
    return ref.object ? std::make_shared<engine::Template>(engine::Template::FromObject(ref.object.get()))
                      : nullptr;
}
// Euler angles as the climb counts them: each in [0, 360).
glm::vec3 Positive(glm::vec3 e) {
    // fmod keeps the sign, hence the correction: -30 stays -30 and becomes 330, and -370 goes
    // through -10 to 350.
    for (int i = 0; i < 3; ++i) {
        e[i] = std::fmod(e[i], 360.f);
        if (e[i] < 0.f) e[i] += 360.f;
    }
    return e;
}
}  // namespace

// ---- missileControl ----

void missileControl::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.missileControl.Visit", this, v);
    v.Visit("angleDel", angleDel);
    v.Visit("yDel", yDel);
    v.Visit("delayTime", delayTime);
}

void missileControl::Awake() {
    TAMBLE_PATCH(void, "Tamble.missileControl.Awake", this);
    skillInfo = GetComponentInParent<framework::SkillInfo>();
    if (skillInfo) skillInfo->onBegin.Add(this, "OnBegin", [this] { OnBegin(); });
}

void missileControl::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.missileControl.OnDestroy", this);
    if (skillInfo) skillInfo->onBegin.Remove(this, "OnBegin");
}

void missileControl::OnBegin() {
    TAMBLE_PATCH(void, "Tamble.missileControl.OnBegin", this);
    framework::Shadow::AddShadow(gameObject(), 1.f);
    passTime = 0.f;
    // The climb adds to this stored copy instead of reading the transform back, and its end test
    // needs the non-negative form. A pitch of -30 starts as 330 and with a step of 0.5 passes 359
    // on the 59th frame; left at -30 it would need 779.
    orgionRoat = Positive(transform()->eulerAngles());
    Target = FoeOf(skillInfo ? skillInfo->avatar() : nullptr);
    // `state` stays: a missile flies once.
    bStart = true;
}

void missileControl::Update() {
    TAMBLE_PATCH(void, "Tamble.missileControl.Update", this);
    if (!bStart) return;
    if (passTime < delayTime) {
        passTime += engine::Time::deltaTime();
        return;
    }
    engine::Transform* t = transform();
    switch (state) {
        case 0:
            orgionRoat.x += angleDel;
            t->SetEulerAngles(orgionRoat);
            t->SetPosition(t->position() + t->forward() * yDel);
            if (orgionRoat.x > 359.f) state = 1;
            break;
        case 1:
            // Without a foe the missile keeps its last heading. The height test follows the step,
            // so even a low missile turns to the foe once before the dive fixes its course.
            if (Target) t->LookAt(Target->transform()->position());
            t->SetPosition(t->position() + t->forward() * yDel * 2.f);
            if (t->position().y < 5.f) state = 2;
            break;
        case 2:
            t->SetPosition(t->position() + t->forward() * yDel * 2.f);
            if (t->position().y <= 0.f) {
                state = 3;
                // The object itself stays; only its collider is switched off, and state 3 makes
                // later updates do nothing.
                if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
            }
            break;
        default:
            break;
    }
}

void missileControl::ShowSkillRange() {
    TAMBLE_PATCH(void, "Tamble.missileControl.ShowSkillRange", this);
    if (!GetComponent<engine::BoxCollider>()) return;
    if (skillRange) skillRange->Delete();
    engine::GameObject* foe = FoeOf(skillInfo ? skillInfo->avatar() : nullptr);
    if (!foe) return;
    SkillRange::SkillRangeData data;
    const glm::vec3 at = foe->transform()->position();
    data.startPos = glm::vec3(at.x, 0.f, at.z);
    data.life = 2.f;
    data.width = 1.f;
    data.length = 1.f;
    skillRange = SkillRange::AddSkillRange(data);
}

// ---- MoveToTarget ----

void MoveToTarget::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.MoveToTarget.Visit", this, v);
    v.Visit("DestoryFx", DestoryFx);
    v.Visit("time", time);
    v.Visit("destoryTime", destoryTime);
    v.Visit("speed", speed);
}

void MoveToTarget::SetBMove(bool value) {
    TAMBLE_PATCH(void, "Tamble.MoveToTarget.SetBMove", this, value);
    bMove = value;
    transform()->SetParent(nullptr, true);
}

void MoveToTarget::Awake() {
    TAMBLE_PATCH(void, "Tamble.MoveToTarget.Awake", this);
    SkillInfo = GetComponentInParent<framework::SkillInfo>();
    if (SkillInfo) SkillInfo->onBegin.Add(this, "OnBegin", [this] { OnBegin(); });
}

void MoveToTarget::Start() {
    TAMBLE_PATCH(void, "Tamble.MoveToTarget.Start", this);
    passTime = 0.f;
    if (!SkillInfo) return;
    // The hero's side, whoever cast it.
    targetGo = engine::GameObject::FindWithTag("TagFriend");
    // Writes the field directly because SetBMove would detach the projectile from its parent,
    // whatever the value.
    bMove = false;
}

void MoveToTarget::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.MoveToTarget.OnDestroy", this);
    if (SkillInfo) SkillInfo->onBegin.Remove(this, "OnBegin");
}

void MoveToTarget::OnBegin() {
    TAMBLE_PATCH(void, "Tamble.MoveToTarget.OnBegin", this);
    framework::Shadow::AddShadow(gameObject(), 1.f);
    start = true;
}

void MoveToTarget::Update() {
    TAMBLE_PATCH(void, "Tamble.MoveToTarget.Update", this);
    if (!start) return;
    engine::Transform* t = transform();
    if (t->position().y <= 0.f) {
        // The landing effect needs an active HitBox object and is created without a parent, so
        // destroying the projectile does not take it along.
        engine::GameObject* box = framework::Util::Find(gameObject(), "HitBox", true, false);
        if (box && box->activeInHierarchy() && DestoryFx.object)
            if (engine::GameObject* fx = engine::Instantiate(DestoryFx.object.get(), nullptr)) {
                fx->SetActive(true);
                fx->transform()->SetPosition(t->position());
            }
        engine::Destroy(gameObject());
        start = false;
        return;
    }
    const float dt = engine::Time::deltaTime();
    // Consecutive frames cover adjoining half-open spans, so the release happens in just one of
    // them. With time 1 and frames of 0.25, the span 0.75 to 1 does not match and 1 to 1.25 does.
    if (passTime <= time && time < passTime + dt) SetBMove(true);
    passTime += dt;
    if (passTime >= destoryTime) {
        engine::Destroy(gameObject());
        start = false;
        return;
    }
    // The target is not aimed at; its presence only permits the motion. At speed 0.5 and 40 frames
    // a second this covers 20 units a second.
    if (bMove && targetGo) t->SetPosition(t->position() + t->right() * speed);
}

// ---- xb2_she_S_01 ----

void xb2_she_S_01::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.xb2_she_S_01.Visit", this, v);
    v.Visit("skillLifeTime", skillLifeTime);
    v.Visit("shootDelay", shootDelay);
    v.Visit("shootNum", shootNum);
    v.Visit("timeToTarget", timeToTarget);
    v.Visit("radius", radius);
    v.Visit("fxFly", fxFly);
    v.Visit("fxLand", fxLand);
}

void xb2_she_S_01::Awake() {
    TAMBLE_PATCH(void, "Tamble.xb2_she_S_01.Awake", this);
    skillInfo = GetComponent<framework::SkillInfo>();
    if (!skillInfo) return;
    skillInfo->SetLifeTime(skillLifeTime);  // also when 0
    skillInfo->onBegin.Add(this, "OnBegin", [this] { OnBegin(); });
}

void xb2_she_S_01::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.xb2_she_S_01.OnDestroy", this);
    if (skillInfo) skillInfo->onBegin.Remove(this, "OnBegin");
}

void xb2_she_S_01::OnBegin() {
    TAMBLE_PATCH(void, "Tamble.xb2_she_S_01.OnBegin", this);
    Invoke("Test", shootDelay + (skillInfo ? skillInfo->pauseTotalTime : 0.f));
}

void xb2_she_S_01::Test() {
    TAMBLE_PATCH(void, "Tamble.xb2_she_S_01.Test", this);
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    if (!caster || shootNum <= 0.f) return;
    const glm::vec3 at = caster->transform()->position();
    framework::Ballistic::ShootFXInfo info;
    info.fxTemplate_fly = TemplateOf(fxFly);
    info.fxTemplate_land = TemplateOf(fxLand);
    info.fxRadius = 0.5f;
    std::erase_if(shells_, [](const engine::Ref<framework::HitBoxGroup>& g) { return !g; });
    // shootNum is a float, and a fraction adds a whole shell: 2.5 runs k = 0, 1 and 2.
    for (int k = 0; static_cast<float>(k) < shootNum; ++k) {
        // The scatter comes from the engine's unseeded random on purpose: no run stream is drawn.
        const float angle = engine::Random::value() * 2.f * std::numbers::pi_v<float>;
        // The square root spreads the points evenly over the disc. A draw of 0.25 gives r = 0.5,
        // so on average a quarter of the shells aim within half the radius, which is a quarter of
        // the area.
        const float r = std::sqrt(engine::Random::value());
        const glm::vec2 c(r * std::cos(angle) * radius, r * std::sin(angle) * radius);
        // lookAt() scales the forward offset along x. With radius 4, the caster at x = 10 and
        // lookAt() 1, the centre is 14 and the scatter reaches from 10 to 18.
        const glm::vec3 aim(at.x + radius * caster->lookAt() + c.x, 0.f, at.z + c.y);
        engine::NavMeshHit hit;
        // A point with no walkable ground within 1 unit is dropped, not drawn again, so a volley
        // can come out smaller than shootNum.
        if (!engine::NavMesh::SamplePosition(aim, hit, 1.f, engine::NavMesh::AllAreas)) continue;
        framework::HitBoxGroup* g = skillInfo->AddHitBoxDynamic(1.f, 0.f, std::numeric_limits<float>::max(),
                                                                false, nullptr, false, false);
        if (!g) continue;
        g->Throw();
        shells_.emplace_back(g);
        // Holds a Ref because the shell may be destroyed before it lands. info is shared by the
        // volley, and only this callback changes from shell to shell.
        info.onland = [shell = engine::Ref<framework::HitBoxGroup>(g)] {
            if (shell) shell->Landed();
        };
        framework::Ballistic::Shoot(g->gameObject(), glm::vec3(at.x, 0.f, at.z), hit.position, timeToTarget,
                                    info);
    }
}

void xb2_she_S_01::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.xb2_she_S_01.FixedUpdate", this);
    // While the timeline runs it steps its own groups; stepping here as well would advance the
    // shells twice.
    if (!skillInfo || skillInfo->running()) return;
    const float dt = engine::Time::fixedDeltaTime();
    for (auto& g : shells_)
        if (g) g->Step(dt);
}

}  // namespace Tamble
