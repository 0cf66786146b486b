/*
 * Runs one cast of a creature's skill, from its begin through the fixed steps to its end. Awake
 * ties the hit boxes under the object to groups found by object name; Begin resets the state of
 * the cast and starts effects, sound and the object's own clip. Hurt events only queue switches,
 * which Step applies before it advances groups, effects and the clock. EndSkill gives back what
 * the cast holds: bullet time, the dark scene, effects, hit testing and woken boxes. running_
 * guards this path, so Step and EndSkill do nothing outside a cast.
 */
#include "framework/avatar/SkillInfo.h"

#include <limits>

#include "engine/anim/Animation.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reach.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CombatHooks.h"
#include "framework/avatar/EventColor.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/EventSound.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/Shadow.h"
#include "framework/avatar/SkillCoolDown.h"

namespace framework {

void SkillInfo::Visit(engine::FieldVisitor& v) {
    v.Visit("cameraFollow", cameraFollow);
    v.Visit("darkScene", darkScene);
    v.Visit("movable", movable);
    v.Visit("moveSpeed", moveSpeed);
    v.Visit("followPlayer", followPlayer);
    v.Visit("correctSideWall", correctSideWall);
    v.Visit("shadowColor", shadowColor);
    v.Visit("shadowLifeTime", shadowLifeTime);
    v.Visit("shadowFadeOutTime", shadowFadeOutTime);
    v.Visit("cameraShake", cameraShake);
    v.Visit("cameraShakeSize", cameraShakeSize);
    v.Visit("hurtPauseTime", hurtPauseTime);
    v.Visit("bSetDir", bSetDir);
    v.Visit("pauseBeginTime", pauseBeginTime);
    v.Visit("pauseTotalTime", pauseTotalTime);
    v.Visit("everyHitNeedAudio", everyHitNeedAudio);
    v.Visit("lifeTime", lifeTime_);
    v.Visit("DamageLev", damageLev_);
}

void SkillInfo::Awake() {
    eventFX = GetComponent<EventFX>();
    eventSound = GetComponent<EventSound>();
    listEventColor.clear();
    for (EventColor* c : GetComponents<EventColor>()) listEventColor.emplace_back(c);
    useSkillCol_ = GetComponent<engine::BoxCollider>();
    // One group per hit box placed on the skill object; each stays off until its HurtBegin.
    for (HitBox* box : GetComponentsInChildren<HitBox>(true)) {
        box->skillInfo = this;
        auto* group = box->gameObject()->GetComponent<HitBoxGroup>();
        if (!group) group = box->gameObject()->AddComponent<HitBoxGroup>();
        group->SetUp();
        group->AddBox(box);
        group->groupBox = box;
        // The key is the box object's name, the same text HurtBegin and HurtEnd pass, so box names
        // must be unique within a skill: the map holds one group per name.
        groupsByBox_[box->gameObject()->name] = group;
    }
}

// A creature set here takes precedence over the search among the parents; setting null makes the
// next avatar() call search again.
void SkillInfo::SetAvatar(AvatarBase* a) {
    avatar_ = a;
}

AvatarBase* SkillInfo::avatar() const {
    if (!avatar_) avatar_ = GetComponentInParent<AvatarBase>();
    return avatar_.get();
}

bool SkillInfo::CheckAvatar() const {
    if (avatar()) return true;
    // Begin can be tried many times on a skill without a creature, but the error is written once
    // per object.
    if (!missingAvatarLogged_) {
        missingAvatarLogged_ = true;
        engine::Log::Error("Skill \"" + gameObject()->name +
                           "\" has no creature among its parents; it does nothing");
    }
    return false;
}

SkillCoolDown* SkillInfo::CD() {
    if (!cd_) cd_ = GetComponent<SkillCoolDown>();
    // A cool-down added here has a CdTotal of 0, so its Begin leaves it not running until a total
    // is set.
    if (!cd_) cd_ = gameObject()->AddComponent<SkillCoolDown>();
    return cd_.get();
}

// Mirrors the box's direction by the facing taken at Begin: moveDir 1 gives 1 with lookAt_ 1 and
// -1 with lookAt_ -1. A null box gives 0.
int SkillInfo::HitBoxMoveDirVal(const HitBox* hitBox) const {
    return hitBox ? lookAt_ * hitBox->moveDir : 0;
}

void SkillInfo::BeginSkill() {
    // Begin clears direct_, so it can only be set afterwards. A direct cast ends by its life time
    // even when that is 0, which means after its first step.
    if (Begin()) direct_ = true;
}

bool SkillInfo::Begin() {
    if (!CheckAvatar()) return false;
    if (engine::Reach::enabled()) {
        std::string name = gameObject()->name;
        // Copies count under the name of their source: "Fire(Clone)" is noted as "Fire".
        if (const size_t clone = name.find("(Clone)"); clone != std::string::npos) name.erase(clone);
        engine::Reach::Note("skill", name);
    }
    // A cast still running is ended first, so its dark scene request is restored before sceneDark_
    // is overwritten below.
    if (running_) EndSkill();
    AvatarBase* av = avatar();
    // Fixed for the whole cast: a creature that turns later does not change it. A lookAt of 0
    // counts as 1.
    lookAt_ = av->lookAt() >= 0.f ? 1 : -1;
    running_ = true;
    direct_ = false;
    paused_ = false;
    elapsed_ = 0.0;
    curAnimationTime = 0.f;
    pending_.clear();
    // Each cast counts its own victims ("the first creature this swing hurt", the magic ball's charge).
    for (auto& [name, g] : groupsByBox_) {
        if (!g) continue;
        g->Stop();
        g->ClearHurtAvatarCount();
    }
    // A copy is kept because darkScene is a public field: changing it during the cast must not
    // unbalance the Dark and Restore calls.
    sceneDark_ = darkScene;
    if (sceneDark_) CombatHooks::Dark();
    av->ApplyColorEvents(listEventColor);
    if (eventFX) {
        eventFX->avatar = av;
        eventFX->skillInfo = this;
        eventFX->Begin();
    }
    if (eventSound) eventSound->Begin();
    // The object's own clip is its timeline (a copy begun away from its caster has no animator to
    // call its boxes and behaviours by name): it starts over at each begin and runs out by itself.
    if (auto* own = GetComponent<engine::Animation>(); own && !own->clip.empty()) {
        own->Stop();
        own->Play();
    }
    // Raised last, so listeners find the cast running with its effects already started.
    onBegin.Invoke();
    return true;
}

// Switching on wakes an inactive box object and remembers it; switching off puts to sleep only
// objects woken here. A box that was already active stays active, and a second switch on adds no
// second entry. The skill's own object is left alone.
void SkillInfo::SwitchGroup(HitBoxGroup* group, bool on) {
    engine::GameObject* box = group->gameObject();
    if (on && box != gameObject() && !box->activeSelf()) {
        box->SetActive(true);
        woken_.emplace_back(group);
    }
    group->SetTesting(on);
    if (on) return;
    for (auto it = woken_.begin(); it != woken_.end();) {
        if (it->get() == group) {
            box->SetActive(false);
            it = woken_.erase(it);
        } else {
            ++it;
        }
    }
}

void SkillInfo::PutBackWokenBoxes() {
    for (auto& g : woken_)
        if (g) g->gameObject()->SetActive(false);
    woken_.clear();
}

void SkillInfo::EndSkill() {
    if (!running_) return;
    // Cleared before the rest, so a call back into EndSkill from anything below returns at once.
    running_ = false;
    direct_ = false;
    SetBulletTime(false);
    DarkScene_End();
    if (eventFX) eventFX->DestroyAllFX();
    for (auto& [name, g] : groupsByBox_)
        if (g) g->Stop();
    for (auto& g : dynamicGroups_)
        if (g && !g->thrown) g->Stop();
    PutBackWokenBoxes();
    pending_.clear();
}

// A pause stops Step altogether: queued switches wait and the life time does not run. Repeating
// the current value is ignored, so effects and sound hear one call per change.
void SkillInfo::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (eventFX) paused ? eventFX->Pause() : eventFX->Restore();
    if (eventSound) paused ? eventSound->Pause() : eventSound->Restore();
}

