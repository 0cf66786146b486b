/*
 * Keeps the list of live tweens and moves it forward once per frame. Registering a tween appends
 * it to the list and puts a hook into the engine's Tweens phase; the hook reads the scaled and
 * unscaled deltas and passes them to the step. Stepping and the queries by target walk a copy of
 * the list, because a tween's callbacks may register, unregister or clear tweens meanwhile. Tweens
 * nested in a sequence are passed over, since their sequence drives them.
 */
#include "engine/tween/DOTween.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"

namespace engine {

// Built on first use, so code that runs during static initialisation already finds a usable list.
std::vector<TweenPtr>& DOTween::Active() {
    static std::vector<TweenPtr> active;
    return active;
}

TAMBLE_REGISTER_RESET("engine.tween", [] { DOTween::Clear(); });

void DOTween::Register(const TweenPtr& t) {
    if (!t) return;
    InstallHook();
    Active().push_back(t);
}

void DOTween::InstallHook() {
    // Adding the same key again keeps the hook in place, so this is cheap and survives Engine::Reset.
    Engine::Instance().AddHook(FramePhase::Tweens, "engine.tween", [] { DOTween::Update(); });
}

void DOTween::Update() {
    Step(Time::deltaTime(), Time::unscaledDeltaTime());
}

void DOTween::Unregister(const Tween* t) {
    auto& a = Active();
    a.erase(std::remove_if(a.begin(), a.end(), [t](const TweenPtr& p) { return p.get() == t; }), a.end());
}

std::shared_ptr<ValueTweener<float>> DOTween::To(std::function<void(const float&)> setter, float start,
                                                 float end, float duration) {
    // Getter and setter share this one float, so the getter returns the last value written,
    // beginning with start.
    auto value = std::make_shared<float>(start);
    auto t = std::make_shared<ValueTweener<float>>([value] { return *value; },
                                                   [value, setter = std::move(setter)](const float& v) {
                                                       *value = v;
                                                       if (setter) setter(v);
                                                   },
                                                   end, duration);
    Register(t);
    return t;
}

TweenPtr DOTween::DelayedCall(float seconds, Tween::Callback callback, bool ignoreTimeScale) {
    // The wait is the tween's duration, not its delay. OnComplete holds a single callback, so
    // setting another on the returned tween replaces this one.
    auto t = To([](const float&) {}, 0.f, 1.f, seconds);
    t->SetEase(Ease::Linear).SetUpdate(ignoreTimeScale).OnComplete(std::move(callback));
    return t;
}

SequencePtr DOTween::Sequence() {
    auto s = std::make_shared<engine::Sequence>();
    Register(s);
    return s;
}

void DOTween::Step(float scaledDelta, float unscaledDelta) {
    // Tweens created during the step wait for the next one.
    std::vector<TweenPtr> snapshot = Active();
    for (auto& t : snapshot) {
        // Tested for each tween as it comes up, since one stepped earlier in the pass may have
        // killed or nested it.
        if (t->IsNested() || !t->IsActive()) continue;
        t->Advance(t->IsIndependentUpdate() ? unscaledDelta : scaledDelta);
    }
    // Killed tweens stay in the list until this point. The snapshot still holds a reference, so
    // erasing here doesn't destroy the tweens just stepped.
    auto& a = Active();
    a.erase(
        std::remove_if(a.begin(), a.end(), [](const TweenPtr& p) { return !p->IsActive() || p->IsNested(); }),
        a.end());
}

template <class Fn>
int DOTween::ForTarget(const void* target, Fn fn) {
    std::vector<TweenPtr> snapshot = Active();
    int n = 0;
    for (auto& t : snapshot) {
        // A null target matches every tween, which is why the public calls that take a target turn
        // null away first.
        if (!t->IsActive() || t->IsNested() || (target && t->target() != target)) continue;
        if (fn(*t)) ++n;
    }
    return n;
}

int DOTween::Kill(const void* target, bool complete) {
    if (!target) return 0;
    return ForTarget(target, [complete](Tween& t) {
        t.Kill(complete);
        return true;
    });
}

int DOTween::KillAll(bool complete) {
    return ForTarget(nullptr, [complete](Tween& t) {
        t.Kill(complete);
        return true;
    });
}

int DOTween::Complete(const void* target) {
    if (!target) return 0;
    return ForTarget(target, [](Tween& t) {
        if (t.IsComplete() || t.Loops() < 0) return false;  // an endless tween has no end
        t.Complete();
        return true;
    });
}

int DOTween::Pause(const void* target) {
    if (!target) return 0;
    return ForTarget(target, [](Tween& t) {
        if (!t.IsPlaying()) return false;
        t.Pause();
        return true;
    });
}

int DOTween::Play(const void* target) {
    if (!target) return 0;
    return ForTarget(target, [](Tween& t) {
        if (t.IsPlaying()) return false;
        t.Play();
        // Play can refuse, for instance on a completed tween, so only tweens that really resumed
        // are counted.
        return t.IsPlaying();
    });
}

bool DOTween::IsTweening(const void* target, bool alsoCheckIfIsPlaying) {
    if (!target) return false;
    return ForTarget(target,
                     [alsoCheckIfIsPlaying](Tween& t) { return !alsoCheckIfIsPlaying || t.IsPlaying(); }) > 0;
}

int DOTween::TotalActiveTweens() {
    return ForTarget(nullptr, [](Tween&) { return true; });
}

int DOTween::TotalPlayingTweens() {
    return ForTarget(nullptr, [](Tween& t) { return t.IsPlaying(); });
}

void DOTween::Clear() {
    // A tween whose handle a caller still keeps survives this, but is no longer stepped.
    Active().clear();
    defaultEaseType = Ease::OutQuad;
    defaultLoopType = LoopType::Restart;
    defaultAutoKill = true;
    defaultTimeScaleIndependent = false;
}

}  // namespace engine
