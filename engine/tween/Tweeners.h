#pragma once

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine {

enum class RotateMode {
    Fast,           // shortest way to the end rotation
    FastBeyond360,  // through the Euler angles, so turns past 360 degrees are kept
    WorldAxisAdd,   // adds the Euler angles about the world axes
    LocalAxisAdd,   // adds the Euler angles about the local axes
};

enum class ScrambleMode { None, All, Uppercase, Lowercase, Numerals, Custom };

// Euler angles in degrees as the engine's Transform reads them.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);

// A rotation tween by Euler angles.
class RotationTweener : public Tween {
public:
    using Getter = std::function<glm::quat()>;
    using Setter = std::function<void(const glm::quat&)>;
    RotationTweener(Getter getter, Setter setter, const glm::vec3& endEuler, float duration, RotateMode mode);

protected:
    void Startup() override;
    void ApplyLoopPosition(float loopPosition, int loopIndex, bool forward) override;

private:
    Getter getter_;
    Setter setter_;
    glm::vec3 endInput_;
    RotateMode mode_;
    glm::quat startQ_{1, 0, 0, 0};
    glm::quat endQ_{1, 0, 0, 0};
    glm::vec3 startEuler_{0.f};
    glm::vec3 endEuler_{0.f};
};

// Moves a value through offsets from where it stood at the start, and back to it at the end
// (punches and shakes). The offsets are made when the tween starts.
class OffsetPathTweener : public Tween {
public:
    using Capture = std::function<void()>;                      // remembers the start value
    using ApplyOffset = std::function<void(const glm::vec3&)>;  // start value + offset
    using MakePath = std::function<std::vector<glm::vec3>()>;   // points after the start (last is zero)
    OffsetPathTweener(Capture capture, ApplyOffset apply, MakePath makePath, float duration);
    const std::vector<glm::vec3>& path() const { return path_; }

protected:
    void Startup() override;
    void ApplyLoopPosition(float loopPosition, int loopIndex, bool forward) override;

private:
    Capture capture_;
    ApplyOffset apply_;
    MakePath makePath_;
    std::vector<glm::vec3> path_;
};

// Punch path: out to `punch`, then back and forth with shrinking swings (elasticity 0..1 scales the
// swings past the start) for about vibrato swings per second, ending at zero.
std::vector<glm::vec3> PunchPath(const glm::vec3& punch, float duration, int vibrato, float elasticity);
// Shake path: random directions (engine random), each turning away from the last by up to
// `randomness` degrees, scaled by `strength`, shrinking to zero when fadeOut; ends at zero.
std::vector<glm::vec3> ShakePath(const glm::vec3& strength, float duration, int vibrato, float randomness,
                                 bool fadeOut);

// A text tween: the end text's characters appear from the left; the rest shows the start text or, with
// scrambling, random characters (engine random). Rich-text tags count as no characters.
class TextTweener : public Tween {
public:
    using Getter = std::function<std::string()>;
    using Setter = std::function<void(const std::string&)>;
    TextTweener(Getter getter, Setter setter, std::string end, float duration, bool richText,
                ScrambleMode scramble, std::string scrambleChars);

    // The text shown at eased progress e for the given start and end (scrambled characters drawn
    // from the engine random).
    static std::string Compose(const std::string& start, const std::string& end, float e, bool richText,
                               ScrambleMode scramble, const std::string& scrambleChars);

protected:
    void Startup() override;
    void ApplyLoopPosition(float loopPosition, int loopIndex, bool forward) override;

private:
    Getter getter_;
    Setter setter_;
    std::string start_;
    std::string end_;
    bool richText_;
    ScrambleMode scramble_;
    std::string scrambleChars_;
};

}  // namespace engine
