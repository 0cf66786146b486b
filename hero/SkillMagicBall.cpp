/*
 * Throws a ball ahead of the caster, lets it hang, brings it back and blows it up, making hit
 * boxes along the way. The throw happens when the skill's delay ends and starts two coroutines:
 * Course takes the ball through its stages, and Pulses spawns short damaging groups while Course
 * keeps hitTest on. Hits by the caster's "A_04" skill raise index meanwhile, from which ApplyLook
 * sets colour and scale and Explode takes the strength of the blast. The staff controller lists
 * its balls: a ball joins at skill begin and leaves on explosion, failed throw, disable or
 * destruction.
 */
#include "hero/SkillMagicBall.h"

#include <algorithm>
#include <any>
#include <optional>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CustomData.h"
#include "framework/avatar/FXPlayer.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/Util.h"
#include "hero/HeroController_FaZhang.h"
#include "monsters/AvatarResource.h"

namespace Tamble {

namespace {

// Look and blast strength of one charge step. An empty optional leaves the value the hit box
// already has, which is not the same as setting it to 0.
struct Phase {
    engine::Color color;
    float scale, boomDist;
    std::optional<float> hurtSpeed, hurtAirDistort, hurtSmoothTime, hurtRecoverTime;
    float damageScale;
};

const engine::Color kBlue(150.f / 255.f, 203.f / 255.f, 1.f, 1.f);

// Step 4 falls into the default row. It is blue like step 0, so the two are told apart by scale, 3
// against 0.8.
Phase PhaseOf(int index) {
    switch (index) {
        case 0:
            return {kBlue, 0.8f, 1.f, {}, {}, 0.05f, 0.1f, 1.2f};
        case 1:
        case 2:
        case 3: {
            // (1, g, g) with g = 0.7 - 0.35 (phase - 1).
            const float g = 0.7f - 0.35f * static_cast<float>(index - 1);
            // Steps 1 and 2 use g, 0.7 and then 0.35. Step 3 would reach 0, the pure red written
            // out here.
            if (index == 3)
                return {engine::Color(1.f, 0.f, 0.f, 1.f), 1.5f, 3.f, 10.f, 0.45f, 0.03f, {}, 6.5f};
            return {engine::Color(1.f, g, g, 1.f),
                    index == 1 ? 1.f : 1.2f,
                    index == 1 ? 2.f : 3.f,
                    {},
                    {},
                    0.05f,
                    0.1f,
                    index == 1 ? 2.5f : 4.5f};
        }
        default:
            return {kBlue, 3.f, 5.f, 14.f, 0.35f, 0.01f, {}, 8.f};
    }
}

}  // namespace

void SkillMagicBall::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.Visit", this, v);
    SkillDelay::Visit(v);
    v.Visit("fxRolling", fxRolling);
    v.Visit("fxEnd", fxEnd);
    v.Visit("Size", Size);
    v.Visit("distX", distX);
    v.Visit("awayDuration", awayDuration);
    v.Visit("waitDuration", waitDuration);
    v.Visit("backDuration", backDuration);
    v.Visit("expandSpeed", expandSpeed);
    v.Visit("rollingBallRadius", rollingBallRadius);
}

void SkillMagicBall::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.Awake", this);
    SkillDelay::Awake();
    boxCollider = GetComponent<engine::BoxCollider>();
    if (!boxCollider) boxCollider = gameObject()->AddComponent<engine::BoxCollider>();
    boxCollider->SetIsTrigger(true);
    // Kept off: the ball's contacts come from the sphere groups that AddGroup makes.
    boxCollider->SetEnabled(false);
    // The players' effects are not in the skill's timelines, which the slot preloads.
    for (const engine::GameObjectRef* ref : {&fxRolling, &fxEnd})
        if (framework::FXPlayer* p = Player(*ref))
            for (const auto& e : p->fxInfoList)
                std::make_shared<framework::CorTask>(AvatarResource::LoadFX_IE(e.fxTemplate), true);
    if (avatar) {
        const std::any value = framework::CustomData::Get(avatar->gameObject());
        // A stored 3 raises the cap to 4 and so opens the last step; other numbers are taken as
        // they are. If the value is empty or not an int, any_cast gives null and level keeps its
        // default of 3.
        if (const int* v = std::any_cast<int>(&value)) level = *v == 3 ? 4 : *v;
    }
}

