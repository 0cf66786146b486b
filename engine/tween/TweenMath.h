/*
 * Supplies the arithmetic a value tween needs, so that one template can animate numbers, vectors,
 * colors and rotations. An incremental loop takes Sub(end, start) as its step, multiplies it by
 * the loop index with Scale and shifts both ends with Add before Lerp blends them. Add and Sub
 * must therefore undo each other in every specialization.
 */
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Color.h"

namespace engine {

// Interpolation and offsets of the value types that tweens animate.
template <class T>
struct TweenMath {
    // t is not clamped: from 0 to 10, a t of 1.2 gives 12.
    static T Lerp(const T& a, const T& b, float t) { return a + (b - a) * t; }
    static T Add(const T& a, const T& b) { return a + b; }
    static T Sub(const T& a, const T& b) { return a - b; }
    static T Scale(const T& a, float s) { return a * s; }
};

template <>
struct TweenMath<Color> {
    static Color Lerp(const Color& a, const Color& b, float t) {
        return Color::FromVec4(TweenMath<glm::vec4>::Lerp(a.vec4(), b.vec4(), t));
    }
    static Color Add(const Color& a, const Color& b) { return Color::FromVec4(a.vec4() + b.vec4()); }
    static Color Sub(const Color& a, const Color& b) { return Color::FromVec4(a.vec4() - b.vec4()); }
    static Color Scale(const Color& a, float s) { return Color::FromVec4(a.vec4() * s); }
};

template <>
struct TweenMath<glm::quat> {
    // Shortest-path spherical interpolation.
    static glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t) { return glm::slerp(a, b, t); }
    // The offset multiplies from the left, matching Sub: Add(a, Sub(b, a)) is b * inverse(a) * a,
    // which is b.
    static glm::quat Add(const glm::quat& a, const glm::quat& b) { return b * a; }
    static glm::quat Sub(const glm::quat& a, const glm::quat& b) { return a * glm::inverse(b); }
    // Scales the angle by slerping from the identity; 90 degrees with s = 2 gives 180.
    static glm::quat Scale(const glm::quat& a, float s) { return glm::slerp(glm::quat(1, 0, 0, 0), a, s); }
};

}  // namespace engine
