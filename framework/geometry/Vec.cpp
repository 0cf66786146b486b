/*
 * Implements the arithmetic, distance measures and text form of a two-integer vector. Sums,
 * differences and products go through the wrapping helpers, so overflow has a defined result. The
 * hash is taken from the text form, so changing ToString also changes the hashes.
 */
#include "framework/geometry/Vec.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace framework {

using detail::WrapAdd;
using detail::WrapMul;
using detail::WrapSub;

namespace {
// The most negative value has no positive counterpart and comes back unchanged, still negative.
int32_t WrapAbs(int32_t v) {
    return v < 0 ? WrapSub(0, v) : v;
}
}  // namespace

std::string Vec::ToString() const {
    return std::to_string(X) + ", " + std::to_string(Y);
}

size_t Vec::GetHashCode() const {
    return std::hash<std::string>()(ToString());
}

Vec Vec::Offset(int32_t x, int32_t y) const {
    return Vec(WrapAdd(X, x), WrapAdd(Y, y));
}

int32_t Vec::LengthSquared() const {
    return WrapAdd(WrapMul(X, X), WrapMul(Y, Y));
}

float Vec::Length() const {
    return static_cast<float>(std::sqrt(static_cast<double>(LengthSquared())));
}

// Steps without diagonals: (3, -4) gives 7, where KingLength gives 4.
int32_t Vec::RookLength() const {
    return WrapAdd(WrapAbs(X), WrapAbs(Y));
}

int32_t Vec::KingLength() const {
    int32_t ax = WrapAbs(X);
    int32_t ay = WrapAbs(Y);
    return ax > ay ? ax : ay;
}

int32_t Vec::Area() const {
    return WrapMul(X, Y);
}

// Compares squares to avoid a root: (0, 0) and (3, 4) are within 5, as 25 <= 25. Squaring also
// drops the sign of the distance.
bool Vec::IsDistanceWithin(Vec a, Vec b, int32_t distance) {
    int32_t dx = WrapSub(a.X, b.X);
    int32_t dy = WrapSub(a.Y, b.Y);
    return WrapAdd(WrapMul(dx, dx), WrapMul(dy, dy)) <= WrapMul(distance, distance);
}

// Diagonal neighbours count; the cell itself does not.
bool Vec::IsAdjacentTo(Vec other) const {
    if (*this == other) return false;
    return WrapAbs(WrapSub(X, other.X)) < 2 && WrapAbs(WrapSub(Y, other.Y)) < 2;
}

bool Vec::Contains(Vec pos) const {
    return pos.X >= 0 && pos.X < X && pos.Y >= 0 && pos.Y < Y;
}

Vec Vec::Each(const std::function<int32_t(int32_t)>& function) const {
    if (!function) throw std::invalid_argument("Value cannot be null. (Parameter 'function')");
    // The order of the two calls is unspecified, so the function should not depend on seeing X
    // first.
    return Vec(function(X), function(Y));
}

Vec operator+(Vec a, Vec b) {
    return Vec(WrapAdd(a.X, b.X), WrapAdd(a.Y, b.Y));
}
Vec operator-(Vec a, Vec b) {
    return Vec(WrapSub(a.X, b.X), WrapSub(a.Y, b.Y));
}
Vec operator+(Vec a, int32_t b) {
    return Vec(WrapAdd(a.X, b), WrapAdd(a.Y, b));
}
Vec operator+(int32_t a, Vec b) {
    return Vec(WrapAdd(a, b.X), WrapAdd(a, b.Y));
}
Vec operator-(Vec a, int32_t b) {
    return Vec(WrapSub(a.X, b), WrapSub(a.Y, b));
}
Vec operator-(int32_t a, Vec b) {
    return Vec(WrapSub(a, b.X), WrapSub(a, b.Y));
}
Vec operator*(Vec a, int32_t b) {
    return Vec(WrapMul(a.X, b), WrapMul(a.Y, b));
}
Vec operator*(int32_t a, Vec b) {
    return Vec(WrapMul(a, b.X), WrapMul(a, b.Y));
}

Vec operator/(Vec a, int32_t b) {
    // INT_MIN / -1 wraps back to INT_MIN instead of trapping.
    auto div = [b](int32_t v) -> int32_t {
        // Negating by wrapped subtraction avoids the one quotient that does not fit in 32 bits.
        if (b == -1) return WrapSub(0, v);
        return v / b;
    };
    return Vec(div(a.X), div(a.Y));
}

}  // namespace framework