framework::FXPlayer* SkillMagicBall::Player(const engine::GameObjectRef& ref) const {
    TAMBLE_PATCH(framework::FXPlayer*, "Tamble.SkillMagicBall.Player", this, ref);
    return ref.object ? ref.object->GetComponent<framework::FXPlayer>() : nullptr;
}

HeroController_FaZhang* SkillMagicBall::Staff() const {
    TAMBLE_PATCH(HeroController_FaZhang*, "Tamble.SkillMagicBall.Staff", this);
    return avatar ? avatar->GetComponent<HeroController_FaZhang>() : nullptr;
}

// Also drops references whose ball is gone. Calling it for a ball that is not listed does no harm,
// so several exits can call it without checking.
void SkillMagicBall::LeaveList() {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.LeaveList", this);
    if (HeroController_FaZhang* staff = Staff())
        std::erase_if(staff->m_AliveMagicBalls,
                      [this](const engine::Ref<SkillMagicBall>& b) { return !b || b.get() == this; });
}

void SkillMagicBall::OnSkillBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.OnSkillBegin", this);
    if (HeroController_FaZhang* staff = Staff()) {
        // Leaving first keeps this ball in the list at most once, even if the skill begins again.
        LeaveList();
        staff->m_AliveMagicBalls.emplace_back(this);
    }
}

void SkillMagicBall::OnDisable() {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.OnDisable", this);
    // A disabled ball can never explode: it must not keep counting as out.
    LeaveList();
}

void SkillMagicBall::OnSkillDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.OnSkillDestroy", this);
    LeaveList();
    // The manager is remembered from the throw, so the handler can be removed without going
    // through the caster, who may be gone by now.
    if (subscribed_) subscribed_->onHitTarget.Remove(this, "OnHitTarget");
    subscribed_.reset();
}

void SkillMagicBall::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.OnDelayOver", this);
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    if (!skillInfo || !caster) {
        LeaveList();  // no throw: no ball that could ever come back
        return;
    }
    const glm::vec3 from = caster->transform()->position();
    // The end point lies on the floor, so a ball thrown by an airborne caster sinks as it flies
    // out.
    targetPos = glm::vec3(from.x + distX * caster->lookAt(), 0.f, from.z);
    skillInfo->bulletSkillCancelable = false;
    engine::GameObject* ball = engine::GameObject::Create("MagicBall");
    ball->transform()->SetParent(transform(), false);
    // Set after parenting, so the ball starts at the caster whatever the skill object's own
    // placement is.
    ball->transform()->SetPosition(from);
    magicBallGO = ball;
    // Cleared at the throw: a TakeBack during the delay has no effect.
    takeBack = false;
    awaycomplete = false;
    engine::Ref<SkillMagicBall> self(this);
    awayTweener = engine::DOMove(ball->transform(), targetPos, awayDuration);
    awayTweener->SetEase(engine::Ease::OutQuad);
    // The callback holds a Ref and tests it, because the tween may finish after this component is
    // gone.
    awayTweener->OnComplete([self] {
        if (self) self->awaycomplete = true;
    });
    if (framework::FXPlayer* p = Player(fxRolling)) p->Play(ball);
    index = 0;
    rollBox.reset();
    explodeCol.reset();
    explode = false;
    thrown_ = true;
    ApplyLook();
    if (framework::PlayerStateManager* psm = caster->PsmNoAdd()) {
        // Removing first keeps one subscription if the throw happens twice; a doubled handler
        // would charge two steps per hit.
        psm->onHitTarget.Remove(this, "OnHitTarget");
        psm->onHitTarget.Add(this, "OnHitTarget",
                             [self](framework::PlayerStateManager*, framework::HitBoxGroup* g) {
                                 if (self) self->OnHitTarget(g);
                             });
        subscribed_ = psm;
    }
    // Started last, since both coroutines read the flags and the ball set up above.
    StartCoroutine(Course());
    StartCoroutine(Pulses());
}

