#pragma once

namespace engine {

// Easing curves: map a progress 0..1 to an eased progress (0 at 0, 1 at 1; Back and Elastic overshoot).
enum class Ease {
    Unset,  // takes the tweening default when a tween is created
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Overshoot of the Back eases.
inline constexpr float kDefaultOvershoot = 1.70158f;

// Eased progress for t in 0..1 (t is clamped). Unset behaves as Linear here.
float EaseValue(Ease ease, float t, float overshoot = kDefaultOvershoot);

}  // namespace engine