void SkillInfo::FixedUpdate() {
    if (running_) Step(engine::Time::fixedDeltaTime());
}

void SkillInfo::Step(float dt) {
    if (!running_ || paused_) return;
    // Drained in the order the events came and before the groups step, so a box switched on here
    // is tested in this same step. A name without a group is dropped.
    while (!pending_.empty()) {
        Switch s = std::move(pending_.front());
        pending_.pop_front();
        if (HitBoxGroup* g = GroupOf(s.boxName)) SwitchGroup(g, s.begin);
    }
    for (auto& [name, g] : groupsByBox_)
        if (g) g->Step(dt);
    for (auto& g : dynamicGroups_)
        if (g) g->Step(dt);
    if (eventFX) eventFX->Step();
    elapsed_ += dt;
    curAnimationTime = static_cast<float>(elapsed_);
    // The margin absorbs rounding in the sum: a life time of 0.1 with steps of 0.02 ends on the
    // fifth step, though the sum may fall just short of 0.1.
    const bool lifeOver = elapsed_ + 1e-6 >= lifeTime_;
    // A cast that is not direct and has a life time of 0 never ends here; it runs until EndSkill
    // is called.
    if (lifeOver && (direct_ || lifeTime_ > 0.f)) EndSkill();
}

HitBoxGroup* SkillInfo::GroupOf(const std::string& boxName) const {
    auto it = groupsByBox_.find(boxName);
    return it == groupsByBox_.end() ? nullptr : it->second.get();
}