// Must follow each change of index. The new scale reaches groups made afterwards; a pulse or roll
// box that already exists keeps the radius it was made with.
void SkillMagicBall::ApplyLook() {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.ApplyLook", this);
    const Phase p = PhaseOf(index);
    scale = p.scale;
    for (const engine::GameObjectRef* ref : {&fxRolling, &fxEnd})
        if (framework::FXPlayer* player = Player(*ref)) {
            player->SetFXColor(p.color);
            player->SetScale(scale);
        }
}

void SkillMagicBall::OnHitTarget(framework::HitBoxGroup* group) {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.OnHitTarget", this, group);
    // A count of exactly 1 lets a group charge the ball on its first victim but not again on its
    // second or third.
    if (!group || group->HurtAvatarCount() != 1) return;
    framework::HitBox* box = group->groupBox.get();
    framework::SkillInfo* skill = box ? box->skillInfo.get() : nullptr;
    if (!skill || skill->gameObject()->name != "A_04") return;
    // With level 3, four hits give 1, 2, 3, 3. Level 0 keeps the ball at step 0.
    index = std::min(level, index + 1);
    ApplyLook();
}

// Makes a sphere group on the hit box layer; null if the skill yields none. moveDir is 1 for the
// outward pulses, -1 for the roll back and 0 for the blast. The caller has to place the group.
framework::HitBoxGroup* SkillMagicBall::AddGroup(float radius, float duration, bool bomb, bool noDamage,
                                                 int moveDir) {
    TAMBLE_PATCH(framework::HitBoxGroup*, "Tamble.SkillMagicBall.AddGroup", this, radius, duration, bomb,
                 noDamage, moveDir);
    // The framework seats a group given a box collider on that collider's object, here the skill
    // object itself; the ball's groups are spheres of their own so they can sit at the ball.
    framework::HitBoxGroup* g =
        skillInfo->AddHitBoxDynamic(radius, 0.f, duration, bomb, nullptr, false, noDamage);
    if (!g) return nullptr;
    framework::Util::SetLayer(g->gameObject(), framework::GameLayers::kHitBox);
    if (g->groupBox) g->groupBox->moveDir = moveDir;
    KeepStepping(g);
    return g;
}

// The ball's timeline: out, hang, back, explode. It ends early if the skill, the caster or the
// ball disappears, or once OnRollHit has set off the explosion.
engine::Routine SkillMagicBall::Course() {
    TAMBLE_PATCH_CO("Tamble.SkillMagicBall.Course", this);
    while (!awaycomplete) {
        hitTest = true;
        engine::NextFrame next;
        co_await next;
    }
    hitTest = false;
    const float hangStart = engine::Time::time();
    for (;;) {
        const float passed = engine::Time::time() - hangStart;
        // A recall still waits for a quarter of awayDuration: with 2 seconds, the ball hangs for
        // at least 0.5 even if TakeBack came during the flight out.
        if (passed > waitDuration || (takeBack && passed > awayDuration * 0.25f)) break;
        engine::NextFrame next;
        co_await next;
    }
    // From here the position is set by hand, so the tween must not write to it as well.
    if (awayTweener) awayTweener->Kill();
    if (!skillInfo || !magicBallGO) co_return;
    boxCollider->size = Size * scale;
    // This group does no damage. It has no time limit and serves to detect what the ball rolls
    // into; Explode stops it.
    rollBox = AddGroup(scale * rollingBallRadius, std::numeric_limits<float>::max(), false, true, -1);
    if (rollBox) {
        framework::Util::BindTo(rollBox->transform(), magicBallGO->transform());
        engine::Ref<SkillMagicBall> self(this);
        rollBox->onHit.Add(this, "OnRollHit", [self](engine::Collider* c) {
            if (self) self->OnRollHit(c);
        });
    }
    const glm::vec3 from = magicBallGO->transform()->position();
    const float backStart = engine::Time::time();
    for (;;) {
        if (explode) co_return;
        framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
        if (!skillInfo || !caster || !magicBallGO) co_return;
        const float passed = engine::Time::time() - backStart;
        // Testing for 0 here also keeps the division below from ever seeing a zero duration.
        if (backDuration == 0.f || passed > backDuration) {
            Explode();
            co_return;
        }
        const glm::vec3 to = caster->transform()->position();
        // The caster's position is read anew each frame, so the ball follows a moving hero: 0.4
        // seconds into a 0.8 second return it is halfway between its hanging point and where the
        // hero stands now.
        magicBallGO->transform()->SetPosition(from + (to - from) * (passed / backDuration));
        engine::NextFrame next;
        co_await next;
    }
}

