#include "framework/avatar/HitBox.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <limits>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/CombatHooks.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/avatar/Config.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/EventSound.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"

namespace framework {

engine::Collider* HitBox::collider() const {
    return GetComponent<engine::Collider>();
}

void HitBox::OnTriggerEnter(engine::Collider* other) {
    if (group_) group_->Touch(this, other);
}

void HitBox::OnTriggerStay(engine::Collider* other) {
    if (group_) group_->Stay(this, other);
}

void HitBox::OnTriggerExit(engine::Collider* other) {
    if (group_) group_->Leave(this, other);
}

void HitBox::BeginRandom() {
    if (!random) return;
    if (!homeKept_) {
        home_ = transform()->localPosition();
        homeRotation_ = transform()->localRotation();
        homeKept_ = true;
    }
    randomStep_ = 0;
    placements_ = 0;
    lifeLeft_ = 0;
    placementLive_ = false;
}

bool HitBox::RandomStep() {
    if (!random) return false;
    if (!homeKept_) BeginRandom();  // made random after its activation began
    const int step = randomStep_++;
    if (placementLive_ && RFrameLife > 0 && --lifeLeft_ < 0) placementLive_ = false;
    const bool inWindow = step >= RFrameBegin && (RFrameEnd <= 0 || step <= RFrameEnd);
    const int every = std::max(1, RFrameDelay);
    if (!inWindow || (step - RFrameBegin) % every != 0 || (RCount > 0 && placements_ >= RCount)) return false;
    ++placements_;
    placementLive_ = true;
    lifeLeft_ = RFrameLife - 1;
    // Draws in this order: x, z, then the turn.
    const float u = engine::Random::Range(-0.5f, 0.5f);
    const float w = engine::Random::Range(-0.5f, 0.5f);
    transform()->SetLocalPosition(home_ +
                                  glm::vec3(RRangeOffsetX + u * RRangeX, 0.f, RRangeOffsetZ + w * RRangeZ));
    if (RRotation) {
        const float turn = engine::Random::Range(0.f, 360.f);
        transform()->SetLocalRotation(homeRotation_ * glm::quat(glm::vec3(0.f, glm::radians(turn), 0.f)));
    }
    return true;
}

void HitBox::Visit(engine::FieldVisitor& v) {
    v.Visit("boomDist", boomDist);
    v.Visit("hockDist", hockDist);
    v.Visit("hurtDist", hurtDist);
    v.Visit("hurtSpeed", hurtSpeed);
    v.Visit("hurtAirDistort", hurtAirDistort);
    v.Visit("hurtMaxHeight", hurtMaxHeight);
    v.Visit("hurtSmoothTime", hurtSmoothTime);
    v.Visit("hurtRecoverTime", hurtRecoverTime);
    v.Visit("damageCount", damageCount);
    int ht = static_cast<int>(hitType);
    v.Visit("hitType", ht);
    if (v.reading()) hitType = static_cast<HitType>(ht < 0 || ht > 2 ? 0 : ht);
    v.Visit("useGroupProp", useGroupProp);
    v.Visit("beginTime", beginTime);
    v.Visit("endTime", endTime);
    v.Visit("loseEffectAfterHit", loseEffectAfterHit);
    v.Visit("moveDir", moveDir);
    v.Visit("damageScale", damageScale);
    v.Visit("useAngelOff", useAngelOff);
    v.Visit("random", random);
    v.Visit("RRotation", RRotation);
    v.Visit("RCount", RCount);
    v.Visit("RFrameDelay", RFrameDelay);
    v.Visit("RFrameLife", RFrameLife);
    v.Visit("RFrameBegin", RFrameBegin);
    v.Visit("RFrameEnd", RFrameEnd);
    v.Visit("RRangeX", RRangeX);
    v.Visit("RRangeZ", RRangeZ);
    v.Visit("RRangeOffsetX", RRangeOffsetX);
    v.Visit("RRangeOffsetZ", RRangeOffsetZ);
}

void HitBoxGroup::SetInside(Target& t, bool inside) {
    if (t.inside != inside) {
        outside_ += inside ? -1 : 1;
        outsideKeysStale_ = true;
    }
    t.inside = inside;
}

void HitBoxGroup::Throw() {
    transform()->SetParent(nullptr, true);
    thrown = true;
}

void HitBoxGroup::Landed() {
    gameObject()->AddComponent<DestroyTimer>()->time = kLandedTime;
}

void HitBoxGroup::SetUp() {
    boxes_.clear();
    targets_.clear();
    outside_ = 0;
    outsideKeysStale_ = true;
    spent_.clear();
    hurtAvatarCount_ = 0;
    testing_ = false;
    timed_ = false;
}

void HitBoxGroup::AddBox(HitBox* box) {
    if (!box) return;
    boxes_.emplace_back(box);
    box->group_ = this;
}

void HitBoxGroup::BeginActivation() {
    spent_.clear();
    soundPlayed_ = false;
    for (auto& [go, t] : targets_) {
        t.hitCount = 0;
        t.sinceHit = 0.f;
        t.hitBy.clear();
    }
    for (auto& b : boxes_)
        if (b) b->BeginRandom();
}

void HitBoxGroup::Replaced(HitBox* box) {
    std::erase_if(spent_, [box](const auto& r) { return !r || r.get() == box; });
    for (auto& [go, t] : targets_) {
        std::erase_if(t.hitBy, [box](const auto& r) { return !r || r.get() == box; });
        // Until the physics step says where the box is now.
        if (boxes_.size() == 1) SetInside(t, false);
    }
}

void HitBoxGroup::InitDynamic(float beginTime, float duration) {
    begin_ = beginTime;
    duration_ = duration;
    elapsed_ = 0.0;
    timed_ = true;
    testing_ = beginTime <= 0.f && duration > 0.f;
    BeginActivation();
}

void HitBoxGroup::SetTesting(bool on) {
    timed_ = false;
    if (on && !testing_) BeginActivation();
    testing_ = on;
}

void HitBoxGroup::Stop() {
    timed_ = false;
    testing_ = false;
}

void HitBoxGroup::Step(float dt) {
    if (timed_) {
        const bool wasTesting = testing_;
        elapsed_ += dt;
        if (duration_ >= std::numeric_limits<float>::max()) {
            testing_ = elapsed_ + 1e-6 >= begin_;
        } else {
            testing_ = elapsed_ + 1e-6 >= begin_ && elapsed_ + 1e-6 < static_cast<double>(begin_) + duration_;
            if (elapsed_ + 1e-6 >= static_cast<double>(begin_) + duration_) timed_ = false;
        }
        if (testing_ && !wasTesting) BeginActivation();
    }
    if (!testing_) return;
    for (auto& b : boxes_)
        if (b && b->RandomStep()) Replaced(b.get());
    HitStep(dt);
}

AvatarBase* HitBoxGroup::Attacker() const {
    if (owner) return owner.get();
    for (const auto& b : boxes_)
        if (b && b->skillInfo) return b->skillInfo->avatar();
    return nullptr;
}

const HitBoxGroup::Target* HitBoxGroup::FindTarget(const AvatarBase* avatar) const {
    for (const auto& [go, t] : targets_)
        if (go && t.avatar.get() == avatar) return &t;
    return nullptr;
}

void HitBoxGroup::Touch(HitBox* box, engine::Collider* other) {
    if (!other) return;
    onHit.Invoke(other);
    if (IsDestroying()) return;  // a handler may end the group (the rolling ball)
    auto* target = other->GetComponentInParent<AvatarBase>();
    if (!target || target == Attacker()) return;
    engine::GameObject* go = target->gameObject();
    Target* rec = nullptr;
    for (auto& [key, t] : targets_)
        if (key.get() == go) rec = &t;
    if (!rec) {
        targets_.emplace_back(go, Target{});
        ++outside_;  // a new record starts outside
        outsideKeysStale_ = true;
        rec = &targets_.back().second;
        rec->avatar = target;
        rec->psm = target->PsmNoAdd();
    }
    SetInside(*rec, true);
    // A touch in an active window is tested at once; the step goes on testing it while it stays.
    if (testing_) HitTest(*rec, box);
}

void HitBoxGroup::Stay(HitBox* box, engine::Collider* other) {
    // Only a target the box has left needs its stay; in a busy room nearly every stay finds all its
    // targets inside, and the owner lookup below (a cast per component up the hierarchy) is their cost.
    if (outside_ == 0 || !other) return;
    // A target is keyed by its avatar's object, which is the other's own or one above it: when none of
    // those is a target outside, the owner lookup would find nothing to bring back.
    if (outsideKeysStale_) {
        outsideKeys_.clear();
        for (const auto& [key, t] : targets_)
            if (!t.inside && key) outsideKeys_.push_back(key.get());
        std::sort(outsideKeys_.begin(), outsideKeys_.end());
        outsideKeysStale_ = false;
    }
    // A key whose object has gone may share its address with a newer object: that only costs the
    // lookup below, which compares live records.
    bool mayBeOutside = false;
    for (const engine::GameObject* go = other->gameObject(); go && !mayBeOutside; go = go->parentObject())
        mayBeOutside = std::binary_search(outsideKeys_.begin(), outsideKeys_.end(), go);
    if (!mayBeOutside) return;
    auto* target = other ? other->GetComponentInParent<AvatarBase>() : nullptr;
    if (!target || target == Attacker()) return;
    for (auto& [key, t] : targets_)
        if (key.get() == target->gameObject() && !t.inside) {
            // Back inside after a placement moved the box (no enter comes for what it still covers).
            SetInside(t, true);
            if (testing_) HitTest(t, box);
            return;
        }
}

void HitBoxGroup::Leave(HitBox* /*box*/, engine::Collider* other) {
    auto* target = other ? other->GetComponentInParent<AvatarBase>() : nullptr;
    if (!target) return;
    for (auto& [key, t] : targets_)
        if (key.get() == target->gameObject()) SetInside(t, false);
}

void HitBoxGroup::HitStep(float dt) {
    // Snapshot: a hit can destroy a target or raise handlers that touch the group.
    for (size_t i = 0; i < targets_.size(); ++i) {
        if (!testing_) return;
        if (!targets_[i].first || !targets_[i].second.avatar) continue;
        Target& t = targets_[i].second;
        t.sinceHit += dt;
        if (!t.inside) continue;
        for (size_t b = 0; b < boxes_.size() && i < targets_.size(); ++b)
            if (boxes_[b]) HitTest(targets_[i].second, boxes_[b].get());
    }
    if (std::erase_if(targets_, [](const auto& e) { return !e.first || !e.second.avatar; }) > 0)
        outsideKeysStale_ = true;
    outside_ = static_cast<int>(
        std::count_if(targets_.begin(), targets_.end(), [](const auto& e) { return !e.second.inside; }));
}

HurtInfo HitBoxGroup::MakeHurtInfo(const HitBox* box, AvatarBase* target) const {
    const HitBox* p = box->useGroupProp && groupBox ? groupBox.get() : box;
    HurtInfo info;
    info.srcAvatar = Attacker();
    info.hitBox = const_cast<HitBox*>(box);
    info.hurtAirDistort = p->hurtAirDistort;
    info.hurtSpeed = p->hurtSpeed;
    info.hurtMaxHeight = p->hurtMaxHeight;
    info.hurtSmoothTime = p->hurtSmoothTime;
    info.hurtRecoverTimeTotal = p->hurtRecoverTime;
    info.isUpHurt = p->hurtAirDistort > 0.f;
    info.damagePercent = p->damageCount;
    SkillInfo* skill = box->skillInfo.get();
    if (skill) {
        info.hurtLev = skill->DamageLev();
        info.hurtPauseTime = skill->hurtPauseTime;
        info.cameraShake = skill->cameraShake;
    }
    // moveDir 0 (explosions) pushes away from the box; otherwise along the skill's facing.
    int dir = skill && p->moveDir != 0 ? skill->HitBoxMoveDirVal(p) : 0;
    if (dir == 0) {
        const float dx = target->transform()->position().x - box->transform()->position().x;
        dir = dx >= 0.f ? 1 : -1;
    }
    info.boxDir = dir;
    info.hurtDir = dir;
    const float dist = p->boomDist + p->hurtDist - p->hockDist;
    info.moveDist = glm::vec3(dist * static_cast<float>(dir), 0.f, 0.f);
    if (p->useAngelOff) {
        // The push keeps the angle from the box to the target on the floor: a blast throws outwards.
        glm::vec3 away = target->transform()->position() - box->transform()->position();
        away.y = 0.f;
        if (glm::length(away) > 1e-4f)
            info.moveDist = glm::normalize(away) * dist;  // a pull (dist < 0) comes in
    }
    if (AvatarBase* a = Attacker()) info.weaponHurtSoundName = a->weaponHurtSoundName;
    // Effect and sound by damage level; a level past the list takes its last pair.
    const auto& pairs = Config::current.hurtFXSound;
    if (!pairs.empty()) {
        const auto& pair =
            pairs[std::min<size_t>(static_cast<size_t>(std::max(info.hurtLev, 0)), pairs.size() - 1)];
        info.hurtFXName = pair.fxName;
        info.hurtSoundName = pair.soundName;
    }
    // A skill's own hurt lists win over the shared pair: one of them, drawn in this order.
    auto pick = [](const std::vector<std::string>& names) {
        return names[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(names.size())))];
    };
    if (skill && skill->eventFX && !skill->eventFX->hurtFxList.empty())
        info.hurtFXName = pick(skill->eventFX->hurtFxList);
    if (skill && skill->eventSound && !skill->eventSound->hurtSoundList.empty())
        info.hurtSoundName = pick(skill->eventSound->hurtSoundList);
    return info;
}

