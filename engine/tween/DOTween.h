#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine {

// The tween manager: creates tweens, steps them once per frame in the Tweens phase, finds them by target.
class DOTween {
public:
    // Defaults taken by tweens when they are created.
    static inline Ease defaultEaseType = Ease::OutQuad;
    static inline LoopType defaultLoopType = LoopType::Restart;
    static inline bool defaultAutoKill = true;
    // When set, new tweens run on unscaled real time (game time scale ignored).
    static inline bool defaultTimeScaleIndependent = false;

    // Generic value tweens through a getter and a setter.
    template <class T>
    static std::shared_ptr<ValueTweener<T>> To(std::function<T()> getter,
                                               std::function<void(const T&)> setter, const T& end,
                                               float duration) {
        auto t = std::make_shared<ValueTweener<T>>(std::move(getter), std::move(setter), end, duration);
        Register(t);
        return t;
    }
    // Float tween from a start value with a setter only (the value is kept by the tween).
    static std::shared_ptr<ValueTweener<float>> To(std::function<void(const float&)> setter, float start,
                                                   float end, float duration);
    // A tween that only waits and then calls back (OnComplete).
    static TweenPtr DelayedCall(float seconds, Tween::Callback callback, bool ignoreTimeScale = true);
    static SequencePtr Sequence();

    // Stepping. Update uses the engine clock; Step takes the deltas (tests, tools).
    static void Update();
    static void Step(float scaledDelta, float unscaledDelta);
    // Registers the Tweens-phase hook with the engine (done on the first tween created).
    static void InstallHook();

    // By target (as given to SetTarget; shortcuts set the component or object they animate).
    static int Kill(const void* target, bool complete = false);
    static int KillAll(bool complete = false);
    static int Complete(const void* target);
    static int Pause(const void* target);
    static int Play(const void* target);
    static bool IsTweening(const void* target, bool alsoCheckIfIsPlaying = false);
    static int TotalActiveTweens();
    static int TotalPlayingTweens();
    // Drops every tween without callbacks and restores the defaults (between tests).
    static void Clear();

    static void Register(const TweenPtr& t);
    static void Unregister(const Tween* t);

private:
    static std::vector<TweenPtr>& Active();
    template <class Fn>
    static int ForTarget(const void* target, Fn fn);
};

}  // namespace engine
