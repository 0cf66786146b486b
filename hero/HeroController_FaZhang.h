#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "hero/HeroControllerBase.h"

namespace framework {
class AvatarBase;
}
namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace Tamble {

class SkillMagicBall;

// The staff: LeftShift raises a god shield for 1 s (30 stamina), K casts the magic ball "D".
class HeroController_FaZhang : public HeroControllerBase {
public:
    static constexpr int HUDUN_COST = 30;
    static constexpr int ZHONGJI_COST = 45;

    float godTimeDuration = 1.f;
    float godTimeFadeOutDuration = 0.3f;
    engine::Ref<engine::GameObject> fxGodShield;
    bool canTakeBack = false;
    bool usingGodShield = false;
    // Balls of the heavy skill, oldest first; each adds itself at its skill's begin and leaves when it
    // explodes, is disabled or ends its delay without a throw.
    std::vector<engine::Ref<SkillMagicBall>> m_AliveMagicBalls;

    void FinishGodShield();
    void TweenProperty(engine::MeshRenderer* r);

    void Awake() override;
    void OnDestroy() override;

protected:
    void OnKeyDown(engine::KeyCode key) override;

private:
    engine::Routine GodShield();
    // The creature whose guards the shield raised, lowered once by FinishGodShield.
    engine::Ref<framework::AvatarBase> guarded_;
};

}  // namespace Tamble
