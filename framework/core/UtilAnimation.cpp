// Apart from Util.cpp: the animation and render headers both declare engine::WrapMode.
#include "engine/anim/Animator.h"
#include "framework/core/Util.h"

namespace framework {

bool Util::PlayAnimation(engine::Animator* animator, std::string_view stateName) {
    return animator && animator->Play(stateName);
}

bool Util::CrossFadeAnimation(engine::Animator* animator, std::string_view stateName, float fadeSeconds,
                              float speed) {
    if (!animator || !animator->HasState(0, stateName)) return false;
    // The target always starts at its beginning: a one-shot state entered again must play again.
    animator->SetStateSpeed(stateName, speed);
    return animator->CrossFadeInFixedTime(stateName, fadeSeconds, 0, 0.f);
}

bool Util::SetAnimationSpeed(engine::Animator* animator, std::string_view stateName, float speed) {
    return animator && animator->SetStateSpeed(stateName, speed);
}

}  // namespace framework
