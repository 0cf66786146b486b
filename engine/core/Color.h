/*
 * Holds a colour as four floats, with conversions to and from glm::vec4 and a few constants;
 * nothing clamps the components.
 */
#pragma once

#include <glm/vec4.hpp>

namespace engine {

// Linear RGBA colour, components 0..1.
struct Color {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    glm::vec4 vec4() const { return {r, g, b, a}; }
    static Color FromVec4(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }
    // Compares the floats exactly, so colours that differ only by rounding are unequal.
    friend bool operator==(const Color&, const Color&) = default;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Zero alpha, unlike a default Color, which is opaque white.
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
};

}  // namespace engine