// Adds a timed group while the skill is in use. With `col` its object serves as the hit volume and
// damageRadius is not used; without it a trigger sphere of that radius is made under the skill.
HitBoxGroup* SkillInfo::AddHitBoxDynamic(float damageRadius, float beginTime, float duration, bool bomb,
                                         engine::BoxCollider* col, bool multyHurt, bool noDamage) {
    engine::GameObject* go = nullptr;
    if (col) {
        go = col->gameObject();
    } else {
        go = engine::GameObject::Create("HitBoxDynamic");
        go->transform()->SetParent(transform(), false);
        auto* sphere = go->AddComponent<engine::SphereCollider>();
        sphere->radius = damageRadius;
        sphere->SetIsTrigger(true);
    }
    auto* box = go->GetComponent<HitBox>();
    if (!box) box = go->AddComponent<HitBox>();
    box->skillInfo = this;
    auto* group = go->AddComponent<HitBoxGroup>();
    group->SetUp();
    group->AddBox(box);
    group->groupBox = box;
    group->owner = avatar();
    group->bomb = bomb;
    group->multyHurt = multyHurt;
    group->noDamage = noDamage;
    group->InitDynamic(beginTime, duration);
    dynamicGroups_.emplace_back(group);
    return group;
}

// Only queued here, since a clip event can arrive between steps. What is queued outside a cast is
// discarded by the next Begin.
void SkillInfo::HurtBegin(std::string boxName) {
    pending_.push_back({true, std::move(boxName)});
}
void SkillInfo::HurtEnd(std::string boxName) {
    pending_.push_back({false, std::move(boxName)});
}

void SkillInfo::Shadow(std::string param) {
    int count = 0;
    float interval = 0.f;
    AvatarBase* av = avatar();
    if (!running_ || !av || !SkillShadow::GetSkillShadowParam(param, count, interval)) return;
    // The trail sits on the creature's object, not the skill's. A param of "3,0.05" gives three
    // after-images 0.05 seconds apart.
    auto* trail = av->gameObject()->AddComponent<SkillShadow>();
    trail->avatar = av;
    trail->count = count;
    trail->interval = interval;
    trail->color = shadowColor;
    trail->lifeTime = shadowLifeTime;
    trail->fadeOutTime = shadowFadeOutTime;
}

void SkillInfo::SetBulletTime(bool on) {
    // bulletTimeOn_ records that this skill switched it on, so ending a skill that never did
    // leaves the state machine's flag untouched.
    if (on == bulletTimeOn_) return;
    bulletTimeOn_ = on;
    AvatarBase* av = avatar();
    if (auto* psm = av ? av->PsmNoAdd() : nullptr) psm->SetBulletTime(on);
}

void SkillInfo::BulletTime_Begin() {
    if (running_) SetBulletTime(true);  // an event of a skill that has ended starts nothing
}
void SkillInfo::BulletTime_End() {
    SetBulletTime(false);
}
void SkillInfo::DarkScene_End() {
    // Each darkening skill restores its own one request, once.
    if (!sceneDark_) return;
    sceneDark_ = false;
    CombatHooks::Restore();
}

void SkillInfo::OnDestroy() {
    // Destroying the object in the middle of a cast must still release bullet time and the dark
    // scene, which outlive it.
    EndSkill();
}

}  // namespace framework
