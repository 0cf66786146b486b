#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/ComponentRegistry.h"

namespace engine {

enum class AnimationWrapMode { Once, Loop, PingPong, ClampForever };

// A call of a named operation at a time of a clip, with an optional argument.
struct AnimationEvent {
    float time = 0.f;
    std::string functionName;
    OperationArg argument;  // none, int, float or string
};

// A curve driving a float field of a component: the component of registered type `type` on the
// object at `path` below the animated object ("" for the object itself), field `property`.
struct CurveBinding {
    std::string path;
    std::string type;
    std::string property;
    AnimationCurve curve;
};

// A clip: length, wrap mode, events and float curves. Without artist animation a clip is mostly a timer
// with events and curves.
class AnimationClip {
public:
    std::string name;
    float length = 0.f;
    AnimationWrapMode wrapMode = AnimationWrapMode::Once;
    std::vector<AnimationEvent> events;  // sorted by time
    std::vector<CurveBinding> curves;

    bool looping() const {
        return wrapMode == AnimationWrapMode::Loop || wrapMode == AnimationWrapMode::PingPong;
    }
    void AddEvent(AnimationEvent e);  // keeps the events sorted (stable for equal times)

    // Clip time (0..length) shown at a play time measured from the start of the clip.
    float LocalTime(double playTime) const { return LocalTime(playTime, wrapMode); }
    float LocalTime(double playTime, AnimationWrapMode mode) const;

    // Walks play time (prev, now] (prev < 0: from the start, time 0 included), calling onEvent for every
    // event passed, in playing order, across loops and ping-pong turns. Once and ClampForever stop at the
    // end. At most maxCycles loops are walked, so a long frame cannot stall the game.
    void CollectEvents(double prev, double now, const std::function<void(const AnimationEvent&)>& onEvent,
                       AnimationWrapMode mode, int maxCycles = 64) const;
    void CollectEvents(double prev, double now,
                       const std::function<void(const AnimationEvent&)>& onEvent) const {
        CollectEvents(prev, now, onEvent, wrapMode);
    }

    // {"name", "length", "wrapMode": "once" | "loop" | "pingpong" | "clampForever",
    //  "events": [{"time", "function", "string" | "float" | "int"}],
    //  "curves": [{"path", "type", "property", "curve": {curve}}]}.
    // Length defaults to the last event or curve key. Null with `error` on a malformed document.
    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& j, std::string* error,
                                                   const std::string& fallbackName = "");

private:
    static std::shared_ptr<AnimationClip> Parse(const nlohmann::json& j, std::string* error,
                                                const std::string& fallbackName);
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace engine
