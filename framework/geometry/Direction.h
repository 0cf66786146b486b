/*
 * Wraps a grid offset as a small value that can be compared, hashed, turned and added to a
 * position. Equality and hash both depend on mOffset alone, so changing it while the direction is
 * a key in a hashed container breaks lookup.
 */
#pragma once

#include <string>
#include <vector>

#include "framework/geometry/Vec.h"

namespace framework {

// One compass step on the room grid (y grows downwards) or none. Any other offset is possible
// through Rotate180; such a value has no name.
class Direction {
public:
    static Direction None() { return Direction(Vec(0, 0)); }
    static Direction N() { return Direction(Vec(0, -1)); }
    static Direction NE() { return Direction(Vec(1, -1)); }
    static Direction E() { return Direction(Vec(1, 0)); }
    static Direction SE() { return Direction(Vec(1, 1)); }
    static Direction S() { return Direction(Vec(0, 1)); }
    static Direction SW() { return Direction(Vec(-1, 1)); }
    static Direction W() { return Direction(Vec(-1, 0)); }
    static Direction NW() { return Direction(Vec(-1, -1)); }

    static std::vector<Direction> Clockwise();
    static std::vector<Direction> Counterclockwise();
    static std::vector<Direction> Nsew();
    static Direction Towards(Vec pos);

    Direction() = default;  // None

    Vec Offset() const { return mOffset; }
    Direction Next() const;
    Direction Previous() const;
    // Two steps of 45 degrees: N goes through NE to E.
    Direction RotateRight90() const { return Next().Next(); }
    Direction RotateLeft90() const { return Previous().Previous(); }
    // Negates the offset instead of using the table, so unnamed offsets are reversed too, where
    // Next() would give None.
    Direction Rotate180() const { return Direction(mOffset * -1); }

    bool operator==(const Direction& o) const { return mOffset == o.mOffset; }
    bool operator!=(const Direction& o) const { return !(*this == o); }
    bool Equals(const Direction& o) const { return *this == o; }
    size_t GetHashCode() const { return mOffset.GetHashCode(); }
    std::string ToString() const;

    Vec mOffset;

private:
    // Private and explicit, so outside code cannot turn an arbitrary Vec into a direction by
    // accident.
    explicit Direction(Vec offset) : mOffset(offset) {}
};

// Moves a position by one step: (3, 4) + N is (3, 3).
inline Vec operator+(Vec v, const Direction& d) {
    return v + d.Offset();
}
inline Vec operator+(const Direction& d, Vec v) {
    return d.Offset() + v;
}

}  // namespace framework

// Lets Direction serve as a key in std::unordered_map and std::unordered_set.
template <>
struct std::hash<framework::Direction> {
    size_t operator()(const framework::Direction& d) const { return d.GetHashCode(); }
};
