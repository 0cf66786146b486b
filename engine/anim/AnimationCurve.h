#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.f;
    float value = 0.f;
    float inTangent = 0.f;   // slope arriving at the key
    float outTangent = 0.f;  // slope leaving the key
};

// What a curve gives outside its keys.
enum class CurveWrap { Clamp, Loop, PingPong };

// A float over time: cubic Hermite segments between keys sorted by time.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    static AnimationCurve Constant(float t0, float t1, float value);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // 0 without keys; the only key's value with one.
    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    void AddKey(const Keyframe& key);  // keeps the keys sorted
    float startTime() const { return keys_.empty() ? 0.f : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0.f : keys_.back().time; }

    CurveWrap preWrap = CurveWrap::Clamp;
    CurveWrap postWrap = CurveWrap::Clamp;

    // {"keys": [[t, v], [t, v, in, out], {"time", "value", "inTangent", "outTangent"}...],
    //  "preWrap"/"postWrap": "clamp" | "loop" | "pingpong"}. A key without tangents gets the slopes of
    // its neighbouring segments, so keys without tangents make a piecewise linear curve.
    // False with `error` set on a malformed document; the curve is left unchanged then.
    static bool FromJson(const nlohmann::json& j, AnimationCurve& out, std::string* error);

private:
    static bool Parse(const nlohmann::json& j, AnimationCurve& out, std::string* error);
    std::vector<Keyframe> keys_;
};

}  // namespace engine
