/*
 * Plays the states of a controller: one current run, and during a cross-fade a second run that is
 * fading out. Update advances both, sends the current clip's events and curve values to the
 * caller's sinks, and then looks for a transition to take, which starts a fade for the next update
 * to advance. Handlers may call back into the machine while it updates, so runs carry serial
 * numbers and clips and controllers are held by shared pointers. Layer 0 is the one layer there
 * is.
 */
#include "engine/anim/AnimatorMachine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A state without a clip lasts one second.
constexpr float kEmptyStateLength = 1.f;
}  // namespace

void AnimatorMachine::SetController(ControllerPtr controller) {
    controller_ = std::move(controller);
    // Speeds set by state name belong to the old controller, so they go with it. Rebind alone
    // keeps them.
    stateSpeeds_.clear();
    Rebind();
}

// Returns to default parameters and the default state, and is left empty when there is no
// controller. The serial counter carries on, so an event walk under way can tell that its run was
// replaced.
void AnimatorMachine::Rebind() {
    params_.clear();
    current_ = Run{};
    fading_ = Run{};
    fadeDuration_ = fadeElapsed_ = 0.f;
    if (!controller_) return;
    for (const auto& p : controller_->parameters()) {
        Param v{p.type};
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        // A trigger starts unset whatever its default says, or a transition could fire before
        // anyone set it.
        v.b = p.type == AnimatorParameterType::Trigger ? false : p.defaultBool;
        params_.emplace(p.name, v);
    }
    if (const AnimatorState* s = controller_->FindState(controller_->defaultState()))
        current_ = Start(*s, 0.0);
}

float AnimatorMachine::ClipLength(const Run& r) const {
    // A clip of zero length gives 0, while a missing clip gives one second; Info must therefore
    // guard its division.
    return r.clip && r.clip->length > 0.f ? r.clip->length : (r.clip ? 0.f : kEmptyStateLength);
}

// The state's own loop setting wins over the clip. With -1 the clip decides, but a mode that does
// not loop is reduced to Once.
AnimationWrapMode AnimatorMachine::Wrap(const Run& r) const {
    if (!r.state) return AnimationWrapMode::Once;
    if (r.state->loop == 1) return AnimationWrapMode::Loop;
    if (r.state->loop == 0) return AnimationWrapMode::Once;
    return r.clip && r.clip->looping() ? r.clip->wrapMode : AnimationWrapMode::Once;
}

float AnimatorMachine::StateSpeed(const AnimatorState& s) const {
    auto it = stateSpeeds_.find(s.name);
    return it != stateSpeeds_.end() ? it->second : s.speed;
}

// Every start takes a new serial, including the trial runs made only to measure a clip, so serials
// are unique but have gaps.
AnimatorMachine::Run AnimatorMachine::Start(const AnimatorState& s, double time) {
    Run r;
    r.serial = ++serial_;
    r.state = &s;
    r.clip = s.clip.empty() ? nullptr : controller_->FindClip(s.clip);
    r.time = std::max(0.0, time);
    // Events at or before the start time are not delivered when a state starts part-way.
    r.eventTime = time > 0.0 ? time : -1.0;
    return r;
}

bool AnimatorMachine::HasState(int layer, std::string_view state) const {
    return layer == 0 && controller_ && controller_->FindState(std::string(state));
}

bool AnimatorMachine::Play(std::string_view state, int layer, float normalizedTime) {
    // Layer -1 is accepted as well as 0 for playing and fading, though the queries take 0 alone.
    if (layer != 0 && layer != -1) return false;
    if (!controller_) return false;
    const AnimatorState* s = controller_->FindState(std::string(state));
    if (!s) return false;
    // Negative infinity stands for \"no start time given\". In that case a state that already
    // plays goes on undisturbed; with a time given, even 0, it restarts.
    const bool keep = std::isinf(normalizedTime) && normalizedTime < 0.f;
    if (keep && current_.state == s) return true;
    Run r = Start(*s, 0.0);
    // The first run serves to find the clip and its length. A normalised time of 0.5 in a 2 s clip
    // starts the second run at 1 s.
    if (!keep) r = Start(*s, double(std::max(0.f, normalizedTime)) * ClipLength(r));
    current_ = r;
    fading_ = Run{};
    fadeDuration_ = fadeElapsed_ = 0.f;
    return true;
}

