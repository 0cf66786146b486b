/*
 * Holds the playback logic of a tween and the timeline of a sequence. Advance uses up the delay
 * and turns a frame delta into a position; GotoFull applies it by clamping, starting the tween if
 * needed, finding the loop, calling ApplyLoopPosition and firing callbacks. Complete jumps through
 * GotoFull as well. A sequence is itself a tween whose ApplyLoopPosition moves its children
 * through their GotoFull, bypassing their Advance. A callback may kill the tween or release its
 * last handle, so the code keeps a handle and tests the killed flag before going on.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/DOTween.h"

namespace engine {

namespace {
// Stands for the total length of an endless tween.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Frame deltas are floats: a position this close to a boundary counts as on it.
constexpr double kSnap = 1e-5;
}  // namespace

// The defaults are copied at creation, so changing them later affects new tweens only.
Tween::Tween()
    : ease_(DOTween::defaultEaseType),
      loopType_(DOTween::defaultLoopType),
      independentUpdate_(DOTween::defaultTimeScaleIndependent),
      autoKill_(DOTween::defaultAutoKill) {}

Tween& Tween::SetEase(Ease ease, float overshoot) {
    ease_ = ease == Ease::Unset ? DOTween::defaultEaseType : ease;
    overshoot_ = overshoot;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (started_ || nested_ || killed_) return *this;
    // Any negative count means endless and is stored as -1, while 0 becomes 1. The count is locked
    // once the tween has started or is nested, because a sequence has already used it to work out
    // its own length.
    loops_ = loops < 0 ? -1 : std::max(1, loops);
    loopType_ = type;
    return *this;
}

Tween& Tween::SetLoops(int loops) {
    return SetLoops(loops, loopType_);
}

Tween& Tween::SetDelay(float seconds) {
    if (started_ || nested_ || killed_) return *this;
    // Locked like the loop count: the delay is part of the length a sequence reserves for a child.
    delay_ = std::max(0.f, seconds);
    return *this;
}

Tween& Tween::SetUpdate(bool independentUpdate) {
    independentUpdate_ = independentUpdate;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (!started_) relative_ = relative;
    return *this;
}

// The base ignores the call and just keeps the chain going.
Tween& Tween::From(bool) {
    return *this;
}

Tween& Tween::SetTarget(const void* target, std::function<bool()> alive) {
    target_ = target;
    alive_ = std::move(alive);
    return *this;
}

Tween& Tween::SetId(std::string id) {
    id_ = std::move(id);
    return *this;
}

Tween& Tween::OnStart(Callback cb) {
    // The comma operator stores the callback, then yields *this. Each slot holds one callback, so
    // a second call replaces the first.
    return onStart_ = std::move(cb), *this;
}
Tween& Tween::OnUpdate(Callback cb) {
    return onUpdate_ = std::move(cb), *this;
}
Tween& Tween::OnStepComplete(Callback cb) {
    return onStepComplete_ = std::move(cb), *this;
}
Tween& Tween::OnComplete(Callback cb) {
    return onComplete_ = std::move(cb), *this;
}
Tween& Tween::OnKill(Callback cb) {
    return onKill_ = std::move(cb), *this;
}
Tween& Tween::OnRewind(Callback cb) {
    return onRewind_ = std::move(cb), *this;
}

double Tween::Total() const {
    return loops_ < 0 ? kInf : double(duration_) * loops_;
}

float Tween::Duration(bool includeLoops) const {
    return includeLoops ? float(Total()) : duration_;
}

float Tween::Elapsed(bool includeLoops) const {
    if (includeLoops || duration_ <= 0.f) return float(position_);
    // Subtracts the finished loops, but never the last one, so a finished tween reports a full
    // loop and not 0. With duration 2 and 3 loops at position 6, this gives 6 - 2 * 2 = 2.
    return float(position_ -
                 double(std::min(completedLoops_, loops_ < 0 ? completedLoops_ : loops_ - 1)) * duration_);
}

float Tween::ElapsedPercentage(bool includeLoops) const {
    const float d = includeLoops ? float(Total()) : duration_;
    // Without a length there is nothing to divide by, so progress is 1 once complete and 0 before.
    if (d <= 0.f) return complete_ ? 1.f : 0.f;
    // An endless tween has no overall fraction and reports 0.
    if (std::isinf(d)) return 0.f;
    return std::clamp(Elapsed(includeLoops) / d, 0.f, 1.f);
}

float Tween::EasedProgress(float loopPosition) const {
    if (duration_ <= 0.f) return 1.f;
    return EaseValue(ease_, loopPosition / duration_, overshoot_);
}

// Returns false if the tween is now dead, in which case the caller must stop at once.
bool Tween::Fire(const Callback& cb) {
    if (cb) {
        auto keep = weak_from_this().lock();  // callbacks may drop the last handle
        cb();
    }
    return !killed_;
}

void Tween::KillSilently() {
    killed_ = true;
    playing_ = false;
}

void Tween::Play() {
    if (killed_ || nested_ || playing_) return;
    // A tween at its end can only be played backwards, and one back at its start only forwards.
    if (complete_ && !backwards_) return;
    if (backwards_ && position_ <= 0.f && started_) return;
    playing_ = true;
}

void Tween::Pause() {
    if (!killed_ && !nested_) playing_ = false;
}

void Tween::PlayForward() {
    if (killed_ || nested_) return;
    backwards_ = false;
    if (!complete_) Play();
}

void Tween::PlayBackwards() {
    if (killed_ || nested_) return;
    backwards_ = true;
    if (position_ > 0.f) {
        // Leaving the end makes the tween completable again, so OnComplete can fire a second time.
        complete_ = false;
        Play();
    }
}

void Tween::Complete(bool withCallbacks) {
    if (killed_ || nested_ || complete_) return;
    if (!TargetAlive()) return KillSilently();
    // An endless tween has no end; jumping to the end of its loop would overwrite what the caller set.
    if (loops_ < 0) return;
    auto keep = weak_from_this().lock();  // callbacks may drop the last handle
    // Counts the delay as spent, so playing on later doesn't wait for it again.
    delayElapsed_ = delay_;
    // This silences only callbacks placed on a sequence's timeline; the tween's own, such as
    // OnComplete, still fire.
    skipTimelineCallbacks_ = !withCallbacks;
    GotoFull(Total(), true);
    skipTimelineCallbacks_ = false;
}

void Tween::Kill(bool complete) {
    if (killed_ || nested_) return;
    if (complete) {
        Complete();
        // With auto-kill on, completing has already killed the tween and run OnKill, which must
        // not run twice.
        if (killed_) return;
    }
    // Marked dead before the callback, so a Kill called from within OnKill returns at once.
    KillSilently();
    if (onKill_) {
        auto keep = weak_from_this().lock();  // callbacks may drop the last handle
        onKill_();
    }
}

void Tween::Advance(float dt) {
    if (killed_ || !playing_) return;
    if (!TargetAlive()) return KillSilently();
    if (delayElapsed_ < delay_ && !backwards_) {
        delayElapsed_ += dt;
        if (delayElapsed_ < delay_) return;
        // Time beyond the delay goes into the tween. With a delay of 0.5, 0.4 already waited and a
        // delta of 0.25, about 0.15 is left to play.
        dt = float(delayElapsed_ - delay_);
        delayElapsed_ = delay_;
    }
    auto keep = weak_from_this().lock();  // callbacks may drop the last handle
    if (backwards_) {
        GotoFull(std::max(0.0, position_ - dt), false);
        if (!killed_ && position_ <= 0.f) {
            playing_ = false;
            Fire(onRewind_);
        }
    } else {
        GotoFull(position_ + dt, true);
    }
}

void Tween::GotoFull(double position, bool forward) {
    if (killed_) return;
    if (!TargetAlive()) return KillSilently();
    const double total = Total();
    const bool finite = loops_ >= 0;
    position = std::clamp(position, 0.0, total);
    if (finite && position >= total - kSnap) position = total;
    if (position <= kSnap) position = 0.0;
    // Startup waits for the first evaluation, which for a tween stepped by Advance comes after its
    // delay.
    if (!started_) {
        started_ = true;
        Startup();
        if (!Fire(onStart_)) return;
    }
    const int oldLoops = completedLoops_;
    position_ = position;
    const bool atEnd = finite && position >= total;
    int loopIndex = 0;
    double local = 0.0;
    if (duration_ <= 0.f) {
        loopIndex = atEnd ? std::max(0, loops_ - 1) : 0;
        completedLoops_ = atEnd ? loops_ : 0;
    } else {
        // Adding kSnap keeps a quotient just under a whole number from being rounded down a loop
        // too far.
        completedLoops_ = atEnd ? loops_ : int(std::floor(position / duration_ + kSnap));
        loopIndex = atEnd ? loops_ - 1 : completedLoops_;
        local = std::clamp(position - double(loopIndex) * duration_, 0.0, double(duration_));
        // Arriving exactly on a loop boundary shows the end of the loop just finished.
        if (forward && loopIndex > 0 && local <= kSnap) {
            --loopIndex;
            local = duration_;
        }
    }
    // Odd loops of a yoyo run in reverse: with duration 2, local 0.5 is shown as 1.5. The
    // direction handed on below flips with it.
    const bool mirrored = loopType_ == LoopType::Yoyo && (loopIndex % 2 == 1);
    // A zero-length tween shows its end value as soon as it is evaluated (EasedProgress gives 1).
    const float loopPos = float(mirrored ? duration_ - local : local);
    ApplyLoopPosition(loopPos, loopIndex, forward != mirrored);
    if (killed_) return;
    if (!Fire(onUpdate_)) return;
    // A long step can finish several loops, and each gets its callback. Moving backwards lowers
    // the count, so none fire.
    for (int i = oldLoops; i < completedLoops_; ++i)
        if (!Fire(onStepComplete_)) return;
    if (!atEnd) complete_ = false;
    if (atEnd && !complete_) {
        // Set before the callback, so a Complete called from inside it does nothing.
        complete_ = true;
        if (!nested_) playing_ = false;
        if (!Fire(onComplete_)) return;
        // Nested tweens are spared, because their sequence may rewind and play them again.
        if (autoKill_ && !nested_) Kill();
    }
}

// ---------------------------------------------------------------- Sequence

Sequence::Sequence() {
    // The sequence eases its own timeline position, so any other ease would distort the timing of
    // all its children.
    ease_ = Ease::Linear;
}

float Sequence::Entry::Length() const {
    if (!tween) return 0.f;
    // A delay of 0.5 with 3 loops of 1 second takes 3.5. An endless tween counts as one loop.
    const float once = tween->loops_ < 0 ? tween->duration_ : float(tween->Total());
    return tween->delay_ + once;
}

bool Sequence::CanNest(const TweenPtr& t) const {
    // A tween can join only one timeline, and only before either has started, since lengths and
    // positions are fixed from then on.
    return !started_ && !killed_ && t && t.get() != this && !t->killed_ && !t->nested_ && !t->started_;
}

bool Sequence::Add(float start, const TweenPtr& t) {
    if (!CanNest(t)) return false;
    t->nested_ = true;
    // Nested endless loops play once inside the timeline.
    if (t->loops_ < 0) t->loops_ = 1;
    Entry e;
    e.start = std::max(0.f, start);
    e.tween = t;
    entries_.push_back(e);
    lastAddStart_ = e.start;
    // The timeline only grows: at length 2, inserting 0.5 seconds at 1 leaves it at 2, while
    // inserting 3 seconds there makes it 4.
    duration_ = std::max(duration_, e.start + e.Length());
    // Done after the entry has taken its own handle, so leaving the manager's list can't destroy
    // the tween. From here on only the sequence moves it.
    DOTween::Unregister(t.get());
    return true;
}

bool Sequence::Append(const TweenPtr& t) {
    return Add(duration_, t);
}
bool Sequence::Join(const TweenPtr& t) {
    return Add(lastAddStart_, t);
}
bool Sequence::Insert(float position, const TweenPtr& t) {
    return Add(position, t);
}

bool Sequence::AppendInterval(float seconds) {
    if (started_ || killed_) return false;
    // A Join after an interval therefore starts with the gap, not after it.
    lastAddStart_ = duration_;
    duration_ += std::max(0.f, seconds);
    return true;
}

bool Sequence::AppendCallback(Callback cb) {
    return InsertCallback(duration_, std::move(cb));
}

bool Sequence::InsertCallback(float position, Callback cb) {
    if (started_ || killed_ || !cb) return false;
    Entry e;
    e.start = std::max(0.f, position);
    e.callback = std::move(cb);
    entries_.push_back(std::move(e));
    // The last add position is left alone, so a Join after a callback still lines up with the
    // tween before it.
    duration_ = std::max(duration_, position);
    return true;
}

void Sequence::Drive(Entry& e, float sequencePosition, bool forward, bool quiet) {
    Tween& t = *e.tween;
    if (t.killed_) return;
    const double local = double(sequencePosition) - e.start;

    // Converts timeline time to the child's own time. For a child starting at 1 with a delay of
    // 0.5, sequence position 2 gives 2 - 1 - 0.5 = 0.5.
    const double inner = std::clamp(local - t.delay_, 0.0, t.Total());
    if (!t.started_ && (!forward || local < t.delay_ - kSnap)) return;  // not reached yet
    // A child that hasn't moved is skipped, so one that has ended doesn't fire OnUpdate while the
    // rest plays on. Position 0 going forward is let through.
    if (t.started_ && std::abs(inner - t.position_) <= kSnap * 0.1 && (inner > 0.0 || !forward)) return;
    // A nested sequence jumps over its own callbacks when its parent does.
    const bool wasQuiet = t.skipTimelineCallbacks_;
    t.skipTimelineCallbacks_ = quiet;
    auto keep = e.tween;  // a callback may clear the timeline
    t.GotoFull(inner, forward);
    t.skipTimelineCallbacks_ = wasQuiet;
}

void Sequence::Sweep(float pos) {
    if (pos >= lastPosition_) {
        const float from = lastPosition_;
        // Stored before any callback runs, so a sweep started from inside one doesn't begin at the
        // old position.
        lastPosition_ = pos;
        for (auto& e : entries_) {
            if (killed_) return;
            if (e.tween)
                Drive(e, pos, true, skipTimelineCallbacks_);
            else if (e.start > from && e.start <= pos + kSnap && !skipTimelineCallbacks_)
                Fire(e.callback);
        }
    } else {
        lastPosition_ = pos;
        // Going back, entries are undone last to first, so where several drive one property the
        // earliest has the final word. Timeline callbacks don't fire in this direction.
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (killed_) return;
            if (it->tween) Drive(*it, pos, false, skipTimelineCallbacks_);
        }
    }
}

void Sequence::ApplyLoopPosition(float loopPosition, int loopIndex, bool forward) {
    auto keep = weak_from_this().lock();  // callbacks may drop the last handle
    // The ease bends the timeline position itself; a sequence without length stays at 0.
    const float pos = duration_ > 0.f ? EasedProgress(loopPosition) * duration_ : 0.f;
    if (loopIndex > lastLoop_ && loopType_ != LoopType::Yoyo && forward) {
        // Finish the loop that ended, then rewind the children: their callbacks are due again.
        Sweep(duration_);
        for (auto it = entries_.rbegin(); it != entries_.rend() && !killed_; ++it)
            if (it->tween && it->tween->started_) it->tween->GotoFull(0.f, false);
        // Lies below any possible start, so callbacks placed at 0 fire again in the new loop.
        lastPosition_ = -1.f;
    }
    lastLoop_ = loopIndex;
    if (!killed_) Sweep(pos);
}

}  // namespace engine
