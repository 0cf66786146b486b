#pragma once

#include "hero/HeroControllerBase.h"

namespace Tamble {

class AvatarData;

// The sword: LeftShift dodges for 30 stamina, K casts the heavy attack "D" (the quick "D_kuaisu" out
// of a dodge or after the second normal attack, with their talents), and a critical heavy attack
// starts a chain of "D_A" follow-ups (talent 322).
class HeroController_Jian : public HeroControllerBase {
public:
    static constexpr int SHANBI_COST = 30;
    static constexpr int ZHONGJI_COST = 30;

    bool canHuiBiZhongji = false;
    bool canBanYueZhan = false;
    int seriesKuangNuMaxCount = 0;
    int KuangNuCount = 0;
    bool heavyAttack = false;
    bool seriesSkill = false;

    void Awake() override;
    void OnDestroy() override;

protected:
    void OnKeyDown(engine::KeyCode key) override;
    void UpdateMovingInput() override;
    void OnChangeState(framework::PlayerStateManager* psm, framework::PlayerState state) override;

private:
    void OnAttackAvatar(AvatarData* target, bool isCrit);
    const void* subscribedRecord_ = nullptr;
};

}  // namespace Tamble
