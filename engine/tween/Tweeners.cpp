/*
 * Implements tweens for rotations, offset paths and text, together with the builders of punch and
 * shake paths. Each tween captures its start state in Startup, and ApplyLoopPosition then turns
 * the position into eased progress and hands a finished value to a callback. Startup has to run
 * first, because every later value is computed from that captured state and not from the previous
 * frame. Punch and shake paths are plain point lists that the offset tween walks leg by leg.
 */
#include "engine/tween/Tweeners.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"

namespace engine {

glm::quat EulerToQuat(const glm::vec3& degrees) {
    return glm::quat(glm::radians(degrees));
}
glm::vec3 QuatToEuler(const glm::quat& q) {
    // A quaternion holds no full turns, so 370 degrees about one axis comes back as 10.
    return glm::degrees(glm::eulerAngles(q));
}

// ---------------------------------------------------------------- rotation

RotationTweener::RotationTweener(Getter getter, Setter setter, const glm::vec3& endEuler, float duration,
                                 RotateMode mode)
    : getter_(std::move(getter)), setter_(std::move(setter)), endInput_(endEuler), mode_(mode) {
    duration_ = duration;
}

void RotationTweener::Startup() {
    startQ_ = getter_();
    startEuler_ = QuatToEuler(startQ_);
    // Relative input is added as angles, which keeps whole turns: 30 plus 360 about z ends at 390,
    // although endQ_ is then the same orientation as the start.
    endEuler_ = relative_ ? startEuler_ + endInput_ : endInput_;
    endQ_ = EulerToQuat(endEuler_);
}

void RotationTweener::ApplyLoopPosition(float loopPosition, int loopIndex, bool) {
    const float e = EasedProgress(loopPosition);
    // Finished loops count as whole steps only for Incremental. An added angle of 90 at loop index
    // 2 and e = 0.5 gives 90 * 2.5 = 225 degrees.
    const float inc = loopType_ == LoopType::Incremental ? float(loopIndex) : 0.f;
    switch (mode_) {
        case RotateMode::WorldAxisAdd:
            // Multiplying on the left turns about the world axes; the local case below multiplies
            // on the right instead.
            setter_(EulerToQuat(endInput_ * (inc + e)) * startQ_);
            return;
        case RotateMode::LocalAxisAdd:
            setter_(startQ_ * EulerToQuat(endInput_ * (inc + e)));
            return;
        case RotateMode::Fast:
            // Slerp knows only the end orientation, so relative turns and later incremental loops
            // take the Euler route below. The two routes meet: slerp ends at endEuler_, where loop
            // 1 begins.
            if (!relative_ && inc == 0.f) {
                setter_(glm::slerp(startQ_, endQ_, e));
                return;
            }
            [[fallthrough]];
        case RotateMode::FastBeyond360: {
            const glm::vec3 step = endEuler_ - startEuler_;
            setter_(EulerToQuat(startEuler_ + step * (inc + e)));
            return;
        }
    }
}

// ---------------------------------------------------------------- punch and shake

OffsetPathTweener::OffsetPathTweener(Capture capture, ApplyOffset apply, MakePath makePath, float duration)
    : capture_(std::move(capture)), apply_(std::move(apply)), makePath_(std::move(makePath)) {
    duration_ = duration;
}

void OffsetPathTweener::Startup() {
    capture_();
    path_ = makePath_();
    // Keeps at least one point, as ApplyLoopPosition indexes the path and calls back() without
    // checking.
    if (path_.empty()) path_.push_back(glm::vec3(0.f));
}

void OffsetPathTweener::ApplyLoopPosition(float loopPosition, int, bool) {
    // Legs of equal time from the start (offset zero) through every point of the path.
    const float e = std::clamp(EasedProgress(loopPosition), 0.f, 1.f);
    const float legs = float(path_.size());
    const float x = e * legs;
    // With 4 points and e = 0.625, x is 2.5: leg 2, halfway from path_[1] to path_[2]. The min
    // keeps x equal to the point count on the last leg.
    const int leg = std::min(int(x), int(path_.size()) - 1);
    const float u = x - float(leg);
    const glm::vec3 from = leg == 0 ? glm::vec3(0.f) : path_[size_t(leg) - 1];
    const glm::vec3 to = path_[size_t(leg)];
    // The last point is used as it is at the end, so no rounding error remains in the final
    // offset.
    apply_(e >= 1.f ? path_.back() : from + (to - from) * u);
}

std::vector<glm::vec3> PunchPath(const glm::vec3& punch, float duration, int vibrato, float elasticity) {
    elasticity = std::clamp(elasticity, 0.f, 1.f);
    // Vibrato 10 over 0.5 s gives 5 swings. Negative inputs count as zero, and one swing is the
    // minimum.
    const int swings = std::max(1, int(std::lround(float(std::max(0, vibrato)) * std::max(0.f, duration))));
    std::vector<glm::vec3> path;
    path.push_back(punch);
    for (int k = 1; k < swings; ++k) {
        const float sign = (k % 2 == 1) ? -1.f : 1.f;
        // With 5 swings and elasticity 1 the factors after the full punch are -0.8, 0.6, -0.4 and
        // 0.2. Elasticity scales all of these, on both sides.
        const float shrink = 1.f - float(k) / float(swings);
        path.push_back(punch * (sign * elasticity * shrink));
    }
    path.push_back(glm::vec3(0.f));
    return path;
}

std::vector<glm::vec3> ShakePath(const glm::vec3& strength, float duration, int vibrato, float randomness,
                                 bool fadeOut) {
    // The count includes the closing zero. At least 2 guarantees one real offset and keeps the
    // fade's divisor, points - 1, above zero.
    const int points = std::max(2, int(std::lround(float(std::max(0, vibrato)) * std::max(0.f, duration))));
    randomness = std::clamp(randomness, 0.f, 180.f);
    std::vector<glm::vec3> path;
    float yaw = Random::Range(0.f, 360.f);
    float pitch = Random::Range(-90.f, 90.f);
    for (int k = 0; k < points - 1; ++k) {
        if (k > 0) {
            // Turn back towards the other side, off by up to `randomness` degrees.
            yaw += 180.f + Random::Range(-randomness, randomness);
            // Negated pitch plus a half turn of yaw is the exact opposite direction when
            // randomness is 0. The clamp matters because past 90 degrees cos(p) turns negative and
            // would flip the horizontal part.
            pitch = -pitch + Random::Range(-randomness, randomness) * 0.5f;
            pitch = std::clamp(pitch, -90.f, 90.f);
        }
        const float y = glm::radians(yaw), p = glm::radians(pitch);
        const glm::vec3 dir(std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), std::sin(p));
        const float fade = fadeOut ? 1.f - float(k) / float(points - 1) : 1.f;
        // dir has unit length and strength multiplies it per axis, so a zero component keeps the
        // shake off that axis.
        path.push_back(dir * strength * fade);
    }
    path.push_back(glm::vec3(0.f));
    return path;
}

