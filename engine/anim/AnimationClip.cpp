/*
 * Turns a clip's JSON into sorted events and float curves, and answers two questions about play
 * time: which clip time to show, and which events a step forward has passed. FromJson wraps Parse,
 * which hands over a new clip only when its checks have passed. LocalTime and CollectEvents take
 * play time that keeps growing across loops and fold it by length themselves. Walks of
 * CollectEvents should adjoin: the last end is the next start, and a negative start means a fresh
 * play.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"

namespace engine {

namespace {
// Play time adds up float frame deltas: an event this close ahead counts as reached. Both ends of a
// walk move by it, so no event is delivered twice.
constexpr double kReach = 1e-6;
constexpr size_t kMaxEvents = 1024;
constexpr size_t kMaxCurves = 256;
constexpr float kMaxLength = 3600.f;
}  // namespace

// Inserts after events of equal time. CollectEvents depends on this order: it goes through the
// list forward, or in reverse on a ping-pong turn back.
void AnimationClip::AddEvent(AnimationEvent e) {
    auto it = std::upper_bound(events.begin(), events.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(it, std::move(e));
}

float AnimationClip::LocalTime(double playTime, AnimationWrapMode mode) const {
    if (length <= 0.f) return 0.f;
    if (playTime <= 0.0) return 0.f;
    switch (mode) {
        case AnimationWrapMode::Once:
        case AnimationWrapMode::ClampForever:
            return float(std::min(playTime, double(length)));
        case AnimationWrapMode::Loop: {
            // For length 2, play time 4.5 shows 0.5 and play time 4 shows 2. Play time is above 0
            // here, so a remainder of 0 can only be the end of a loop.
            const double u = std::fmod(playTime, double(length));
            // The exact end of a loop shows the end, not the start of the next.
            return float(u == 0.0 ? length : u);
        }
        // Even passes run forward and odd ones backward. With length 2, play time 3.5 is pass 1
        // with u = 1.5 and shows 0.5; exactly 4 is taken back to pass 1 with u = 2 and shows 0.
        case AnimationWrapMode::PingPong: {
            double cycle = std::floor(playTime / length);
            double u = playTime - cycle * length;
            if (u == 0.0 && cycle > 0) {  // the exact end of a pass shows that pass's end
                cycle -= 1;
                u = length;
            }
            return float(std::fmod(cycle, 2.0) == 1.0 ? length - u : u);
        }
    }
    return 0.f;
}

void AnimationClip::CollectEvents(double prev, double now,
                                  const std::function<void(const AnimationEvent&)>& onEvent,
                                  AnimationWrapMode mode, int maxCycles) const {
    if (events.empty() || now < 0.0 || now < prev) return;
    const bool fromStart = prev < 0.0;
    // A clip without length takes this path in every mode, which keeps the divisions by L below
    // away from zero. Its window ends at 0, so it delivers only events at time 0, on a walk from
    // the start.
    if (length <= 0.f || mode == AnimationWrapMode::Once || mode == AnimationWrapMode::ClampForever) {
        const double end = length <= 0.f ? 0.0 : std::min(now, double(length));
        const double lo = fromStart ? -1.0 : std::min(prev, double(length));
        if (!fromStart && lo >= end) return;
        // With length 2, a walk from 0.5 to 1 delivers times above 0.500001 up to 1.000001. At the
        // end itself there is no reach, so events placed later than length stay out.
        const double hiReach = end >= length ? end : end + kReach;
        const double loReach = fromStart ? lo : lo + kReach;
        for (const auto& e : events)
            if (e.time > loReach && e.time <= hiReach) onEvent(e);
        return;
    }
    const double L = length;
    const long long firstCycle = fromStart ? 0 : (long long)std::floor(prev / L);
    long long lastCycle = (long long)std::floor(now / L);
    // Cycles past the cap are dropped, not saved for a later walk. The cap counts from the first
    // cycle: with maxCycles 64 and a start in cycle 3, the last one walked is 67.
    if (lastCycle - firstCycle > maxCycles) lastCycle = firstCycle + maxCycles;
    for (long long c = firstCycle; c <= lastCycle; ++c) {
        const double cStart = double(c) * L;
        // Window of this cycle in local time: (lo, hi], with 0 included when the cycle begins inside the
        // walk.
        const double lo = (!fromStart && c == firstCycle) ? prev - cStart : -1.0;
        // With length 2, a walk from 1.5 to 2 has the window (1.5, 2] in cycle 0 and (-1, 0] in
        // cycle 1, so an event at time 0 is called at the moment the loop closes. The next walk
        // starts at lo = 0, and its reach leaves that event out.
        const double hi = std::min(now - cStart, L);
        if (hi < 0.0 || (lo >= 0.0 && hi <= lo)) continue;
        const bool back = mode == AnimationWrapMode::PingPong && (c % 2 == 1);
        const double loReach = lo < 0.0 ? lo : lo + kReach;
        const double hiReach = hi >= L ? hi : hi + kReach;
        if (!back) {
            for (const auto& e : events)
                if (e.time > loReach && e.time <= hiReach) onEvent(e);
        } else {
            // A backward turn meets the events at mirrored times, last first.
            for (auto it = events.rbegin(); it != events.rend(); ++it) {
                // With L = 2, an event at 0.5 is met 1.5 into an odd cycle. Reverse list order
                // gives rising m, so calls stay in playing order.
                const double m = L - it->time;
                if (m > loReach && m <= hiReach) onEvent(*it);
            }
        }
    }
}

// Exceptions of the json library, such as for a path that is not a string, end here as a null
// result with a message.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::json& j, std::string* error,
                                                       const std::string& fallbackName) {
    try {
        return Parse(j, error, fallbackName);
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = "clip " + fallbackName + ": " + e.what();
        return nullptr;
    }
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(const nlohmann::json& j, std::string* error,
                                                    const std::string& fallbackName) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<AnimationClip> {
        // value() throws when name is present but not a string. FromJson catches that, so Parse
        // must be reached through it.
        if (error)
            *error = "clip " + (j.is_object() ? j.value("name", fallbackName) : fallbackName) + ": " + what;
        return nullptr;
    };
    if (!j.is_object()) return fail("not an object");
    auto clip = std::make_shared<AnimationClip>();
    clip->name = fallbackName;
    if (j.contains("name")) {
        if (!j["name"].is_string()) return fail("name is not a string");
        clip->name = j["name"].get<std::string>();
    }
    if (j.contains("wrapMode")) {
        const auto& w = j["wrapMode"];
        if (w == "once")
            clip->wrapMode = AnimationWrapMode::Once;
        else if (w == "loop")
            clip->wrapMode = AnimationWrapMode::Loop;
        else if (w == "pingpong")
            clip->wrapMode = AnimationWrapMode::PingPong;
        else if (w == "clampForever")
            clip->wrapMode = AnimationWrapMode::ClampForever;
        else
            return fail("unknown wrapMode " + ShortDump(w));
    }
    // Latest event time or curve end seen so far; it becomes the length if the document gives
    // none.
    float last = 0.f;
    if (j.contains("events")) {
        const auto& evs = j["events"];
        if (!evs.is_array() || evs.size() > kMaxEvents) return fail("events must be a list of at most 1024");
        for (const auto& e : evs) {
            if (!e.is_object() || !e.contains("time") || !e["time"].is_number() || !e.contains("function") ||
                !e["function"].is_string())
                return fail("an event needs a time and a function");
            AnimationEvent ev;
            ev.time = e["time"].get<float>();
            if (!std::isfinite(ev.time) || ev.time < 0.f) return fail("event time out of range");
            ev.functionName = e["function"].get<std::string>();
            // Counts the argument kinds given, since ev.argument holds one and a second would
            // overwrite the first.
            int args = 0;
            if (e.contains("string")) {
                if (!e["string"].is_string()) return fail("event string is not a string");
                ev.argument = e["string"].get<std::string>();
                ++args;
            }
            if (e.contains("float")) {
                if (!e["float"].is_number()) return fail("event float is not a number");
                ev.argument = e["float"].get<float>();
                ++args;
            }
            if (e.contains("int")) {
                if (!e["int"].is_number_integer()) return fail("event int is not an integer");
                ev.argument = e["int"].get<int>();
                ++args;
            }
            if (args > 1) return fail("an event takes one argument at most");
            last = std::max(last, ev.time);
            clip->AddEvent(std::move(ev));
        }
    }
    if (j.contains("curves")) {
        const auto& cs = j["curves"];
        if (!cs.is_array() || cs.size() > kMaxCurves) return fail("curves must be a list of at most 256");
        for (const auto& c : cs) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string() || !c.contains("property") ||
                !c["property"].is_string() || !c.contains("curve"))
                return fail("a curve needs a type, a property and a curve");
            CurveBinding b;
            b.path = c.value("path", std::string());
            b.type = c["type"].get<std::string>();
            b.property = c["property"].get<std::string>();
            std::string curveError;
            if (!AnimationCurve::FromJson(c["curve"], b.curve, &curveError)) return fail(curveError);
            last = std::max(last, b.curve.endTime());
            clip->curves.push_back(std::move(b));
        }
    }
    // An explicit length wins, whether longer or shorter than last: events up to 1.5 with length 3
    // give a clip of length 3.
    clip->length = last;
    if (j.contains("length")) {
        if (!j["length"].is_number()) return fail("length is not a number");
        clip->length = j["length"].get<float>();
    }
    // Checks the derived length as well: a lone event at 4000 without a length passes its own test
    // and fails here.
    if (!std::isfinite(clip->length) || clip->length < 0.f || clip->length > kMaxLength)
        return fail("length out of range");
    return clip;
}

}  // namespace engine