// The duration is a share of the current state's length and the offset a share of the target's.
// Fading for 0.25 out of a 2 s clip takes 0.5 s, and an offset of 0.5 into a 4 s clip starts it at
// 2 s. State speeds are left out of both.
bool AnimatorMachine::CrossFade(std::string_view state, float normalizedTransitionDuration, int layer,
                                float normalizedTimeOffset) {
    if (!controller_) return false;
    const AnimatorState* s = controller_->FindState(std::string(state));
    if (!s) return false;
    const float base = current_.state ? ClipLength(current_) : 0.f;
    const bool keep = std::isinf(normalizedTimeOffset) && normalizedTimeOffset < 0.f;
    float offset = kKeepTime;
    if (!keep) offset = std::max(0.f, normalizedTimeOffset) * ClipLength(Start(*s, 0.0));
    return CrossFadeInFixedTime(state, std::max(0.f, normalizedTransitionDuration) * base, layer, offset);
}

bool AnimatorMachine::CrossFadeInFixedTime(std::string_view state, float seconds, int layer,
                                           float fixedTimeOffset) {
    if (layer != 0 && layer != -1) return false;
    if (!controller_) return false;
    const AnimatorState* s = controller_->FindState(std::string(state));
    if (!s) return false;
    const bool keep = std::isinf(fixedTimeOffset) && fixedTimeOffset < 0.f;
    // Fading into the state that already plays changes nothing unless a start time is given.
    if (keep && current_.state == s) return true;
    Run next = Start(*s, keep ? 0.0 : double(std::max(0.f, fixedTimeOffset)));
    // Without a usable duration or a state to fade from, the switch is immediate and ends any fade
    // in progress.
    if (!std::isfinite(seconds) || seconds <= 0.f || !current_.state) {
        current_ = next;
        fading_ = Run{};
        fadeDuration_ = fadeElapsed_ = 0.f;
        return true;
    }
    // Just one run can fade out: starting a new fade during another drops the older outgoing run.
    fading_ = current_;
    current_ = next;
    fadeDuration_ = seconds;
    fadeElapsed_ = 0.f;
    return true;
}

AnimatorStateInfo AnimatorMachine::Info(const Run& r) const {
    AnimatorStateInfo info;
    if (!r.state) return info;
    info.name = r.state->name;
    info.speed = StateSpeed(*r.state);
    info.loop = Wrap(r) == AnimationWrapMode::Loop || Wrap(r) == AnimationWrapMode::PingPong;
    const float len = ClipLength(r);
    const float s = std::fabs(info.speed);
    // The length shown allows for speed: a 2 s clip at speed 0.5 reports 4 s. The normalised time
    // below uses the plain length, because the run time was already scaled as it advanced.
    info.length = s > 0.f ? len / s : len;
    // A state that plays once keeps counting past its end (1.5 is half its length after it ended), so
    // an end test may read "greater than 1".
    info.normalizedTime = len <= 0.f ? 1.f : float(r.time / len);
    return info;
}

AnimatorStateInfo AnimatorMachine::GetCurrentAnimatorStateInfo(int layer) const {
    return layer == 0 ? Info(current_) : AnimatorStateInfo{};
}

bool AnimatorMachine::IsInTransition(int layer) const {
    // The time test also covers a zero duration, so transitionProgress never divides by zero.
    return layer == 0 && fading_.state && fadeElapsed_ < fadeDuration_;
}

AnimatorStateInfo AnimatorMachine::GetFadingStateInfo() const {
    return IsInTransition() ? Info(fading_) : AnimatorStateInfo{};
}

