/*
 * Runs the great sword's heavy attack, parry and spin as chains of named skills. The key handlers
 * start a chain or note a press or release that came too early, and OnChangeState picks the next
 * link from the animation that has just ended. While "D_2" plays, a coroutine raises
 * heavyAttackStep and swaps the hand effects; TryHeavyAttack turns the step reached into the
 * matching slash and clears the charge. Talents, read once in Awake, decide on the third step, the
 * "D_tulu" follow-up and the length of the spin series.
 */
#include "hero/HeroController_DaJian.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/Util.h"
#include "table.pb.h"

namespace Tamble {

using framework::PlayerState;

namespace {
// Tints of the "FX_dajian_jianqi" effect: red from step two, blue at step three.
const engine::Color kEnergyRed(1.f, 0.18431373f, 0.18431373f, 1.f);
const engine::Color kEnergyBlue(0.23921569f, 0.5882353f, 1.f, 1.f);

// Empties the reference it is given, so calling it again, or on a slot that was not filled, does
// nothing.
void DestroyFx(engine::Ref<engine::GameObject>& fx) {
    if (fx) engine::Destroy(fx.get());
    fx.reset();
}
}  // namespace

void HeroController_DaJian::Awake() {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.Awake", this);
    HeroControllerBase::Awake();
    // Read once, so a talent gained later counts from the next controller that wakes.
    canTuLu = TalentUnlocked(Table::ATTR_NODE_TYPE_JUJIAN_TL);
    canKuangYeZhiXing = TalentUnlocked(Table::ATTR_NODE_TYPE_JUJIAN_KYZX);
    seriesWoLunZhanMaxCount = TalentEffect(Table::ATTR_NODE_TYPE_JUJIAN_WLZ);
}

void HeroController_DaJian::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.OnDestroy", this);
    while (parryGuards_ > 0) LowerParryGuard();
    DestroyFx(fxChargeGO);
    DestroyFx(fxEnegyGO);
    // Last, because lowering a guard calls psm(), which may subscribe this controller; the base
    // then removes that subscription.
    HeroControllerBase::OnDestroy();
}

void HeroController_DaJian::LowerParryGuard() {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.LowerParryGuard", this);
    if (parryGuards_ <= 0) return;
    // Counted down before the machine is looked up, so the loop in OnDestroy ends even when there
    // is no avatar to lower the guard on.
    --parryGuards_;
    if (framework::PlayerStateManager* m = psm())
        if (framework::AvatarBase* a = m->AvatarComponent()) a->SetGodFrontNumber(-1);
}

void HeroController_DaJian::StartWindUp() {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.StartWindUp", this);
    UseSkill("D_1");
    // Set whether or not the cast succeeded, and after it, so that a state change during the cast
    // cannot leave another step behind. A release during "D_1" then finds step one and gives
    // "D_3_1".
    heavyAttackStep = HeavyAttack::Step_One;
}

void HeroController_DaJian::OnKeyDown(engine::KeyCode key) {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.OnKeyDown", this, key);
    HeroControllerBase::OnKeyDown(key);
    framework::PlayerStateManager* m = psm();
    if (!m) return;
    if (key == kDodgeKey) {
        // The guard goes up just when the cast succeeded, and the count goes up with it;
        // OnChangeState lowers it when "gedang" ends.
        if (UseSkill("gedang"))
            if (framework::AvatarBase* a = m->AvatarComponent()) {
                a->SetGodFrontNumber(1);
                ++parryGuards_;
            }
        return;
    }
    if (key != kHeavyAttackKey) return;
    const PlayerState s = m->CurStateType();
    // A press during a normal attack is kept, and OnChangeState acts on it when the attack is
    // over.
    if (s == PlayerState::Attack) {
        heavyAttackButtonDown = true;
    } else if ((s == PlayerState::AttackReset || s == PlayerState::AttackWait) && m->attackIndex() == 2 &&
               canTuLu) {
        UseSkill("D_tulu");
    } else {
        StartWindUp();
    }
}

