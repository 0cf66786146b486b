/*
 * Plays one named clip at a time and reports progress through callbacks. Play and Stop set up
 * states_; Update moves the enabled state on, then calls events, curves and the end callback in
 * that order. A callback may call back into the player, so Update compares playSerial_ with the
 * value it started from to notice a new Play or Stop and leave the old run.
 */
#include "engine/anim/AnimationPlayer.h"

#include <algorithm>

namespace engine {

bool AnimationPlayer::AddClip(ClipPtr clip, std::string name) {
    if (!clip) return false;
    if (name.empty()) name = clip->name;
    for (auto& s : states_) {
        if (s.name == name) {
            // Speed and enabled are kept, so a state that was playing goes on from the start of
            // the new clip. eventTime -1 makes events at time 0 count again.
            s.clip = std::move(clip);
            s.time = 0.0;
            s.eventTime = -1.0;
            return true;
        }
    }
    AnimationState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    states_.push_back(std::move(s));
    return true;
}

ClipPtr AnimationPlayer::GetClip(std::string_view name) const {
    for (const auto& s : states_)
        if (s.name == name) return s.clip;
    return nullptr;
}

// The pointer goes into states_ and may dangle after AddClip adds a new name.
AnimationState* AnimationPlayer::GetState(std::string_view name) {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

bool AnimationPlayer::Play(std::string_view name) {
    AnimationState* target = GetState(name);
    if (!target) return false;
    for (auto& s : states_) {
        if (&s == target || !s.enabled) continue;
        s.enabled = false;
        s.time = 0.0;
        s.eventTime = -1.0;
    }
    if (!target->enabled) {
        target->enabled = true;
        target->time = 0.0;
        target->eventTime = -1.0;
        ++playSerial_;
    }
    return true;
}

bool AnimationPlayer::Play() {
    if (states_.empty()) return false;
    return Play(defaultClip.empty() ? std::string_view(states_.front().name) : std::string_view(defaultClip));
}

void AnimationPlayer::Stop() {
    for (auto& s : states_) {
        s.enabled = false;
        s.time = 0.0;
        s.eventTime = -1.0;
    }
    ++playSerial_;
}

void AnimationPlayer::Stop(std::string_view name) {
    if (AnimationState* s = GetState(name)) {
        s->enabled = false;
        s->time = 0.0;
        s->eventTime = -1.0;
        ++playSerial_;
    }
}

bool AnimationPlayer::IsPlaying(std::string_view name) const {
    for (const auto& s : states_)
        if (s.name == name) return s.enabled;
    return false;
}

bool AnimationPlayer::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
}

void AnimationPlayer::Update(float dt, const EventSink& onEvent, const CurveSink& onCurve,
                             const EndSink& onEnd) {
    auto it = std::find_if(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
    if (it == states_.end() || !it->clip) return;
    // Callbacks may add clips, play or stop: work on copies and find the state again by name.
    const std::string name = it->name;
    const ClipPtr clip = it->clip;
    const unsigned serial = playSerial_;
    const bool once = clip->wrapMode == AnimationWrapMode::Once;
    const bool clamp = once || clip->wrapMode == AnimationWrapMode::ClampForever;
    double time = std::max(0.0, it->time + double(dt) * it->speed);
    // Frame deltas are floats: a hair short of the end counts as the end.
    if (clamp && time >= double(clip->length) - 1e-6) time = clip->length;
    const double from = it->eventTime;
    it->time = time;
    // Stored before the callbacks, which may reset this state or move states_. eventTime only
    // grows within one play: going back from 1.0 to 0.8 and on to 1.1 delivers just the events
    // after 1.0.
    if (time > from) it->eventTime = time;
    if (onEvent && time > from) {
        clip->CollectEvents(from, time, [&](const AnimationEvent& e) {
            if (playSerial_ == serial) onEvent(e);
        });
    }
    if (playSerial_ != serial) return;
    if (onCurve && !clip->curves.empty()) {
        const float local = clip->LocalTime(time);
        for (const auto& b : clip->curves) onCurve(b, b.curve.Evaluate(local));
    }
    if (playSerial_ != serial || !once || time < clip->length) return;
    AnimationState* s = GetState(name);
    if (!s) return;
    // Reset before onEnd, so that onEnd can start the clip again and not have it switched off
    // afterwards.
    s->enabled = false;
    s->time = 0.0;
    s->eventTime = -1.0;
    ++playSerial_;
    if (onEnd) onEnd(name);
}

}  // namespace engine