float AnimatorMachine::transitionProgress() const {
    return IsInTransition() ? std::clamp(fadeElapsed_ / fadeDuration_, 0.f, 1.f) : 0.f;
}

bool AnimatorMachine::SetStateSpeed(std::string_view state, float speed) {
    if (!controller_ || !controller_->FindState(std::string(state)) || !std::isfinite(speed)) return false;
    stateSpeeds_[std::string(state)] = speed;
    return true;
}

float AnimatorMachine::GetStateSpeed(std::string_view state) const {
    if (!controller_) return 0.f;
    const AnimatorState* s = controller_->FindState(std::string(state));
    return s ? StateSpeed(*s) : 0.f;
}

// Setters go through this lookup, so a wrong type counts as missing: SetFloat on an int parameter
// returns false and changes nothing.
AnimatorMachine::Param* AnimatorMachine::FindParam(std::string_view name, AnimatorParameterType type) {
    auto it = params_.find(name);
    return it != params_.end() && it->second.type == type ? &it->second : nullptr;
}

const AnimatorMachine::Param* AnimatorMachine::FindParam(std::string_view name) const {
    auto it = params_.find(name);
    return it != params_.end() ? &it->second : nullptr;
}

bool AnimatorMachine::SetFloat(std::string_view name, float v) {
    Param* p = FindParam(name, AnimatorParameterType::Float);
    if (p) p->f = v;
    return p;
}
bool AnimatorMachine::SetInteger(std::string_view name, int v) {
    Param* p = FindParam(name, AnimatorParameterType::Int);
    if (p) p->i = v;
    return p;
}
bool AnimatorMachine::SetBool(std::string_view name, bool v) {
    Param* p = FindParam(name, AnimatorParameterType::Bool);
    if (p) p->b = v;
    return p;
}
// The trigger stays set until a transition that tests it is taken or ResetTrigger clears it; one
// set during a fade waits for the fade to end.
bool AnimatorMachine::SetTrigger(std::string_view name) {
    Param* p = FindParam(name, AnimatorParameterType::Trigger);
    if (p) p->b = true;
    return p;
}
bool AnimatorMachine::ResetTrigger(std::string_view name) {
    Param* p = FindParam(name, AnimatorParameterType::Trigger);
    if (p) p->b = false;
    return p;
}
// Getters do not convert between types; reading an int parameter as a float gives 0.
float AnimatorMachine::GetFloat(std::string_view name) const {
    const Param* p = FindParam(name);
    return p && p->type == AnimatorParameterType::Float ? p->f : 0.f;
}
int AnimatorMachine::GetInteger(std::string_view name) const {
    const Param* p = FindParam(name);
    return p && p->type == AnimatorParameterType::Int ? p->i : 0;
}
bool AnimatorMachine::GetBool(std::string_view name) const {
    const Param* p = FindParam(name);
    return p && (p->type == AnimatorParameterType::Bool || p->type == AnimatorParameterType::Trigger) ? p->b
                                                                                                      : false;
}

void AnimatorMachine::Advance(Run& r, double dt, const EventSink* onEvent) {
    if (!r.state) return;
    const AnimationWrapMode wrap = Wrap(r);
    r.time += dt * StateSpeed(*r.state);
    // Playing backwards stops at the start and does not wrap round to the end.
    if (r.time < 0.0) r.time = 0.0;
    // The event mark only moves forward, so after running backwards, events already passed stay
    // silent until the time exceeds the mark again.
    if (onEvent && *onEvent && r.clip && r.time > r.eventTime) {
        const double from = r.eventTime;
        // The mark moves before any handler runs, and the start of the walk is kept in a local,
        // because a handler may replace this very run.
        r.eventTime = r.time;
        // An event may play another state or replace the controller: the rest of this clip's events
        // are then dropped, and the clip is kept alive until the walk ends.
        const ClipPtr clip = r.clip;
        const unsigned serial = r.serial;
        const EventSink& sink = *onEvent;
        clip->CollectEvents(
            from, r.time,
            [&](const AnimationEvent& e) {
                // A new run has another serial, which silences the rest of the walk.
                if (current_.serial == serial) sink(e);
            },
            wrap);
    } else if (r.time > r.eventTime) {
        // Without a sink or a clip the mark still keeps pace, so a fading run passes its events
        // without sending them.
        r.eventTime = r.time;
    }
}

