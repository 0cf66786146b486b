#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace framework {

// Integer cell of the room grid; also a size and a compass offset. Arithmetic wraps like 32-bit
// two's complement, so it is done in unsigned and converted back.
struct Vec {
    int32_t X = 0;
    int32_t Y = 0;

    constexpr Vec() = default;
    constexpr Vec(int32_t x, int32_t y) : X(x), Y(y) {}

    static constexpr Vec Zero() { return Vec(0, 0); }
    static constexpr Vec One() { return Vec(1, 1); }

    bool operator==(const Vec& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const Vec& o) const { return !(*this == o); }
    bool Equals(const Vec& o) const { return *this == o; }

    std::string ToString() const;
    // Hash of the text form, so equal cells hash equally.
    size_t GetHashCode() const;

    Vec Offset(int32_t x, int32_t y) const;
    Vec OffsetX(int32_t offset) const { return Offset(offset, 0); }
    Vec OffsetY(int32_t offset) const { return Offset(0, offset); }

    int32_t LengthSquared() const;
    float Length() const;
    int32_t RookLength() const;
    int32_t KingLength() const;
    int32_t Area() const;

    static bool IsDistanceWithin(Vec a, Vec b, int32_t distance);
    bool IsAdjacentTo(Vec other) const;
    // The value read as a size: 0 <= pos.X < X and 0 <= pos.Y < Y.
    bool Contains(Vec pos) const;
    // Throws std::invalid_argument when the function is empty.
    Vec Each(const std::function<int32_t(int32_t)>& function) const;
};

Vec operator+(Vec a, Vec b);
Vec operator-(Vec a, Vec b);
Vec operator+(Vec a, int32_t b);
Vec operator+(int32_t a, Vec b);
Vec operator-(Vec a, int32_t b);
Vec operator-(int32_t a, Vec b);
Vec operator*(Vec a, int32_t b);
Vec operator*(int32_t a, Vec b);
// Truncates toward zero; no caller divides by zero.
Vec operator/(Vec a, int32_t b);

namespace detail {
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
}  // namespace detail

// A cell reaches a hot-patch script as the table {X =, Y =}.
template <class V>
void ScriptTable(Vec& v, V&& field) {
    field("X", v.X);
    field("Y", v.Y);
}

}  // namespace framework

namespace Tamble {
using framework::Vec;
}

template <>
struct std::hash<framework::Vec> {
    size_t operator()(const framework::Vec& v) const { return v.GetHashCode(); }
};