// ---------------------------------------------------------------- text

namespace {

// Splits UTF-8 text into characters; with richText, "<...>" tags are separate tokens marked as tags.
struct Token {
    std::string text;
    bool tag = false;
};

std::vector<Token> Tokens(const std::string& s, bool richText) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        // A '<' with no closing '>' falls through and counts as an ordinary character.
        if (richText && s[i] == '<') {
            const size_t close = s.find('>', i);
            if (close != std::string::npos) {
                out.push_back({s.substr(i, close - i + 1), true});
                i = close + 1;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length, for example 0xC3 means 2 bytes. Stray bytes count as 1,
        // so the loop always advances; the min below stops a cut-off character at the end of the
        // string.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        len = std::min(len, s.size() - i);
        out.push_back({s.substr(i, len), false});
        i += len;
    }
    return out;
}

std::string ScrambleSet(ScrambleMode mode, const std::string& custom) {
    switch (mode) {
        case ScrambleMode::None:
            return "";
        case ScrambleMode::All:
            return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        case ScrambleMode::Uppercase:
            return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        case ScrambleMode::Lowercase:
            return "abcdefghijklmnopqrstuvwxyz";
        case ScrambleMode::Numerals:
            return "0123456789";
        case ScrambleMode::Custom:
            return custom;
    }
    return "";
}

}  // namespace

TextTweener::TextTweener(Getter getter, Setter setter, std::string end, float duration, bool richText,
                         ScrambleMode scramble, std::string scrambleChars)
    : getter_(std::move(getter)),
      setter_(std::move(setter)),
      end_(std::move(end)),
      richText_(richText),
      scramble_(scramble),
      scrambleChars_(std::move(scrambleChars)) {
    duration_ = duration;
}

void TextTweener::Startup() {
    // Read once, since the setter's own output must not become the start text of later frames.
    start_ = getter_();
}

void TextTweener::ApplyLoopPosition(float loopPosition, int, bool) {
    setter_(Compose(start_, end_, EasedProgress(loopPosition), richText_, scramble_, scrambleChars_));
}

std::string TextTweener::Compose(const std::string& start, const std::string& end, float e, bool richText,
                                 ScrambleMode scramble, const std::string& scrambleChars) {
    e = std::clamp(e, 0.f, 1.f);
    // Returns the end text whole, with all its tags and no scrambled characters.
    if (e >= 1.f) return end;
    const std::vector<Token> endTokens = Tokens(end, richText);
    size_t visible = 0;
    for (const auto& t : endTokens) visible += t.tag ? 0 : 1;
    // Rounds to the nearest character: 5 visible at e = 0.5 shows 3.
    const size_t shown = size_t(std::lround(double(visible) * e));
    std::string out;
    size_t count = 0;
    for (const auto& t : endTokens) {
        if (!t.tag) {
            // Stopping at the first hidden character, not at the last shown one, keeps the tags
            // that stand between them.
            if (count == shown) break;
            ++count;
        }
        out += t.text;
    }
    // Splitting the set into tokens lets a multi-byte custom character be drawn whole. An empty
    // pool means no scrambling.
    const std::vector<Token> pool = Tokens(ScrambleSet(scramble, scrambleChars), false);
    if (!pool.empty()) {
        // Fills up to the end text's visible length, with new random picks on every call.
        for (size_t i = shown; i < visible; ++i) out += pool[size_t(Random::Range(0, int(pool.size())))].text;
        return out;
    }
    // Without scrambling the start text shows through behind the revealed part.
    const std::vector<Token> startTokens = Tokens(start, richText);
    size_t index = 0;
    for (const auto& t : startTokens) {
        if (t.tag) continue;
        // Start characters keep their index: "abcd" to "WXYZ" with 2 shown gives "WXcd". Tags of
        // the start text are dropped.
        if (index++ >= shown) out += t.text;
    }
    return out;
}

}  // namespace engine