void HeroController_DaJian::OnKeyUp(engine::KeyCode key) {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.OnKeyUp", this, key);
    HeroControllerBase::OnKeyUp(key);
    if (key != kHeavyAttackKey) return;
    framework::PlayerStateManager* m = psm();
    if (!m) return;
    if (m->CurStateType() == PlayerState::Skill && m->CurModel()) {
        // Letting go in "D_2" strikes at once with the step reached. In "D_1" it is too early, so
        // the release is noted and used when the wind-up ends.
        const std::string& ani = m->CurModel()->curAniName();
        if (ani == "D_2")
            TryHeavyAttack();
        else if (ani == "D_1")
            heavyAttackButtonUp = true;
    }
    // Covers a tap of K within a normal attack. Both flags are then set: the attack ends, "D_1"
    // starts, and at its end the noted release leads straight to "D_3_1" without charging.
    if (heavyAttackButtonDown) heavyAttackButtonUp = true;
}

void HeroController_DaJian::UpdateSkillInput() {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.UpdateSkillInput", this);
    HeroControllerBase::UpdateSkillInput();
    framework::PlayerStateManager* m = psm();
    // True once J is held while "D_zhan_2" plays, and false again when J is let go, so at the end
    // of a spin it tells whether the player wants another.
    if (!key_J_Pressed) {
        rotationAttack = false;
    } else if (m && m->CurStateType() == PlayerState::Skill && m->CurModel() &&
               m->CurModel()->curAniName() == "D_zhan_2") {
        rotationAttack = true;
    }
}

void HeroController_DaJian::OnChangeState(framework::PlayerStateManager* m, PlayerState state) {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.OnChangeState", this, m, state);
    HeroControllerBase::OnChangeState(m, state);
    // The chain follows what was just left, so the decisions rest on the last state and last
    // animation, not on the new state.
    const PlayerState last = m->LastStateType();
    const std::string lastAni = m->CurModel() ? m->CurModel()->lastAniName() : std::string();
    if (last == PlayerState::Skill) {
        if (lastAni == "D_1") {
            if (heavyAttackButtonUp) {
                TryHeavyAttack();
            } else {
                UseSkill("D_2");
                // An earlier charge must stop first, or two routines would both write
                // heavyAttackStep and the effect slots.
                StopCoroutine(longpress);
                longpress = StartCoroutine(HeavyAttackLongPress());
            }
        } else if (lastAni == "D_2") {
            // "D_2" ended without a release, or after one. If the step is already Step_None, this
            // casts nothing and just clears up.
            TryHeavyAttack();
        } else if (lastAni == "gedang") {
            // Done for a parry that caught a hit and for one that did not, so the guard does not
            // outlast the animation.
            LowerParryGuard();
            if (m->successfulDodge) {
                // The answering spin counts as the first. With a maximum of 3, holding J adds a
                // second and a third, then 3 < 3 fails and the count returns to 0. With a maximum
                // of 0 the parry still gives its one spin.
                WoLunZhanCount = 1;
                UseSkill("D_zhan_2");
            }
        } else if (lastAni == "D_zhan_2") {
            if (rotationAttack && WoLunZhanCount < seriesWoLunZhanMaxCount) {
                ++WoLunZhanCount;
                UseSkill("D_zhan_2");
            } else {
                WoLunZhanCount = 0;
            }
        } else if (lastAni == "D_3_1" || lastAni == "D_3_2" || lastAni == "D_3_3") {
            // TryHeavyAttack removes just the charge effect; this one stays on the weapon through
            // the slash and goes here.
            DestroyFx(fxEnegyGO);
        }
    } else if ((last == PlayerState::Attack || last == PlayerState::AttackWait) && heavyAttackButtonDown) {
        // Cleared before the cast, so the same press is not used again if the cast changes the
        // state at once.
        heavyAttackButtonDown = false;
        if (m->attackIndex() == 2 && canTuLu)
            UseSkill("D_tulu");
        else
            StartWindUp();
    } else if (last == PlayerState::Hurt) {
        DestroyFx(fxChargeGO);
        DestroyFx(fxEnegyGO);
    }
}

