// Apart from Util.cpp: the animation and render headers both declare engine::WrapMode.
#include "engine/anim/Animator.h"
#include "framework/core/Util.h"

namespace framework {

bool Util::PlayAnimation(engine::Animator* animator, std::string_view stateName) {
    return animator && animator->Play(stateName);
}

bool Util::CrossFadeAnimation(engine::Animator* animator, std::string_view stateName,
                              float normalizedTransitionDuration, float normalizedTimeOffset) {
    return animator && animator->CrossFade(stateName, normalizedTransitionDuration, 0, normalizedTimeOffset);
}

bool Util::SetAnimationSpeed(engine::Animator* animator, std::string_view stateName, float speed) {
    return animator && animator->SetStateSpeed(stateName, speed);
}

}  // namespace framework
