#pragma once

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "framework/geometry/IntRect.h"
#include "framework/geometry/Vec.h"

namespace framework {

// Fixed-size row-major 2-D array: cell (x, y) lives at x + y * width. The indexers do not check
// x and y separately (callers use CheckBounds); an index outside the storage throws std::out_of_range.
template <class T>
class Array2D {
public:
    // Saved members: the save file stores exactly these two, mWidth first.
    int32_t mWidth = 0;
    std::vector<T> mValues;

    // Empty instance that the save reader fills.
    Array2D() = default;

    Array2D(int32_t width, int32_t height) {
        if (width <= 0) throw std::out_of_range("Width must be greater than zero.");
        if (height <= 0) throw std::out_of_range("Height must be greater than zero.");
        mWidth = width;
        mValues.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    explicit Array2D(Vec size) : Array2D(size.X, size.Y) {}

    int32_t Width() const { return mWidth; }
    // A grid read back from a file may carry a width of 0 or less: it then has no rows instead of
    // dividing by zero.
    int32_t Height() const {
        if (mWidth <= 0) return 0;
        return static_cast<int32_t>(mValues.size() / static_cast<size_t>(mWidth));
    }
    Vec Size() const { return Vec(Width(), Height()); }
    IntRect Bounds() const { return IntRect(Size()); }

    bool CheckBounds(Vec pos) const {
        return pos.X >= 0 && pos.X < Width() && pos.Y >= 0 && pos.Y < Height();
    }

    T& operator()(int32_t x, int32_t y) { return mValues.at(Index(x, y)); }
    const T& operator()(int32_t x, int32_t y) const { return mValues.at(Index(x, y)); }
    T& operator[](Vec pos) { return (*this)(pos.X, pos.Y); }
    const T& operator[](Vec pos) const { return (*this)(pos.X, pos.Y); }

    void Fill(const T& value) {
        for (auto& v : mValues) v = value;
    }
    // Every cell in row-major order gets the callback's result for that cell.
    template <class F>
    requires std::invocable<F&, Vec>
    void Fill(F&& callback) {
        for (Vec pos : Bounds()) (*this)[pos] = callback(pos);
    }
    // Element i, from 0 upward, gets the callback's result for i.
    template <class F>
    requires(std::invocable<F&, int32_t> && !std::invocable<F&, Vec> &&
             !std::convertible_to<F, T>) void Fill(F&& callback) {
        for (size_t i = 0; i < mValues.size(); ++i) mValues[i] = callback(static_cast<int32_t>(i));
    }

private:
    size_t Index(int32_t x, int32_t y) const {
        int64_t i = static_cast<int64_t>(x) + static_cast<int64_t>(y) * mWidth;
        if (i < 0 || i >= static_cast<int64_t>(mValues.size()))
            throw std::out_of_range("Index was outside the bounds of the array.");
        return static_cast<size_t>(i);
    }
};

}  // namespace framework