// Spends the charge whatever UseSkill answers: step, noted release, charge effect and routine are
// reset even if the stamina was short. "D_2" is passed as the skill that the slash may break.
void HeroController_DaJian::TryHeavyAttack() {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.TryHeavyAttack", this);
    switch (heavyAttackStep) {
        case HeavyAttack::Step_Three:
            UseSkill("D_3_3", "D_2");
            break;
        case HeavyAttack::Step_Two:
            UseSkill("D_3_2", "D_2");
            break;
        case HeavyAttack::Step_One:
            UseSkill("D_3_1", "D_2");
            break;
        default:
            break;
    }
    heavyAttackButtonUp = false;
    heavyAttackStep = HeavyAttack::Step_None;
    DestroyFx(fxChargeGO);
    StopCoroutine(longpress);
    longpress = {};
}

// The slot is a member pointer, resolved on arrival through self, so a load that ends after the
// controller is gone touches nothing. The old effect is destroyed on arrival too, so of two
// overlapping loads one effect remains. `then` runs last, with the effect bound and stored.
void HeroController_DaJian::LoadHandEffect(const char* name,
                                           engine::Ref<engine::GameObject> HeroController_DaJian::*slot,
                                           std::function<void(engine::GameObject*)> then) {
    TAMBLE_PATCH(void, "Tamble.HeroController_DaJian.LoadHandEffect", this, name, slot, then);
    engine::Ref<HeroController_DaJian> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "fx", name, [self, slot, then = std::move(then)](std::shared_ptr<engine::TemplateAsset> asset) {
            if (!self || !asset) return;
            engine::GameObject* fx = engine::Instantiate(engine::Template(asset->json()), nullptr);
            if (!fx) return;
            DestroyFx((*self).*slot);
            framework::Util::BindTo(fx->transform(), self->transform(), "wuqi_youshou");
            (*self).*slot = fx;
            if (then) then(fx);
        });
}

// Step one holds from the start, step two from 0.2 of "D_2". Without the talent the blow releases
// itself at 0.4 as "D_3_2"; with it step three comes at 0.6. Letting go at 0.3 therefore gives
// "D_3_2" either way.
engine::Routine HeroController_DaJian::HeavyAttackLongPress() {
    TAMBLE_PATCH_CO("Tamble.HeroController_DaJian.HeavyAttackLongPress", this);
    framework::PlayerStateManager* m = psm();
    if (!m || !m->CurModel()) co_return;
    // Held as a Ref because the machine may be gone by the time a wait resumes.
    engine::Ref<framework::PlayerStateManager> machine(m);
    // Charge steps are read off the normalised time of the charge animation "D_2".
    auto past = [machine](float t) {
        framework::Model* model = machine ? machine->CurModel() : nullptr;
        // A missing model counts as past the mark, so a wait ends instead of hanging.
        return !model || model->AnimationNormalizedTime() >= t;
    };
    heavyAttackStep = HeavyAttack::Step_One;
    DestroyFx(fxChargeGO);
    LoadHandEffect("FX_dajian_chongneng", &HeroController_DaJian::fxChargeGO);

    engine::WaitUntil stepTwo{[past] { return past(0.2f); }};
    co_await stepTwo;
    DestroyFx(fxEnegyGO);
    LoadHandEffect("FX_dajian_jianqi", &HeroController_DaJian::fxEnegyGO,
                   [](engine::GameObject* fx) { framework::Util::SetColor(fx, kEnergyRed); });
    heavyAttackStep = HeavyAttack::Step_Two;

    if (!canKuangYeZhiXing) {
        engine::WaitUntil selfRelease{[past] { return past(0.4f); }};
        co_await selfRelease;
        longpress = {};  // this routine ends here; the release must not stop it from inside
        TryHeavyAttack();
        co_return;
    }
    engine::WaitUntil stepThree{[past] { return past(0.6f); }};
    co_await stepThree;
    // The effect loads asynchronously and may not be there yet; the step rises all the same.
    if (fxEnegyGO) {
        if (auto* animator = fxEnegyGO->GetComponentInChildren<engine::Animator>(true))
            animator->Play("FX_dajian_jianqi_0");
        framework::Util::SetColor(fxEnegyGO.get(), kEnergyBlue);
    }
    // The routine ends here without striking: the slash comes from letting go of K or from the end
    // of "D_2".
    heavyAttackStep = HeavyAttack::Step_Three;
}

}  // namespace Tamble
