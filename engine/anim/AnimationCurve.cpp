/*
 * Evaluates a float over time from sorted keys and builds such curves from code or JSON. Evaluate
 * folds a time outside the keys back into their range by the wrap mode of that side, finds the
 * segment by binary search and blends its two keys with their tangents. The constructor, AddKey
 * and Parse each keep keys_ sorted by time, because the search needs that order.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"

namespace engine {

namespace {

constexpr size_t kMaxKeys = 4096;

bool Finite(float v) {
    return std::isfinite(v);
}

// A missing key is no error and leaves the default in out.
bool ParseWrap(const nlohmann::json& j, const char* key, CurveWrap& out, std::string* error) {
    if (!j.contains(key)) return true;
    const auto& v = j[key];
    if (v == "clamp")
        out = CurveWrap::Clamp;
    else if (v == "loop")
        out = CurveWrap::Loop;
    else if (v == "pingpong")
        out = CurveWrap::PingPong;
    else {
        if (error) *error = std::string("curve: unknown ") + key + " " + ShortDump(v);
        return false;
    }
    return true;
}

// Stable, so keys of equal time keep their given order, which makes a step: with (1, 0) and (1,
// 5), Evaluate at 1 takes the later key and gives 5.
void SortKeys(std::vector<Keyframe>& keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    SortKeys(keys_);
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve({{t0, value, 0.f, 0.f}, {t1, value, 0.f, 0.f}});
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal slopes at both ends make the cubic a straight line. Keys at one time get slope 0
    // instead of a division by zero.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    // Zero tangents make it start and stop gently: from 0 to 10, a quarter of the way gives 1.5625
    // and halfway gives 5.
    return AnimationCurve({{t0, v0, 0.f, 0.f}, {t1, v1, 0.f, 0.f}});
}

void AnimationCurve::AddKey(const Keyframe& key) {
    auto it = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(it, key);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.f;
    if (keys_.size() == 1 || !Finite(time)) return keys_.front().value;
    const float t0 = keys_.front().time, t1 = keys_.back().time;
    const float span = t1 - t0;
    auto wrap = [&](CurveWrap mode, float t) {
        // Keys at a single time have no span to fold by; fmod by 0 would give NaN.
        if (span <= 0.f || mode == CurveWrap::Clamp) return std::clamp(t, t0, t1);
        float u = std::fmod(t - t0, span);
        // fmod keeps the sign of its first argument. With keys from 0 to 2, time -0.5 becomes 1.5;
        // in PingPong its cycle is -1, which is odd, so it is mirrored to 0.5.
        if (u < 0.f) u += span;
        if (mode == CurveWrap::PingPong) {
            const float cycle = std::floor((t - t0) / span);
            if (std::fmod(std::fabs(cycle), 2.f) == 1.f) u = span - u;
        }
        return t0 + u;
    };
    if (time < t0)
        time = wrap(preWrap, time);
    else if (time > t1)
        time = wrap(postWrap, time);

    // Finds the first key later than time, so the segment starts at the key before it. At the last
    // key's time there is none, and the last value is given.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    if (hi == keys_.begin()) return keys_.front().value;
    if (hi == keys_.end()) return keys_.back().value;
    const Keyframe& a = *(hi - 1);
    const Keyframe& b = *hi;
    const float dt = b.time - a.time;
    if (dt <= 0.f) return b.value;
    // s runs from 0 to 1 within the segment. Tangents are slopes per unit of time, so dt scales
    // them to it. For keys (0, 0) and (2, 4) with slopes 2, time 1 gives 0.5 * 4 + 0.125 * 2 * 2 -
    // 0.125 * 2 * 2 = 2.
    const float s = (time - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
    const float h10 = s3 - 2.f * s2 + s;
    const float h01 = -2.f * s3 + 3.f * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

bool AnimationCurve::FromJson(const nlohmann::json& j, AnimationCurve& out, std::string* error) {
    try {
        return Parse(j, out, error);
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = std::string("curve: ") + e.what();
        return false;
    }
}

bool AnimationCurve::Parse(const nlohmann::json& j, AnimationCurve& out, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = "curve: " + what;
        return false;
    };
    if (!j.is_object()) return fail("not an object");
    AnimationCurve c;
    if (!ParseWrap(j, "preWrap", c.preWrap, error) || !ParseWrap(j, "postWrap", c.postWrap, error))
        return false;
    if (!j.contains("keys")) return fail("no keys");
    const auto& keys = j["keys"];
    if (!keys.is_array()) return fail("keys is not a list");
    if (keys.size() > kMaxKeys) return fail("too many keys");
    std::vector<Keyframe> parsed;
    // Marks keys with given tangents; the slopes of the others must wait until sorting has settled
    // their neighbours.
    std::vector<bool> hasTangents;
    for (const auto& k : keys) {
        Keyframe key;
        bool tangents = false;
        auto num = [](const nlohmann::json& v, float& dst) {
            if (!v.is_number()) return false;
            dst = v.get<float>();
            return std::isfinite(dst);
        };
        if (k.is_array()) {
            if ((k.size() != 2 && k.size() != 4) || !num(k[0], key.time) || !num(k[1], key.value))
                return fail("a key must be [time, value] or [time, value, in, out]");
            if (k.size() == 4) {
                if (!num(k[2], key.inTangent) || !num(k[3], key.outTangent)) return fail("bad tangent");
                tangents = true;
            }
        } else if (k.is_object()) {
            if (!k.contains("time") || !k.contains("value") || !num(k["time"], key.time) ||
                !num(k["value"], key.value))
                return fail("a key needs a time and a value");
            if (k.contains("inTangent") || k.contains("outTangent")) {
                // One tangent given alone makes the other 0, not a slope from the neighbours.
                if (!num(k.value("inTangent", nlohmann::json(0)), key.inTangent) ||
                    !num(k.value("outTangent", nlohmann::json(0)), key.outTangent))
                    return fail("bad tangent");
                tangents = true;
            }
        } else {
            return fail("a key must be a list or an object");
        }
        parsed.push_back(key);
        hasTangents.push_back(tangents);
    }
    // Sort with the tangent flags kept alongside.
    std::vector<size_t> order(parsed.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return parsed[a].time < parsed[b].time; });
    std::vector<Keyframe> sorted;
    std::vector<bool> flags;
    for (size_t i : order) {
        sorted.push_back(parsed[i]);
        flags.push_back(hasTangents[i]);
    }
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (flags[i]) continue;
        auto slope = [&](size_t a, size_t b) {
            const float dt = sorted[b].time - sorted[a].time;
            return dt > 0.f ? (sorted[b].value - sorted[a].value) / dt : 0.f;
        };
        // For keys [0, 0], [1, 2], [3, 2] the middle one arrives with slope 2 and leaves with 0.
        // The first key has no earlier segment and takes the next one's slope for both sides, the
        // last leaves with its arriving slope, and a lone key gets 0.
        sorted[i].inTangent = i > 0 ? slope(i - 1, i) : (i + 1 < sorted.size() ? slope(i, i + 1) : 0.f);
        sorted[i].outTangent = i + 1 < sorted.size() ? slope(i, i + 1) : sorted[i].inTangent;
    }
    c.keys_ = std::move(sorted);
    out = std::move(c);
    return true;
}

}  // namespace engine
