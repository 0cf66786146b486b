/*
 * Drives the sword: a dodge, a heavy attack, and a chain of follow-up skills opened by a critical
 * heavy hit. Input and hits mostly set flags, and OnChangeState spends them when the state machine
 * moves on: heavyAttack holds a press made during a normal attack, seriesSkill holds a request for
 * the next "D_A". KuangNuCount limits the chain and starts again at zero with each critical heavy
 * hit that opens one.
 */
#include "hero/HeroController_Jian.h"

#include <glm/geometric.hpp>

#include "app/Game.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/HeroData.h"
#include "table.pb.h"

namespace Tamble {

using framework::PlayerState;

void HeroController_Jian::Awake() {
    TAMBLE_PATCH(void, "Tamble.HeroController_Jian.Awake", this);
    HeroControllerBase::Awake();
    canHuiBiZhongji = TalentUnlocked(Table::ATTR_NODE_TYPE_DANSHOUJIAN_HBZJ);
    canBanYueZhan = TalentUnlocked(Table::ATTR_NODE_TYPE_DANSHOUJIAN_BYZ);
    seriesKuangNuMaxCount = TalentEffect(Table::ATTR_NODE_TYPE_DANSHOUJIAN_KN);
    if (HeroData* record = Game::curHeroData()) {
        // The handler sits in the run's record, so it checks that the controller still exists
        // before calling into it.
        engine::Ref<HeroController_Jian> self(this);
        record->onAttackAvatar.Add(this, "OnAttackAvatar", [self](AvatarData* target, bool isCrit) {
            if (self) self->OnAttackAvatar(target, isCrit);
        });
        // Kept for comparison by address only, so OnDestroy does not unsubscribe from a record
        // that has replaced this one.
        subscribedRecord_ = record;
    }
}

void HeroController_Jian::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.HeroController_Jian.OnDestroy", this);
    // The handler would outlive the controller in the run's record otherwise (a weapon change makes a
    // new controller every time).
    if (HeroData* record = Game::curHeroData(); record && record == subscribedRecord_)
        record->onAttackAvatar.RemoveLast(this, "OnAttackAvatar");
    HeroControllerBase::OnDestroy();
}

// Finds the skill behind a hit by way of the target's hurt info; a missing link on that path means
// the hit opens no chain.
void HeroController_Jian::OnAttackAvatar(AvatarData* target, bool isCrit) {
    TAMBLE_PATCH(void, "Tamble.HeroController_Jian.OnAttackAvatar", this, target, isCrit);
    if (!isCrit || !target || !target->avatar) return;
    framework::PlayerStateManager* targetPsm = target->avatar->PsmNoAdd();
    framework::HitBox* hitBox = targetPsm ? targetPsm->hurtInfo.hitBox.get() : nullptr;
    framework::SkillInfo* skill = hitBox ? hitBox->skillInfo.get() : nullptr;
    if (!skill) return;
    const std::string& name = skill->gameObject()->name;
    if ((name == "D" || name == "D_kuaisu") && seriesKuangNuMaxCount > 0) {
        // With a maximum of 2, the critical hit sets 0, the first "D_A" makes it 1, a press during
        // it is accepted (1 < 2), the second makes it 2, and a further press casts plain "D".
        KuangNuCount = 0;
        seriesSkill = true;
    }
}

void HeroController_Jian::OnKeyDown(engine::KeyCode key) {
    TAMBLE_PATCH(void, "Tamble.HeroController_Jian.OnKeyDown", this, key);
    HeroControllerBase::OnKeyDown(key);
    framework::PlayerStateManager* m = psm();
    if (!m) return;
    if (key == kDodgeKey) {
        if (StrengthCanUse(SHANBI_COST)) {
            // Stamina is paid only when the dodge really starts.
            if (m->TryDodge()) ReduceStrength(SHANBI_COST);
        } else {
            ShowLackStrengthTip();
        }
        return;
    }
    if (key != kHeavyAttackKey) return;
    switch (m->CurStateType()) {
        case PlayerState::Dodge:
            UseSkill(canHuiBiZhongji ? "D_kuaisu" : "D");
            break;
        case PlayerState::Attack:
            // Held until the attack state is left; OnChangeState then casts the skill.
            heavyAttack = true;
            break;
        case PlayerState::AttackReset:
        case PlayerState::AttackWait:
            UseSkill(m->attackIndex() == 2 && canBanYueZhan ? "D_kuaisu" : "D");
            break;
        default: {
            framework::Model* model = m->CurModel();
            if (m->CurStateType() == PlayerState::Skill && model && model->curAniName() == "D_A" &&
                KuangNuCount < seriesKuangNuMaxCount)
                seriesSkill = true;
            else
                UseSkill("D");
        }
    }
}

void HeroController_Jian::OnChangeState(framework::PlayerStateManager* m, PlayerState state) {
    TAMBLE_PATCH(void, "Tamble.HeroController_Jian.OnChangeState", this, m, state);
    HeroControllerBase::OnChangeState(m, state);
    const PlayerState last = m->LastStateType();
    // A request not spent on entering SkillReset must not leak into a later skill.
    if (last == PlayerState::SkillReset) seriesSkill = false;
    if (state == PlayerState::SkillReset && last == PlayerState::Skill && seriesSkill) {
        ++KuangNuCount;
        UseSkill("D_A");
        seriesSkill = false;
    }
    if ((last == PlayerState::Attack || last == PlayerState::AttackWait) && heavyAttack) {
        // Cleared before the cast, so a state change caused by UseSkill finds the press already
        // spent.
        heavyAttack = false;
        UseSkill(m->attackIndex() == 2 && canBanYueZhan ? "D_kuaisu" : "D");
    }
}

void HeroController_Jian::UpdateMovingInput() {
    TAMBLE_PATCH(void, "Tamble.HeroController_Jian.UpdateMovingInput", this);
    HeroControllerBase::UpdateMovingInput();
    framework::PlayerStateManager* m = psm();
    framework::Model* model = m ? m->CurModel() : nullptr;
    if (!model) return;
    framework::SkillInfo* cur = m->skillCur();
    if (m->CurStateType() == PlayerState::Skill && cur && cur->gameObject()->name == "D_A") {
        // Steering works in the first 40% of the "D_A" animation; after that the added speed is
        // zero.
        if (model->AnimationNormalizedTime() > 0.4f) {
            model->addtionVeloccity = glm::vec3(0.f);
        } else {
            const glm::vec3 d = move_dir();
            // Normalizing a zero vector would give NaN, so no input is handled apart. A direction
            // of (3, 0, 4) gives z = 0.8.
            const float z = d == glm::vec3(0.f) ? 0.f : glm::normalize(d).z;
            framework::AvatarAttribute* attr = m->AvatarAttribute();
            const float speedScale = attr ? attr->AvatarAttributeSpeedScanl() : 1.f;
            model->addtionVeloccity = glm::vec3(0.f, 0.f, z * m->runSpeedX * speedScale * m->SpeedUp() * 8.f);
        }
    } else {
        // Outside "D_A" the added speed is cleared, or the last lunge would go on pushing the
        // model.
        model->addtionVeloccity = glm::vec3(0.f);
    }
}

}  // namespace Tamble
