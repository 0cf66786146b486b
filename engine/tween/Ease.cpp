/*
 * Computes easing curves: a progress clamped to 0..1 goes in and an eased progress comes out, with
 * no state kept between calls. For most families a helper gives the ease-in shape, and EaseValue
 * derives the ease-out by mirroring it as 1 - in(1 - t) and the in-out form through InOut. Bounce
 * goes the other way round: its out shape is written out and its in shape mirrored from it.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// Four parabolas that meet at height 1. The first reaches 7.5625 / 2.75² = 1 at t = 1/2.75; the
// later ones dip to 0.75, 0.9375 and 0.984375 and climb back to 1.
float OutBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1.f / d) return n * t * t;
    if (t < 2.f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Plays the curve at half size, then its mirror image. With InQuad, t = 0.25 gives 0.5² * 0.5 =
// 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
float InOut(float t, float (*in)(float)) {
    return t < 0.5f ? in(t * 2.f) * 0.5f : 1.f - in((1.f - t) * 2.f) * 0.5f;
}

float InQuad(float t) {
    return t * t;
}
float InCubic(float t) {
    return t * t * t;
}
float InQuart(float t) {
    return t * t * t * t;
}
float InQuint(float t) {
    return t * t * t * t * t;
}
float InSine(float t) {
    return 1.f - std::cos(t * kPi * 0.5f);
}
float InExpo(float t) {
    // The power alone would give 2^-10, about 0.001, at t = 0, so the start is pinned to an exact
    // 0.
    return t <= 0.f ? 0.f : std::pow(2.f, 10.f * (t - 1.f));
}
float InCirc(float t) {
    return 1.f - std::sqrt(std::max(0.f, 1.f - t * t));
}
float InElastic(float t) {
    // Both ends are returned exactly; the formula leaves a small remainder at 0.
    if (t <= 0.f || t >= 1.f) return t <= 0.f ? 0.f : 1.f;
    // Shifting by a quarter period puts the sine at its extreme when t = 1, so the curve arrives
    // at 1.
    const float period = 0.3f, s = period / 4.f;
    return -std::pow(2.f, 10.f * (t - 1.f)) * std::sin((t - 1.f - s) * (2.f * kPi) / period);
}
float InBounce(float t) {
    return 1.f - OutBounce(1.f - t);
}

}  // namespace

float EaseValue(Ease ease, float t, float overshoot) {
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::Unset:
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return InSine(t);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1.f);
        case Ease::InQuad:
            return InQuad(t);
        case Ease::OutQuad:
            return 1.f - InQuad(1.f - t);
        case Ease::InOutQuad:
            return InOut(t, InQuad);
        case Ease::InCubic:
            return InCubic(t);
        case Ease::OutCubic:
            return 1.f - InCubic(1.f - t);
        case Ease::InOutCubic:
            return InOut(t, InCubic);
        case Ease::InQuart:
            return InQuart(t);
        case Ease::OutQuart:
            return 1.f - InQuart(1.f - t);
        case Ease::InOutQuart:
            return InOut(t, InQuart);
        case Ease::InQuint:
            return InQuint(t);
        case Ease::OutQuint:
            return 1.f - InQuint(1.f - t);
        case Ease::InOutQuint:
            return InOut(t, InQuint);
        case Ease::InExpo:
            return InExpo(t);
        case Ease::OutExpo:
            return 1.f - InExpo(1.f - t);
        case Ease::InOutExpo:
            return InOut(t, InExpo);
        case Ease::InCirc:
            return InCirc(t);
        case Ease::OutCirc:
            return 1.f - InCirc(1.f - t);
        case Ease::InOutCirc:
            return InOut(t, InCirc);
        case Ease::InElastic:
            return InElastic(t);
        case Ease::OutElastic:
            return 1.f - InElastic(1.f - t);
        case Ease::InOutElastic:
            return InOut(t, InElastic);
        case Ease::InBack:
            // Dips below zero first: with the default overshoot, t = 0.5 gives 0.25 * (1.35079 -
            // 1.70158), about -0.088.
            return t * t * ((overshoot + 1.f) * t - overshoot);
        case Ease::OutBack: {
            const float u = 1.f - t;
            return 1.f - u * u * ((overshoot + 1.f) * u - overshoot);
        }
        case Ease::InOutBack: {
            const float s = overshoot * 1.525f;
            if (t < 0.5f) {
                const float u = t * 2.f;
                return 0.5f * u * u * ((s + 1.f) * u - s);
            }
            // Here u runs from -1 to 0. At t = 0.5 both halves give 0.5, so the curve has no jump.
            const float u = t * 2.f - 2.f;
            return 0.5f * (u * u * ((s + 1.f) * u + s) + 2.f);
        }
        case Ease::InBounce:
            return InBounce(t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return InOut(t, InBounce);
    }
    // Reached only by a value outside the enum, which is then treated as linear.
    return t;
}

}  // namespace engine