engine::Routine SkillMagicBall::Pulses() {
    TAMBLE_PATCH_CO("Tamble.SkillMagicBall.Pulses", this);
    for (;;) {
        // The gap is longer than a pulse's life of 0.1, so one pulse is over before the next
        // starts. A flight of 2 seconds gets about twelve.
        engine::WaitForSeconds gap{0.16f};
        co_await gap;
        if (!skillInfo || !skillInfo->avatar() || !magicBallGO) co_return;
        // Keeps looping without spawning during the hang and the return.
        if (!hitTest) continue;
        boxCollider->size = Size * scale;
        if (framework::HitBoxGroup* g = AddGroup(scale * rollingBallRadius, 0.1f, false, false, 1))
            g->transform()->SetPosition(magicBallGO->transform()->position());
    }
}

void SkillMagicBall::OnRollHit(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.OnRollHit", this, other);
    if (!other || explode) return;
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    engine::GameObject* go = other->gameObject();
    // The ball rolls towards its caster, so touching the caster must not set it off; the end of
    // the return does that. Pets are passed over too.
    if ((caster && go == caster->gameObject()) || go->tag == "TagPet") return;
    if (rollBox) rollBox->onHit.Remove(this, "OnRollHit");
    Explode();
}

// Reached from the end of Course or from a roll contact, whichever comes first; the flag makes the
// second call do nothing.
void SkillMagicBall::Explode() {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.Explode", this);
    if (explode) return;
    explode = true;
    if (magicBallGO) {
        // Stops new particles but lets living ones fade. It runs before fxEnd plays, so that
        // effect is not stopped with the rolling one.
        for (auto* ps : magicBallGO->GetComponentsInChildren<engine::ParticleSystem>(true))
            ps->Stop(engine::ParticleSystemStopBehavior::StopEmitting);
        if (framework::FXPlayer* p = Player(fxEnd)) p->Play(magicBallGO.get());
    }
    if (rollBox) rollBox->Stop();
    // Starts small, at 0.4 times scale, and is widened by FixedUpdate.
    if (framework::HitBoxGroup* g = AddGroup(scale * 0.4f, 0.2f, true, false, 0)) {
        if (magicBallGO) g->transform()->SetPosition(magicBallGO->transform()->position());
        explodeCol = g->GetComponent<engine::SphereCollider>();
        if (framework::HitBox* box = g->groupBox.get(); box && index >= 0) {
            const Phase p = PhaseOf(index);
            box->boomDist = p.boomDist;
            if (p.hurtSpeed) box->hurtSpeed = *p.hurtSpeed;
            if (p.hurtAirDistort) box->hurtAirDistort = *p.hurtAirDistort;
            if (p.hurtSmoothTime) box->hurtSmoothTime = *p.hurtSmoothTime;
            if (p.hurtRecoverTime) box->hurtRecoverTime = *p.hurtRecoverTime;
            box->damageScale = p.damageScale;
        }
    }
    LeaveList();
}

void SkillMagicBall::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.SkillMagicBall.FixedUpdate", this);
    const float dt = engine::Time::fixedDeltaTime();
    // At scale 1 and speed 13 the sphere grows by 2.6 over the blast's 0.2 seconds. The reference
    // is empty before the explosion and after its group is gone.
    if (explodeCol) explodeCol->radius += dt * expandSpeed * scale;
    SkillDelay::FixedUpdate();
}

}  // namespace Tamble
