/*
 * Models a block of grid cells as a corner plus a size and works out edges, corners and area from
 * those two fields on demand, so there is no cached value to keep in step. Right and Bottom lie
 * just past a rectangle of positive size: x 2 with width 3 covers columns 2, 3 and 4, and Right is
 * 5. Edge and area arithmetic wraps in 32 bits. For enumeration, begin() supplies an iterator that
 * carries its own bounds and is compared with the finished one from end().
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "framework/geometry/Vec.h"

namespace framework {

// Integer rectangle of cells: top-left position and size (may be zero or negative).
class IntRect {
public:
    Vec mPos;
    Vec mSize;

    static IntRect Empty() { return IntRect(); }

    IntRect() = default;
    IntRect(Vec pos, Vec size) : mPos(pos), mSize(size) {}
    // The position stays at (0, 0). Explicit, so a Vec does not silently become a rectangle where
    // one is expected.
    explicit IntRect(Vec size) : mSize(size) {}
    IntRect(int32_t x, int32_t y, int32_t width, int32_t height) : mPos(x, y), mSize(width, height) {}
    IntRect(Vec pos, int32_t width, int32_t height) : mPos(pos), mSize(width, height) {}
    // Two integers are a size, not a position: IntRect(4, 2) is 4 wide and 2 high at (0, 0).
    IntRect(int32_t width, int32_t height) : mSize(width, height) {}
    IntRect(int32_t x, int32_t y, Vec size) : mPos(x, y), mSize(size) {}

    static IntRect Row(int32_t size) { return IntRect(0, 0, size, 1); }
    static IntRect Row(int32_t x, int32_t y, int32_t size) { return IntRect(x, y, size, 1); }
    static IntRect Row(Vec pos, int32_t size) { return IntRect(pos, size, 1); }
    static IntRect Column(int32_t size) { return IntRect(0, 0, 1, size); }
    static IntRect Column(int32_t x, int32_t y, int32_t size) { return IntRect(x, y, 1, size); }
    static IntRect Column(Vec pos, int32_t size) { return IntRect(pos, 1, size); }

    static IntRect Intersect(const IntRect& a, const IntRect& b);
    IntRect Intersect(const IntRect& rect) const { return Intersect(*this, rect); }
    static IntRect CenterIn(const IntRect& toCenter, const IntRect& main);
    IntRect CenterIn(const IntRect& rect) const { return CenterIn(*this, rect); }

    Vec Position() const { return mPos; }
    Vec Size() const { return mSize; }
    int32_t X() const { return mPos.X; }
    int32_t Y() const { return mPos.Y; }
    int32_t Left() const { return mPos.X; }
    int32_t Top() const { return mPos.Y; }
    int32_t Width() const { return mSize.X; }
    int32_t Height() const { return mSize.Y; }
    int32_t Right() const { return detail::WrapAdd(X(), Width()); }
    int32_t Bottom() const { return detail::WrapAdd(Y(), Height()); }
    Vec TopLeft() const { return Vec(Left(), Top()); }
    Vec TopRight() const { return Vec(Right(), Top()); }
    Vec BottomLeft() const { return Vec(Left(), Bottom()); }
    Vec BottomRight() const { return Vec(Right(), Bottom()); }
    Vec Center() const;
    // Two negative sides give a positive product, -2 by -3 yields 6, so the sign alone does not
    // tell whether both sides are positive.
    int32_t Area() const { return detail::WrapMul(Width(), Height()); }

    // The second argument is added to the size and does not replace it: (1, 1, 4, 4) offset by (2,
    // 0, -1, 0) becomes (3, 1, 3, 4).
    IntRect Offset(Vec pos, Vec size) const { return IntRect(mPos + pos, mSize + size); }
    IntRect Offset(int32_t x, int32_t y, int32_t width, int32_t height) const {
        return Offset(Vec(x, y), Vec(width, height));
    }
    IntRect Inflate(int32_t distance) const;

    bool Contains(Vec pos) const;
    bool Contains(const IntRect& rect) const;
    bool Overlaps(const IntRect& rect) const;

    bool operator==(const IntRect& o) const { return mPos == o.mPos && mSize == o.mSize; }
    bool operator!=(const IntRect& o) const { return !(*this == o); }
    bool Equals(const IntRect& o) const { return *this == o; }
    // Built from the same two fields operator== compares, so equal rectangles hash equally. A sum
    // ignores order: swapping position and size gives the same hash.
    size_t GetHashCode() const { return mPos.GetHashCode() + mSize.GetHashCode(); }
    std::string ToString() const;

    // Row-major enumeration. The size checks run when iteration starts (begin()), not before:
    // a negative width or height throws std::out_of_range there.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Vec;
        using difference_type = std::ptrdiff_t;
        using pointer = const Vec*;
        using reference = const Vec&;

        Iterator() = default;
        // Refers to the iterator's own member, so copy the Vec if it must outlive the iterator.
        const Vec& operator*() const { return mCur; }
        const Vec* operator->() const { return &mCur; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator t = *this;
            ++*this;
            return t;
        }
        // Finished iterators are equal whatever cell they last held, which lets a loop stop at
        // end() without knowing the final cell.
        bool operator==(const Iterator& o) const { return mDone == o.mDone && (mDone || mCur == o.mCur); }
        bool operator!=(const Iterator& o) const { return !(*this == o); }

    private:
        friend class IntRect;
        Iterator(const IntRect& r, bool done);
        // Held by value, so no reference to the rectangle is kept; 64 bits fit any 32-bit position
        // plus size without wrapping.
        int64_t mLeft = 0, mRight = 0, mBottom = 0;
        Vec mCur;
        bool mDone = true;
    };
    Iterator begin() const;
    Iterator end() const { return Iterator(); }

    // Perimeter cells, clockwise on screen from the top-left cell, each once.
    std::vector<Vec> Trace() const;
};

// Moves the position and keeps the size, whereas Offset can change both.
inline IntRect operator+(const IntRect& r, Vec v) {
    return IntRect(r.mPos + v, r.mSize);
}
inline IntRect operator+(Vec v, const IntRect& r) {
    return IntRect(r.mPos + v, r.mSize);
}
inline IntRect operator-(const IntRect& r, Vec v) {
    return IntRect(r.mPos - v, r.mSize);
}

// A rectangle reaches a hot-patch script as {mPos = {X, Y}, mSize = {X, Y}}.
template <class V>
void ScriptTable(IntRect& r, V&& field) {
    field("mPos", r.mPos);
    field("mSize", r.mSize);
}

}  // namespace framework

template <>
struct std::hash<framework::IntRect> {
    size_t operator()(const framework::IntRect& r) const { return r.GetHashCode(); }
};
