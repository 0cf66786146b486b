/*
 * Casts copies of a named skill on a timer. A begin of the own skill reaches the subclass's
 * OnBegin, which picks the bone or foe and calls StartRepeat; the routine then loops through Cast,
 * which begins a copy and hands it to setSkillTransform for placing. The base Awake must have
 * found the avatar first, since without it OnBegin does nothing and the routine ends before
 * casting.
 */
#include "hero/SkillRepeat.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"
#include "hero/CasterMovement.h"

namespace Tamble {

void SkillRepeat::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillRepeat.Visit", this, v);
    v.Visit("shootDelay", shootDelay);
    v.Visit("delay", delay);
    v.Visit("lifeTime", lifeTime);
    v.Visit("repeatForever", repeatForever);
    v.Visit("repeatSkillName", repeatSkillName);
}

void SkillRepeat::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillRepeat.Awake", this);
    avatar = GetComponentInParent<framework::AvatarBase>();
}

void SkillRepeat::SubscribeBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillRepeat.SubscribeBegin", this);
    if (auto* info = GetComponent<framework::SkillInfo>()) {
        // Removing first keeps a second call from leaving two subscriptions, which would start two
        // routines per begin.
        info->onBegin.Remove(this, "OnBegin");
        info->onBegin.Add(this, "OnBegin", [this] { OnBegin(); });
    }
}

void SkillRepeat::StartRepeat() {
    TAMBLE_PATCH(void, "Tamble.SkillRepeat.StartRepeat", this);
    StartCoroutine(Repeat());
}

engine::Routine SkillRepeat::Repeat() {
    TAMBLE_PATCH_CO("Tamble.SkillRepeat.Repeat", this);
    // The first cast comes after delay, one frame and a full shootDelay: with delay 2 and
    // shootDelay 1, just past 3 seconds, then about every second.
    engine::WaitForSeconds before{delay};
    co_await before;
    engine::NextFrame oneMore;
    co_await oneMore;
    for (;;) {
        engine::WaitForSeconds interval{shootDelay};
        co_await interval;
        // Looked up only after the waits, then kept. The first slot with the name wins; if none
        // matches, Cast does nothing and a repeating routine searches again next round.
        if (!repeatSkillInfo) {
            framework::PlayerStateManager* psm = avatar ? avatar->PsmNoAdd() : nullptr;
            if (!psm) co_return;
            for (const auto& slot : psm->skillList)
                if (slot.skillInfo && slot.skillInfo->gameObject()->name == repeatSkillName) {
                    repeatSkillInfo = slot.skillInfo;
                    break;
                }
        }
        // Checked before the cast too: a caster that died during the wait casts nothing more.
        if (!avatar || avatar->Dead()) co_return;
        Cast();
        if (!repeatForever || !avatar || avatar->Dead()) co_return;
    }
}

void SkillRepeat::Cast() {
    TAMBLE_PATCH(void, "Tamble.SkillRepeat.Cast", this);
    if (!repeatSkillInfo) return;
    engine::GameObject* copy = engine::Instantiate(repeatSkillInfo->gameObject(), transform());
    auto* info = copy ? copy->GetComponent<framework::SkillInfo>() : nullptr;
    if (!info) return;
    // 0 leaves the template's own life time in place. A negative value is passed on but gets no
    // destroy timer; 2 sets both to 2 seconds.
    if (lifeTime != 0.f) {
        info->SetLifeTime(lifeTime);
        // A timeline that ended leaves its object behind: a caster repeating forever would fill the
        // room with spent copies.
        if (lifeTime > 0.f) copy->AddComponent<framework::DestroyTimer>()->time = lifeTime;
    }
    // The caster has to be set before the begin, because begin handlers such as missileControl's
    // look up the foe through it. Placement comes last, so the copy begins while still under this
    // component.
    info->SetAvatar(avatar.get());
    info->BeginSkill();
    ++repeats;
    setSkillTransform(copy);
}

void UseRepeatSkill::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UseRepeatSkill.Visit", this, v);
    SkillRepeat::Visit(v);
    v.Visit("BoneName", BoneName);
}

void UseRepeatSkill::Awake() {
    TAMBLE_PATCH(void, "Tamble.UseRepeatSkill.Awake", this);
    SkillRepeat::Awake();
    SubscribeBegin();
}

void UseRepeatSkill::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.UseRepeatSkill.OnDestroy", this);
    if (auto* info = GetComponent<framework::SkillInfo>()) info->onBegin.Remove(this, "OnBegin");
}

void UseRepeatSkill::OnBegin() {
    TAMBLE_PATCH(void, "Tamble.UseRepeatSkill.OnBegin", this);
    if (!avatar) return;
    // A name that is not found clears the bone, and copies then fall back to this component's
    // position.
    if (!BoneName.empty()) bone = framework::Util::Find(avatar->gameObject(), BoneName, true, false);
    StartRepeat();
}

void UseRepeatSkill::setSkillTransform(engine::GameObject* clone) {
    TAMBLE_PATCH(void, "Tamble.UseRepeatSkill.setSkillTransform", this, clone);
    if (!clone) return;
    engine::Transform* t = clone->transform();
    if (bone) {
        t->SetRotation(bone->transform()->rotation());
        t->SetPosition(bone->transform()->position());
    } else {
        t->SetPosition(transform()->position());
    }
    t->SetParent(nullptr, true);
}

void SkillAimed::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillAimed.Awake", this);
    SkillRepeat::Awake();
    skill = GetComponent<framework::SkillInfo>();
    SubscribeBegin();
}

void SkillAimed::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillAimed.OnDestroy", this);
    if (skill) skill->onBegin.Remove(this, "OnBegin");
}

void SkillAimed::OnBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillAimed.OnBegin", this);
    if (!avatar) return;
    // The foe is chosen once per begin, but its position is read at each cast, so later copies
    // land where it has moved to.
    targetGo = FoeOf(avatar.get());
    StartRepeat();
}

void SkillAimed::setSkillTransform(engine::GameObject* clone) {
    TAMBLE_PATCH(void, "Tamble.SkillAimed.setSkillTransform", this, clone);
    // A routine started directly through StartRepeat has not passed OnBegin; with no target the
    // copy stays a child of this component.
    if (!clone || !targetGo) return;
    clone->transform()->SetParent(nullptr, true);
    clone->transform()->SetPosition(targetGo->transform()->position());
}

}  // namespace Tamble