bool HitBoxGroup::HitTest(Target& t, HitBox* box) {
    AvatarBase* target = t.avatar.get();
    // Dead or inside its protection after a hit: not hurt now, so the box stays unused on it.
    if (!target || !box || !box->live() || target->Dead() || target->isProtecting()) return false;
    for (const auto& s : spent_)
        if (s.get() == box) return false;
    const bool hitBefore =
        std::any_of(t.hitBy.begin(), t.hitBy.end(), [box](const auto& r) { return r.get() == box; });
    if (hitBefore && !(multyHurt && t.sinceHit + 1e-6f >= kRehitInterval)) return false;
    const HitBox* p = box->useGroupProp && groupBox ? groupBox.get() : box;
    PlayerStateManager* psm = t.psm.get();
    if (p->hitType != HitType::All && psm) {
        const PlayerState s = psm->CurStateType();
        const bool inAir = s == PlayerState::AirHurt || s == PlayerState::AirHurtDown;
        if ((p->hitType == HitType::Land) == inAir) return false;
    }
    if (!hitBefore) t.hitBy.emplace_back(box);
    t.sinceHit = 0.f;
    if (box->loseEffectAfterHit) spent_.emplace_back(box);
    if (noDamage) return true;
    // Front is the side the target faces.
    const float dx = box->transform()->position().x - target->transform()->position().x;
    const bool fromFront = (dx >= 0.f) == (target->lookAt() >= 0.f);
    if ((fromFront && target->godFront()) || (!fromFront && target->godBack())) {
        target->OnGodDodge();
        return true;
    }
    const HurtInfo info = MakeHurtInfo(box, target);
    // Counted before the handlers run: they may touch the group and move its records.
    const int index = t.hitCount++;
    engine::Ref<HitBoxGroup> self(this);
    engine::Ref<AvatarBase> keep(target);
    engine::Ref<PlayerStateManager> targetPsm(psm);
    if (psm) psm->Hurt(info);
    if (keep) keep->OnDamage(Attacker(), box, index);
    if (!self) return true;
    if (index == 0) ++hurtAvatarCount_;
    AvatarBase* attacker = Attacker();
    PlayerStateManager* own = attacker ? attacker->PsmNoAdd() : nullptr;
    if (own) own->onHitTarget.Invoke(targetPsm.get(), this);
    if (keep && !info.hurtFXName.empty())
        AvatarResourceBase::PlayFX(info.hurtFXName, keep->transform(), glm::vec3(0.f, 1.f, 0.f), false, 1.f);
    // One hurt sound per activation of the group (a sweep through a crowd is one sound), or one a hit.
    SkillInfo* hitSkill = box->skillInfo.get();
    if (!soundPlayed_ || (hitSkill && hitSkill->everyHitNeedAudio)) {
        soundPlayed_ = true;
        if (!info.hurtSoundName.empty()) AvatarResourceBase::SoundEffectBegin(info.hurtSoundName);
        if (keep)
            if (auto cry = keep->hurtSound()) AvatarResourceBase::SoundEffectBegin(cry);
    }
    // The weight of the hit: the attacker's skill holds for its pause time, the camera shakes the
    // skill's shake, and a creature that asks for it gets the hit slow motion.
    SkillInfo* skill = box->skillInfo.get();
    if (own && info.hurtPauseTime > 0.f) own->HitPause(info.hurtPauseTime);
    if (skill && info.cameraShake > 0.f) CombatHooks::Shake(skill->cameraShakeSize);
    if (keep && keep->hitSlowMotion()) CombatHooks::SlowMotion(kHitSlowMotionTime);
    return true;
}

}  // namespace framework
