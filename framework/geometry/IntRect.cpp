/*
 * Implements rectangle geometry on integer cells, with Right and Bottom one past the last cell.
 * Intersect, Center and Inflate use wrapping helpers, while the iterator and Trace widen to 64
 * bits so that edges near the int32 limit do not overflow.
 */
#include "framework/geometry/IntRect.h"

#include <algorithm>
#include <stdexcept>

namespace framework {

using detail::WrapAdd;
using detail::WrapMul;
using detail::WrapSub;

IntRect IntRect::Intersect(const IntRect& a, const IntRect& b) {
    int32_t left = std::max(a.Left(), b.Left());
    int32_t right = std::min(a.Right(), b.Right());
    int32_t top = std::max(a.Top(), b.Top());
    int32_t bottom = std::min(a.Bottom(), b.Bottom());
    // Without a common span the difference is negative and becomes 0: 0..4 and 6..9 give left 6,
    // right 4, width 0.
    return IntRect(left, top, std::max(0, WrapSub(right, left)), std::max(0, WrapSub(bottom, top)));
}

IntRect IntRect::CenterIn(const IntRect& toCenter, const IntRect& main) {
    // Width 3 in width 10 starts (10 - 3) / 2 = 3 cells in. A larger toCenter gives a negative
    // offset and sticks out on both sides.
    Vec pos = main.Position() + (main.Size() - toCenter.Size()) / 2;
    return IntRect(pos, toCenter.Size());
}

Vec IntRect::Center() const {
    return Vec(WrapAdd(WrapMul(2, X()), Width()) / 2, WrapAdd(WrapMul(2, Y()), Height()) / 2);
}

IntRect IntRect::Inflate(int32_t distance) const {
    // Both sides move, so the size changes by twice the distance. A negative distance shrinks:
    // width 3 with -2 becomes -1, which begin() rejects.
    return IntRect(mPos - Vec(distance, distance), mSize + Vec(WrapMul(2, distance), WrapMul(2, distance)));
}

bool IntRect::Contains(Vec pos) const {
    return Left() <= pos.X && pos.X < Right() && Top() <= pos.Y && pos.Y < Bottom();
}

bool IntRect::Contains(const IntRect& rect) const {
    return rect.Left() >= Left() && rect.Right() <= Right() && rect.Top() >= Top() &&
           rect.Bottom() <= Bottom();
}

// The comparisons are inclusive, so rectangles that merely share an edge count, although their
// intersection is empty.
bool IntRect::Overlaps(const IntRect& rect) const {
    return Left() <= rect.Right() && Right() >= rect.Left() && Top() <= rect.Bottom() &&
           Bottom() >= rect.Top();
}

std::string IntRect::ToString() const {
    return "(" + mPos.ToString() + ")-(" + mSize.ToString() + ")";
}

// The far edges are summed in 64 bits, because Left plus Width may not fit in int32.
IntRect::Iterator::Iterator(const IntRect& r, bool done)
    : mLeft(r.Left()),
      mRight(static_cast<int64_t>(r.Left()) + r.Width()),
      mBottom(static_cast<int64_t>(r.Top()) + r.Height()),
      mCur(r.Left(), r.Top()),
      mDone(done) {}

IntRect::Iterator& IntRect::Iterator::operator++() {
    if (mDone) return *this;
    if (static_cast<int64_t>(mCur.X) + 1 < mRight) {
        mCur.X += 1;
    } else if (static_cast<int64_t>(mCur.Y) + 1 < mBottom) {
        mCur = Vec(static_cast<int32_t>(mLeft), mCur.Y + 1);
    } else {
        // After the last cell only the flag changes; mCur stays where it was.
        mDone = true;
    }
    return *this;
}

IntRect::Iterator IntRect::begin() const {
    if (Width() < 0) throw std::out_of_range("Cannot enumerate a Rectangle with a negative width.");
    if (Height() < 0) throw std::out_of_range("Cannot enumerate a Rectangle with a negative height.");
    // A rectangle without cells starts out done, since the iterator's first position would
    // otherwise count as a cell.
    return Iterator(*this, Width() == 0 || Height() == 0);
}

// Walks the outline clockwise from the top-left corner, visiting each border cell once.
std::vector<Vec> IntRect::Trace() const {
    std::vector<Vec> out;
    const int64_t w = Width();
    const int64_t h = Height();
    const int64_t left = Left();
    const int64_t top = Top();
    const int64_t right = left + w;
    const int64_t bottom = top + h;
    auto cell = [&out](int64_t x, int64_t y) {
        out.emplace_back(static_cast<int32_t>(x), static_cast<int32_t>(y));
    };
    if (w >= 2 && h >= 2) {
        out.reserve(static_cast<size_t>(2 * (w - 1) + 2 * (h - 1)));
        // Each of the four runs stops one cell before the corner that begins the next. A 4 by 3
        // rectangle gives 3 + 2 + 3 + 2 = 10 cells, the reserved count.
        for (int64_t x = left; x <= right - 2; ++x) cell(x, top);
        for (int64_t y = top; y <= bottom - 2; ++y) cell(right - 1, y);
        for (int64_t x = right - 1; x >= left + 1; --x) cell(x, bottom - 1);
        for (int64_t y = bottom - 1; y >= top + 1; --y) cell(left, y);
    } else if (w > 1 && h == 1) {
        // A single row or column is walked once, as a return run would repeat its cells.
        for (int64_t x = left; x < right; ++x) cell(x, top);
    } else if (w == 1 && h > 0) {
        for (int64_t y = top; y < bottom; ++y) cell(left, y);
    }
    return out;
}

}  // namespace framework
