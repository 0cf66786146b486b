/*
 * Drives a creature's animator and its renderers' look, and passes clip events on to the skill in
 * progress. Play and CrossFade record a state's name only once it has started. Freeze and hold are
 * separate flags over one remembered speed, and ApplySpeed combines them. Face textures and tints
 * go through MPBUtil as per-renderer overrides.
 */
#include "framework/avatar/Model.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/MPBUtil.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"

namespace framework {

void Model::Awake() {}

void Model::Visit(engine::FieldVisitor& v) {
    v.Visit("useRootMotion", useRootMotion);
    v.Visit("height", height);
}

engine::Animator* Model::animator() const {
    if (auto* a = GetComponent<engine::Animator>()) return a;
    return GetComponentInChildren<engine::Animator>(true);
}

engine::ControllerPtr Model::controller() const {
    auto* a = animator();
    return a ? a->runtimeAnimatorController() : nullptr;
}

float Model::AnimationNormalizedTime() const {
    auto* a = animator();
    return a ? a->GetCurrentAnimatorStateInfo(0).normalizedTime : 0.f;
}

float Model::CurStateLength() const {
    auto* a = animator();
    return a ? a->GetCurrentAnimatorStateInfo(0).length : 0.f;
}

AvatarBase* Model::avatarBase() const {
    // Looked up again on each call until a parent avatar is found, then kept.
    if (!avatar_) avatar_ = GetComponentInParent<AvatarBase>();
    return avatar_.get();
}

void Model::ApplySpeed() {
    if (auto* a = animator()) a->SetSpeed(freeze_ || held_ ? 0.f : speed_);
}

void Model::SetFreeze(bool freeze) {
    if (freeze == freeze_) return;
    // Speed is read only while neither flag is set, because afterwards the animator reports the 0
    // that ApplySpeed wrote. Held at speed 1.5 and then frozen, it keeps 1.5; ending the hold
    // leaves 0, and ending the freeze restores 1.5.
    if (!freeze_ && !held_)
        if (auto* a = animator()) speed_ = a->speed();
    freeze_ = freeze;
    ApplySpeed();
    // Only a freeze pauses the AI; a hold leaves it running.
    if (auto* av = avatarBase()) av->SetAIRunning(!freeze);
}

void Model::SetAnimationHeld(bool held) {
    if (held == held_) return;
    if (!freeze_ && !held_)
        if (auto* a = animator()) speed_ = a->speed();
    held_ = held;
    ApplySpeed();
}

// Restarting the current state makes both names equal.
void Model::Started(std::string_view name) {
    lastAniName_ = curAniName_;
    curAniName_ = std::string(name);
}

bool Model::Play(std::string_view aniName) {
    return Play(aniName, false);
}

bool Model::Play(std::string_view aniName, bool keepWhenCurrent) {
    auto* a = animator();
    if (!a || !a->HasState(0, aniName)) return false;
    // Leaves both names untouched, as no new state begins. The comparison uses the last name
    // started through this class, not the animator's own state.
    if (keepWhenCurrent && curAniName_ == aniName) return a->Play(aniName);
    if (!a->Play(aniName, 0, 0.f)) return false;
    Started(aniName);
    return true;
}

bool Model::CrossFade(std::string_view aniName, float fadeTime, float speed) {
    if (!Util::CrossFadeAnimation(animator(), aniName, fadeTime, speed)) return false;
    Started(aniName);
    return true;
}

void Model::Stop() {
    // Storing 0 as the remembered speed keeps the animation stopped when a freeze or hold ends
    // later.
    speed_ = 0.f;
    ApplySpeed();
}

bool Model::HasState(std::string_view aniName) const {
    auto* a = animator();
    return a && a->HasState(0, aniName);
}

void Model::ShowFace(Face face) {
    if (!faceRenderer) return;
    std::shared_ptr<engine::Texture> t =
        face == Face::Hurt   ? (face_tex_hurt ? face_tex_hurt : AvatarResourceBase::face_tex_hurt)
        : face == Face::Dead ? face_tex_dead
                             : face_tex_nor;
    // Only the hurt face has a shared fallback; a missing normal or dead texture leaves the
    // present face showing.
    if (t) MPBUtil::MPBSetTexture(faceRenderer.get(), "_MainTex", t);
}

void Model::PushColor(const engine::Color& c) {
    tints_.push_back(c);
    ApplyTint();
}

void Model::RemoveColor(const engine::Color& c) {
    // Takes out the oldest equal entry only, so a colour pushed twice needs two removals.
    auto it = std::find(tints_.begin(), tints_.end(), c);
    if (it == tints_.end()) return;
    tints_.erase(it);
    ApplyTint();
}

void Model::ApplyTint() {
    // An empty stack writes zeros, which overwrites the last flash colour.
    const engine::Color add = tints_.empty() ? engine::Color(0, 0, 0, 0) : tints_.back();
    for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(true))
        MPBUtil::MPBSetColor(r, "_AddColor", add);
}

// Null when the avatar, its state manager or a current skill is missing; the clip events below are
// then dropped.
SkillInfo* Model::RunningSkill() const {
    auto* av = avatarBase();
    auto* psm = av ? av->PsmNoAdd() : nullptr;
    return psm ? psm->CurSkillOrAttack() : nullptr;
}

void Model::HurtBegin(std::string boxName) {
    if (auto* s = RunningSkill()) s->HurtBegin(std::move(boxName));
}
void Model::HurtEnd(std::string boxName) {
    if (auto* s = RunningSkill()) s->HurtEnd(std::move(boxName));
}
void Model::Shadow(std::string param) {
    if (auto* s = RunningSkill()) s->Shadow(std::move(param));
}
void Model::BulletTime_Begin() {
    if (auto* s = RunningSkill()) s->BulletTime_Begin();
}
void Model::BulletTime_End() {
    if (auto* s = RunningSkill()) s->BulletTime_End();
}
void Model::DarkScene_End() {
    if (auto* s = RunningSkill()) s->DarkScene_End();
}

}  // namespace framework
