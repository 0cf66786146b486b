#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

// One clip of a legacy animation and how far it has played.
struct AnimationState {
    std::string name;
    ClipPtr clip;
    double time = 0.0;  // seconds since the clip started
    float speed = 1.f;
    bool enabled = false;  // playing
    double eventTime = -1.0;

    float length() const { return clip ? clip->length : 0.f; }
    float normalizedTime() const { return clip && clip->length > 0.f ? float(time / clip->length) : 0.f; }
};

// The playing side of a legacy animation: named clips, one playing at a time.
// A clip that plays once ends by itself (end callback); looping and clamp-forever clips play until stopped.
class AnimationPlayer {
public:
    using EventSink = std::function<void(const AnimationEvent&)>;
    using CurveSink = std::function<void(const CurveBinding&, float)>;
    using EndSink = std::function<void(const std::string& clipName)>;

    // Adds or replaces the clip under `name` (the clip's own name when empty). False for null.
    bool AddClip(ClipPtr clip, std::string name = "");
    int GetClipCount() const { return int(states_.size()); }
    ClipPtr GetClip(std::string_view name) const;
    AnimationState* GetState(std::string_view name);
    const std::vector<AnimationState>& states() const { return states_; }

    std::string defaultClip;  // played by Play() without a name; the first clip when empty

    // Stops the other clips and plays this one; a clip already playing goes on without rewinding.
    // False when there is no such clip.
    bool Play(std::string_view name);
    bool Play();
    // Stops and rewinds; no end callback.
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;

    // Advances the playing clip: its events passed on the way, its curves at the new time, and the end
    // callback when a clip that plays once reaches its end.
    void Update(float dt, const EventSink& onEvent = {}, const CurveSink& onCurve = {},
                const EndSink& onEnd = {});

private:
    std::vector<AnimationState> states_;
    unsigned playSerial_ = 0;  // changes with every Play/Stop, so a callback's replay is noticed
};

}  // namespace engine
