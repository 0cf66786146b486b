/*
 * Moves or animates a caster while one of its skills runs. Two of the behaviours hook the skill's
 * begin event: one writes the model's extra velocity during a time window, the other plays an
 * animation on a named body part. The jump does not use that event; it shifts the caster's
 * transform itself once Move has given it a duration. Foes are looked up by tag when a skill
 * begins or the jump starts, and that object is kept as the target afterwards.
 */
#include "hero/CasterMovement.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"

namespace Tamble {

// A null caster counts as not friendly, so it gets the "TagFriend" object.
engine::GameObject* FoeOf(const framework::AvatarBase* caster) {
    const bool friendly = caster && caster->gameObject()->tag == "TagFriend";
    return engine::GameObject::FindWithTag(friendly ? "TagEnemy" : "TagFriend");
}

namespace {
// Zero counts as positive, so the result is 1 or -1 and never 0.
float Sign(float v) {
    return v < 0.f ? -1.f : 1.f;
}
framework::Model* ModelOf(framework::AvatarBase* a) {
    framework::PlayerStateManager* psm = a ? a->PsmNoAdd() : nullptr;
    return psm ? psm->CurModel() : nullptr;
}
}  // namespace

void SkillFollowToTarget::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillFollowToTarget.Visit", this, v);
    v.Visit("followStartTime", followStartTime);
    v.Visit("followEndTime", followEndTime);
    v.Visit("addVeloccity", addVeloccity);
}

// Without a SkillInfo on the same object nothing is subscribed, bBegin stays false and Update does
// nothing.
void SkillFollowToTarget::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillFollowToTarget.Awake", this);
    skillInfo = GetComponent<framework::SkillInfo>();
    if (!skillInfo) return;
    avatar = skillInfo->avatar();
    skillInfo->onBegin.Add(this, "OnBegin", [this] { OnBegin(); });
}

void SkillFollowToTarget::OnBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillFollowToTarget.OnBegin", this);
    curTime = 0.f;
    if (avatar) targetGo = FoeOf(avatar.get());
    framework::PlayerStateManager* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    // Sampled here so that Update reacts only to a change that comes after the begin.
    bulletTime = psm && psm->bulletTime();
    bBegin = true;
    windowShut = false;
}

void SkillFollowToTarget::Update() {
    TAMBLE_PATCH(void, "Tamble.SkillFollowToTarget.Update", this);
    if (!bBegin) return;
    framework::PlayerStateManager* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    const bool now = psm && psm->bulletTime();
    // Acts on the change alone: entering bullet time zeroes the extra velocity once. While it
    // lasts curTime stands still, since only UpdateVeloccity advances it, so the window resumes
    // where it paused.
    if (now != bulletTime) {
        bulletTime = now;
        if (now)
            if (framework::Model* m = ModelOf(avatar.get())) m->addtionVeloccity = glm::vec3(0.f);
    }
    if (!bulletTime) UpdateVeloccity();
}

void SkillFollowToTarget::UpdateVeloccity() {
    TAMBLE_PATCH(void, "Tamble.SkillFollowToTarget.UpdateVeloccity", this);
    curTime += engine::Time::deltaTime();
    framework::PlayerStateManager* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    framework::Model* model = psm ? psm->CurModel() : nullptr;
    if (!model) return;
    if (followStartTime <= curTime && curTime <= followEndTime) {
        glm::vec3 v(0.f);
        if (targetGo) v = targetGo->transform()->position() - psm->transform()->position();
        auto steer = [&](glm::vec3 d) {
            // A zero vector has no direction and normalizing it would give NaN. After this only y
            // keeps its normalized size: an offset of (3, 0, -4) becomes (0.6, 0, -0.8), then (1,
            // 0, -1), which scales addVeloccity per axis.
            if (d != glm::vec3(0.f)) d = glm::normalize(d);
            d.x = Sign(d.x);
            d.z = Sign(d.z);
            model->addtionVeloccity = addVeloccity * d;
        };
        if (targetGo && v.x * avatar->lookAt() < 0.f) {
            // A foe behind does not turn the caster round: it keeps going the way it faces.
            if (glm::length(model->addtionVeloccity) < 1.f) {
                // Mirrors x to the facing side, and only when the model has hardly any extra
                // velocity; otherwise the current push is left as it is.
                v.x = -v.x;
                steer(v);
            }
            return;
        }
        if (targetGo)
            steer(v);
        else
            model->addtionVeloccity = glm::vec3(0.f);
    }
    // Once, when the window closes: zeroed every frame after it, a caster whose tree drives its
    // extra velocity (a rush, a lunge) stood still for as long as the skill object lived.
    if (curTime > followEndTime && !windowShut) {
        model->addtionVeloccity = glm::vec3(0.f);
        windowShut = true;
    }
}

