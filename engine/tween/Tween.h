#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/tween/Ease.h"
#include "engine/tween/TweenMath.h"

namespace engine {

enum class LoopType { Restart, Yoyo, Incremental };

class Sequence;

// One animated change over time: a value tween (Tweener) or a timeline of tweens (Sequence).
// Handles are shared pointers; a killed tween stays a valid handle that ignores every call.
// Positions are in seconds of the tween's own clock, delay excluded.
class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Settings. Calls after the tween has started or has been nested are ignored where they
    // would change its timeline (loops, delay), as the timeline of a running sequence is fixed.
    Tween& SetEase(Ease ease, float overshoot = kDefaultOvershoot);
    Tween& SetLoops(int loops, LoopType type);  // loops -1: endless
    Tween& SetLoops(int loops);                 // keeps the loop type (the default one)
    Tween& SetDelay(float seconds);
    Tween& SetUpdate(bool independentUpdate);  // true: unscaled real time
    Tween& SetAutoKill(bool autoKill);
    // Relative end value (end = start + given value). Value tweens only.
    virtual Tween& SetRelative(bool relative = true);
    // Starts from the given value and goes to the current one; the start is applied at once.
    virtual Tween& From(bool isRelative = false);
    // Target identity for DOTween::Kill(target) and friends; when alive() turns false the tween stops
    // silently.
    Tween& SetTarget(const void* target, std::function<bool()> alive = {});
    Tween& SetId(std::string id);

    Tween& OnStart(Callback cb);
    Tween& OnUpdate(Callback cb);
    Tween& OnStepComplete(Callback cb);
    Tween& OnComplete(Callback cb);
    Tween& OnKill(Callback cb);
    Tween& OnRewind(Callback cb);

    // Control. Nested tweens are driven by their sequence and ignore these.
    void Play();
    void Pause();
    void PlayForward();
    void PlayBackwards();
    // Goes to the end and raises OnComplete. An endless tween has no end: nothing happens. A sequence
    // jumps over the callbacks of its timeline unless withCallbacks (its tweens still reach their ends).
    void Complete(bool withCallbacks = false);
    // Stops for good; with complete, Complete() first (so an endless tween stays where it is). OnKill is
    // raised once.
    void Kill(bool complete = false);

    bool IsActive() const { return !killed_; }
    bool IsPlaying() const { return !killed_ && playing_; }
    bool IsComplete() const { return complete_; }
    bool IsBackwards() const { return backwards_; }
    bool IsNested() const { return nested_; }
    bool IsIndependentUpdate() const { return independentUpdate_; }
    float Duration(bool includeLoops = true) const;  // infinity for endless loops
    float Elapsed(bool includeLoops = true) const;
    float ElapsedPercentage(bool includeLoops = true) const;
    int CompletedLoops() const { return completedLoops_; }
    int Loops() const { return loops_; }
    float Delay() const { return delay_; }
    const void* target() const { return target_; }
    const std::string& id() const { return id_; }
    bool TargetAlive() const { return !alive_ || alive_(); }

    // One step of the tween's clock (the manager calls it; tests may too).
    void Advance(float dt);

protected:
    Tween();
    // First time the tween is evaluated: capture start values.
    virtual void Startup() {}
    // Sets the values for a position within one loop (already mirrored for yoyo), 0..duration.
    virtual void ApplyLoopPosition(float loopPosition, int loopIndex, bool forward) = 0;
    float EasedProgress(float loopPosition) const;

    float duration_ = 0.f;
    Ease ease_ = Ease::Unset;
    float overshoot_ = kDefaultOvershoot;
    LoopType loopType_ = LoopType::Restart;
    int loops_ = 1;
    bool relative_ = false;
    bool started_ = false;
    bool killed_ = false;

private:
    friend class Sequence;
    friend class DOTween;
    void GotoFull(double position, bool forward);
    void KillSilently();
    bool Fire(const Callback& cb);  // false when the callback killed the tween
    double Total() const;           // loops included; infinity for endless

    float delay_ = 0.f;
    // Kept in double so that a run of 1/40 s frames lands on the end of a tween in the frame it should.
    double delayElapsed_ = 0.0;
    double position_ = 0.0;  // loops included, delay excluded
    int completedLoops_ = 0;
    bool playing_ = true;
    bool backwards_ = false;
    bool complete_ = false;
    bool nested_ = false;
    bool independentUpdate_ = false;
    bool autoKill_ = true;
    bool skipTimelineCallbacks_ = false;  // set while Complete jumps a sequence over its callbacks
    const void* target_ = nullptr;
    std::function<bool()> alive_;
    std::string id_;
    Callback onStart_, onUpdate_, onStepComplete_, onComplete_, onKill_, onRewind_;
};

using TweenPtr = std::shared_ptr<Tween>;

// A tween of one value reached through a getter and a setter.
template <class T>
class ValueTweener : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;
    ValueTweener(Getter getter, Setter setter, const T& end, float duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), endInput_(end) {
        duration_ = duration;
    }
    Tween& From(bool isRelative = false) override {
        if (started_ || killed_ || !TargetAlive()) return *this;
        const T current = getter_();
        start_ = isRelative ? TweenMath<T>::Add(current, endInput_) : endInput_;
        end_ = current;
        fromSet_ = true;
        setter_(start_);
        return *this;
    }
    const T& startValue() const { return start_; }
    const T& endValue() const { return end_; }

protected:
    void Startup() override {
        if (fromSet_) return;
        start_ = getter_();
        end_ = relative_ ? TweenMath<T>::Add(start_, endInput_) : endInput_;
    }
    void ApplyLoopPosition(float loopPosition, int loopIndex, bool) override {
        T a = start_, b = end_;
        if (loopType_ == LoopType::Incremental && loopIndex > 0) {
            const T step = TweenMath<T>::Sub(end_, start_);
            a = TweenMath<T>::Add(a, TweenMath<T>::Scale(step, float(loopIndex)));
            b = TweenMath<T>::Add(b, TweenMath<T>::Scale(step, float(loopIndex)));
        }
        setter_(TweenMath<T>::Lerp(a, b, EasedProgress(loopPosition)));
    }

    Getter getter_;
    Setter setter_;
    T endInput_;
    T start_{};
    T end_{};
    bool fromSet_ = false;
};

// A timeline of tweens and callbacks at fixed positions.
class Sequence : public Tween {
public:
    Sequence();
    // Each returns false and changes nothing when the sequence has started or the tween cannot be nested
    // (null, killed, already nested, itself).
    bool Append(const TweenPtr& t);
    bool Join(const TweenPtr& t);  // starts with the tween added last
    bool Insert(float position, const TweenPtr& t);
    bool AppendInterval(float seconds);
    bool AppendCallback(Callback cb);
    bool InsertCallback(float position, Callback cb);

protected:
    void ApplyLoopPosition(float loopPosition, int loopIndex, bool forward) override;

private:
    struct Entry {
        float start = 0.f;
        TweenPtr tween;     // null for a callback
        Callback callback;  // only for callbacks
        float Length() const;
    };
    bool CanNest(const TweenPtr& t) const;
    bool Add(float start, const TweenPtr& t);
    static void Drive(Entry& e, float sequencePosition, bool forward, bool quiet);
    void Sweep(float position);

    std::vector<Entry> entries_;
    float lastAddStart_ = 0.f;
    float lastPosition_ = -1.f;  // -1: nothing applied yet (callbacks at 0 still due)
    int lastLoop_ = 0;
};

using SequencePtr = std::shared_ptr<Sequence>;

}  // namespace engine
