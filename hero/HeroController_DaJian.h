#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "hero/HeroControllerBase.h"

namespace engine {
class GameObject;
}

namespace Tamble {

// The great sword: LeftShift parries ("gedang", a caught hit answers with a spin), K winds up "D_1"
// and, held, charges "D_2" through up to three steps; letting go releases "D_3_1".."D_3_3".
class HeroController_DaJian : public HeroControllerBase {
public:
    enum class HeavyAttack { Step_None = 0, Step_One = 1, Step_Two = 2, Step_Three = 3, Step_End = 4 };

    static constexpr int GEDANG_COST = 30;
    static constexpr int ZHONGJI_COST = 30;

    bool heavyAttackButtonUp = false;
    bool heavyAttackButtonDown = false;
    bool rotationAttack = true;
    HeavyAttack heavyAttackStep = HeavyAttack::Step_One;
    bool canTuLu = false;
    bool canKuangYeZhiXing = false;
    int seriesWoLunZhanMaxCount = 0;
    int WoLunZhanCount = 0;
    engine::RoutineHandle longpress;
    engine::Ref<engine::GameObject> fxChargeGO, fxEnegyGO;

    void TryHeavyAttack();

    void Awake() override;
    void OnDestroy() override;

protected:
    void OnKeyDown(engine::KeyCode key) override;
    void OnKeyUp(engine::KeyCode key) override;
    void UpdateSkillInput() override;
    void OnChangeState(framework::PlayerStateManager* psm, framework::PlayerState state) override;

private:
    engine::Routine HeavyAttackLongPress();
    void StartWindUp();
    void LowerParryGuard();
    // Loads an effect of bundle "fx" and binds it to the weapon hand; `slot` keeps it.
    void LoadHandEffect(const char* name, engine::Ref<engine::GameObject> HeroController_DaJian::*slot,
                        std::function<void(engine::GameObject*)> then = {});

    // Front-guard raises of parries not yet lowered, so a controller destroyed mid-parry lowers
    // exactly what it raised.
    int parryGuards_ = 0;
};

}  // namespace Tamble
