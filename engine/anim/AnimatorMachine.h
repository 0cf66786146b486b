#pragma once

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>

#include "engine/anim/AnimatorController.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;  // empty when the animator has no controller or no states
    // Passes made: the whole part counts them. A state that plays once goes on past 1 after its end.
    float normalizedTime = 0.f;
    float length = 0.f;  // seconds one pass takes at the state's speed
    float speed = 1.f;   // the state's speed (as set by SetStateSpeed), without the animator's own speed
    bool loop = false;
    bool IsName(std::string_view n) const { return name == n; }
};

// The playing side of an animator on one layer: current state, cross-fade, parameters, transitions.
// A state asked for by Play or CrossFade is the current state from the call on; during a cross-fade the
// state it replaces keeps running and fades out over the duration.
class AnimatorMachine {
public:
    using EventSink = std::function<void(const AnimationEvent&)>;
    using CurveSink = std::function<void(const CurveBinding&, float)>;
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    // Replaces the controller: parameters take their defaults, the default state starts, speeds set per
    // state are forgotten. Null leaves the animator without states.
    void SetController(ControllerPtr controller);
    const ControllerPtr& controller() const { return controller_; }
    // Back to the controller's start: parameters take their defaults, the default state starts from
    // its beginning, a cross-fade ends. Speeds set per state stay.
    void Rebind();

    // False (and nothing changes) for an unknown state or a layer other than 0. Without a time, a state
    // that is already current keeps playing; with one it restarts there.
    bool Play(std::string_view state, int layer = 0, float normalizedTime = kKeepTime);
    // Duration as a fraction of the current state's length.
    bool CrossFade(std::string_view state, float normalizedTransitionDuration, int layer = 0,
                   float normalizedTimeOffset = kKeepTime);
    bool CrossFadeInFixedTime(std::string_view state, float seconds, int layer = 0,
                              float fixedTimeOffset = kKeepTime);
    bool HasState(int layer, std::string_view state) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    // The state fading out during a cross-fade (empty name when none) and the fade's progress 0..1.
    AnimatorStateInfo GetFadingStateInfo() const;
    float transitionProgress() const;

    bool SetStateSpeed(std::string_view state, float speed);
    float GetStateSpeed(std::string_view state) const;  // 0 for an unknown state

    // Parameters; false for an unknown name or another type.
    bool SetFloat(std::string_view name, float v);
    bool SetInteger(std::string_view name, int v);
    bool SetBool(std::string_view name, bool v);
    bool SetTrigger(std::string_view name);
    bool ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;  // also a trigger's pending state

    float speed = 1.f;  // multiplies every state's speed

    // Advances by dt seconds: events of the current state's clip passed on the way, then curves at the new
    // time, then the controller's transitions.
    void Update(float dt, const EventSink& onEvent = {}, const CurveSink& onCurve = {});

private:
    struct Run {
        const AnimatorState* state = nullptr;
        ClipPtr clip;
        double time = 0.0;        // seconds of clip time since the state started
        double eventTime = -1.0;  // clip time up to which events have been delivered (-1: none yet)
        unsigned serial = 0;      // tells runs apart when an event replaces the state
    };
    struct Param {
        AnimatorParameterType type;
        float f = 0.f;
        int i = 0;
        bool b = false;
    };
    float ClipLength(const Run& r) const;
    AnimationWrapMode Wrap(const Run& r) const;
    float StateSpeed(const AnimatorState& s) const;
    AnimatorStateInfo Info(const Run& r) const;
    Run Start(const AnimatorState& s, double time);
    void Advance(Run& r, double dt, const EventSink* onEvent);
    bool Conditions(const AnimatorTransition& t) const;
    void CheckTransitions();
    Param* FindParam(std::string_view name, AnimatorParameterType type);
    const Param* FindParam(std::string_view name) const;

    ControllerPtr controller_;
    Run current_;
    Run fading_;
    float fadeDuration_ = 0.f;
    float fadeElapsed_ = 0.f;
    std::map<std::string, float, std::less<>> stateSpeeds_;
    std::map<std::string, Param, std::less<>> params_;
    unsigned serial_ = 0;
};

}  // namespace engine