// An empty list holds, which lets an exit time alone decide.
bool AnimatorMachine::Conditions(const AnimatorTransition& t) const {
    for (const auto& c : t.conditions) {
        const Param* p = FindParam(c.parameter);
        if (!p) return false;
        // All types are compared as floats, with a bool or trigger as 1 or 0: \"greater\" than 0.5
        // holds for a set bool. Equality is exact, with no tolerance.
        const float v = p->type == AnimatorParameterType::Float ? p->f
                        : p->type == AnimatorParameterType::Int ? float(p->i)
                                                                : (p->b ? 1.f : 0.f);
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If:
                ok = p->b;
                break;
            case ConditionMode::IfNot:
                ok = !p->b;
                break;
            case ConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case ConditionMode::Less:
                ok = v < c.threshold;
                break;
            case ConditionMode::Equals:
                ok = v == c.threshold;
                break;
            case ConditionMode::NotEqual:
                ok = v != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// The first match in list order wins, and at most one transition is taken per update. None is
// considered while a fade is running.
void AnimatorMachine::CheckTransitions() {
    if (!controller_ || !current_.state || IsInTransition()) return;
    for (const auto& t : controller_->transitions()) {
        const bool fromAny = t.from == "*";
        if (!fromAny && t.from != current_.state->name) continue;
        // A wildcard does not lead back into the playing state, or it would restart it for as long
        // as its conditions hold.
        if (fromAny && t.to == current_.state->name) continue;
        // A transition with neither conditions nor exit time would fire every frame: never taken.
        if (t.conditions.empty() && !t.hasExitTime) continue;
        // Time is counted from the start of the run and not per loop: an exit time of 0.9 in a 2 s
        // clip is reached at 1.8 s and stays reached in later loops.
        if (t.hasExitTime && Info(current_).normalizedTime < t.exitTime) continue;
        if (!Conditions(t)) continue;
        // Triggers are used up only once every test has passed, and only those this transition
        // names, so a refused transition leaves them set.
        for (const auto& c : t.conditions)
            if (Param* p = FindParam(c.parameter, AnimatorParameterType::Trigger)) p->b = false;
        const std::string to = t.to;
        // Leaving a state restarts the target even when it is the state that plays.
        CrossFadeInFixedTime(to, t.duration, 0, 0.f);
        return;
    }
}

void AnimatorMachine::Update(float dt, const EventSink& onEvent, const CurveSink& onCurve) {
    if (!controller_ || !std::isfinite(dt)) return;
    // Runs point at states inside the controller, so the old one must outlive the step if a
    // handler replaces it.
    const ControllerPtr keep = controller_;
    const double step = double(dt) * speed;
    if (fading_.state) {
        Advance(fading_, step, nullptr);
        // The fade counts the size of the step, so it also finishes when the machine runs
        // backwards; at speed 0 it stands still. The speed of a single state does not affect it.
        fadeElapsed_ += std::fabs(float(step));
        if (fadeElapsed_ >= fadeDuration_) fading_ = Run{};
    }
    Advance(current_, step, &onEvent);
    // Read after the events, so a state started by a handler supplies the curves at its own start
    // time.
    if (onCurve && current_.clip && !current_.clip->curves.empty()) {
        const ClipPtr clip = current_.clip;
        const float local = clip->LocalTime(current_.time, Wrap(current_));
        for (const auto& b : clip->curves) onCurve(b, b.curve.Evaluate(local));
    }
    // Comes last, so exit times see the time just reached and a new state first advances in the
    // next update.
    CheckTransitions();
}

}  // namespace engine