// The handler captures this, so it must be removed before the object goes. Zeroing covers a skill
// destroyed inside its window, which would otherwise leave the caster drifting.
void SkillFollowToTarget::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillFollowToTarget.OnDestroy", this);
    if (skillInfo) skillInfo->onBegin.Remove(this, "OnBegin");
    if (framework::Model* m = ModelOf(avatar.get())) m->addtionVeloccity = glm::vec3(0.f);
}

void SkillJump::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillJump.Awake", this);
    _avatarBase = framework::Util::FindInParents<framework::AvatarBase>(gameObject(), true);
}

void SkillJump::Start() {
    TAMBLE_PATCH(void, "Tamble.SkillJump.Start", this);
    if (_avatarBase) target = FoeOf(_avatarBase.get());
}

// Needs Start to have found a foe. The target's position is read once, so a foe that moves later
// is not chased: 6 units away in x over 0.5 s gives a speed of 12. Height is not aimed at.
void SkillJump::Move(float time) {
    TAMBLE_PATCH(void, "Tamble.SkillJump.Move", this, time);
    if (!_avatarBase || !target || time <= 0.f) return;
    totalTime = time;
    const glm::vec3 from = _avatarBase->transform()->position(), to = target->transform()->position();
    speed.x = (to.x - from.x) / time;
    speed.z = (to.z - from.z) / time;
    curTime = 0.f;
}

void SkillJump::Update() {
    TAMBLE_PATCH(void, "Tamble.SkillJump.Update", this);
    // totalTime starts at -1, which keeps the component idle until Move sets it.
    if (totalTime <= 0.f || curTime > totalTime || !_avatarBase) return;
    const float dt = engine::Time::deltaTime();
    engine::Transform* t = _avatarBase->transform();
    t->SetPosition(t->position() + speed * dt);
    curTime += dt;
    // The skill object is put on the caster's new position, so it travels along with the jump.
    transform()->SetPosition(t->position());
}

void PlayBodyPartAnimation::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.PlayBodyPartAnimation.Visit", this, v);
    v.Visit("boneName", boneName);
    v.Visit("animationName", animationName);
}

void PlayBodyPartAnimation::Awake() {
    TAMBLE_PATCH(void, "Tamble.PlayBodyPartAnimation.Awake", this);
    skillInfo = GetComponent<framework::SkillInfo>();
    if (!skillInfo) return;
    // Caster and part are looked up at each begin, not in Awake; a missing caster, part or
    // Animator just means nothing plays.
    skillInfo->onBegin.Add(this, "OnBegin", [this] {
        framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
        engine::GameObject* part =
            caster ? framework::Util::Find(caster->gameObject(), boneName, true, false) : nullptr;
        if (auto* animator = part ? part->GetComponent<engine::Animator>() : nullptr)
            animator->Play(animationName);
    });
}

void PlayBodyPartAnimation::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.PlayBodyPartAnimation.OnDestroy", this);
    if (skillInfo) skillInfo->onBegin.Remove(this, "OnBegin");
}

}  // namespace Tamble
