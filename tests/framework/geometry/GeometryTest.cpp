/*
 * Unit tests that pin down the exact results of the small geometry types, mostly on literal inputs
 * whose answers can be worked out by hand. Two local helpers support them: one walks a rectangle
 * into a vector so that visiting order can be compared, the other turns a thrown exception into
 * its message so that error wording can be checked. Each test builds its own values and shares no
 * state, so they can run in any order. Much of the weight lies on edges: empty and negative sizes,
 * integer limits, truncating division and inclusive versus exclusive borders.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/geometry/Array2D.h"
#include "framework/geometry/Direction.h"
#include "framework/geometry/Int32Extensions.h"
#include "framework/geometry/IntRect.h"
#include "framework/geometry/NotNull.h"
#include "framework/geometry/Vec.h"

using framework::Array2D;
using framework::Direction;
using framework::Int32Extensions;
using framework::IntRect;
using framework::NotNull;
using framework::Vec;

namespace {

// Cells are collected in iterator order, so comparing the result checks order as well as content.
// An exception raised by the iteration passes through to the caller.
std::vector<Vec> Enumerate(const IntRect& r) {
    std::vector<Vec> out;
    for (Vec v : r) out.push_back(v);
    return out;
}

// Only exceptions derived from std::exception are caught; anything else escapes and fails the
// test. Comparing the returned text makes the exact wording part of the contract.
template <class F>
std::string ErrorText(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Vec, EqualityTextAndArithmetic) {
    EXPECT_EQ(Vec(0, 0), Vec::Zero());
    EXPECT_EQ(Vec(1, 1), Vec::One());
    EXPECT_NE(Vec(2, 3), Vec(3, 2));
    EXPECT_EQ(Vec(10, 0).ToString(), "10, 0");
    EXPECT_EQ(Vec(-1, -2).ToString(), "-1, -2");
    // Division truncates towards zero in each component: -7 / 2 gives -3, where rounding down
    // would give -4.
    EXPECT_EQ(Vec(-7, 7) / 2, Vec(-3, 3));
    EXPECT_EQ(3 - Vec(1, 5), Vec(2, -2));
    EXPECT_EQ(Vec(2, 3) * 2, Vec(4, 6));
    // King length is the larger absolute component, max(3, 2) = 3; rook length is their sum, 3 + 2
    // = 5.
    EXPECT_EQ(Vec(-3, 2).KingLength(), 3);
    EXPECT_EQ(Vec(-3, 2).RookLength(), 5);
    EXPECT_EQ(Vec(3, 4).LengthSquared(), 25);
    EXPECT_FLOAT_EQ(Vec(3, 4).Length(), 5.0f);
    EXPECT_EQ(Vec(2, 3).GetHashCode(), Vec(2, 3).GetHashCode());
    // Overflow wraps instead of being undefined.
    EXPECT_EQ(Vec(std::numeric_limits<int32_t>::max(), 0) + 1, Vec(std::numeric_limits<int32_t>::min(), 1));
    EXPECT_THROW(Vec(1, 2).Each(nullptr), std::invalid_argument);
    EXPECT_EQ(Vec(1, -2).Each([](int32_t v) { return v * 10; }), Vec(10, -20));
}

TEST(Vec, AdjacencyDistanceAndContainment) {
    EXPECT_TRUE(Vec(2, 2).IsAdjacentTo(Vec(3, 3)));
    EXPECT_TRUE(Vec(2, 2).IsAdjacentTo(Vec(1, 2)));
    // A cell is not its own neighbour, while diagonal cells do count.
    EXPECT_FALSE(Vec(2, 2).IsAdjacentTo(Vec(2, 2)));
    EXPECT_FALSE(Vec(2, 2).IsAdjacentTo(Vec(4, 2)));
    // The limit is inclusive: the squared distance is 9 + 16 = 25, which fits 5 * 5 = 25 but not 4
    // * 4 = 16.
    EXPECT_TRUE(Vec::IsDistanceWithin(Vec(0, 0), Vec(3, 4), 5));
    EXPECT_FALSE(Vec::IsDistanceWithin(Vec(0, 0), Vec(3, 4), 4));
    // Here the vector acts as a size: valid positions run from 0 up to but not including each
    // component.
    Vec size(8, 6);
    EXPECT_TRUE(size.Contains(Vec(7, 5)));
    EXPECT_FALSE(size.Contains(Vec(8, 0)));
    EXPECT_FALSE(size.Contains(Vec(0, -1)));
}

TEST(Direction, TurnsAndNames) {
    struct Case {
        Direction in;
        Direction next, previous;
    };
    const Case cases[] = {
        {Direction::NW(), Direction::N(), Direction::W()},
        {Direction::N(), Direction::NE(), Direction::NW()},
        {Direction::E(), Direction::SE(), Direction::NE()},
        {Direction::None(), Direction::None(), Direction::None()},
        {Direction::SW(), Direction::W(), Direction::S()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.in.Next(), c.next) << c.in.ToString();
        EXPECT_EQ(c.in.Previous(), c.previous) << c.in.ToString();
    }
    EXPECT_EQ(Direction::NE().Rotate180(), Direction::SW());
    EXPECT_EQ(Direction::N().RotateRight90(), Direction::E());
    EXPECT_EQ(Direction::N().RotateLeft90(), Direction::W());

    // Only the sign of each component matters, not its size, and positive Y points south.
    EXPECT_EQ(Direction::Towards(Vec(-5, 3)), Direction::SW());
    EXPECT_EQ(Direction::Towards(Vec(0, -7)), Direction::N());
    EXPECT_EQ(Direction::Towards(Vec(0, 0)), Direction::None());
    EXPECT_EQ(Direction::None().ToString(), "None");
    EXPECT_EQ(Direction::SE().ToString(), "SE");
}

TEST(Direction, UnnamedOffsetsAndLists) {
    // An offset of (2, 0) matches none of the eight named directions. Turning to a neighbour then
    // yields None, whereas Rotate180 just negates the offset and ToString falls back to printing
    // it.
    Direction doubled;
    doubled.mOffset = Vec(2, 0);
    EXPECT_EQ(doubled.Next(), Direction::None());
    EXPECT_EQ(doubled.Previous(), Direction::None());
    Direction back = doubled.Rotate180();
    EXPECT_EQ(back.Offset(), Vec(-2, 0));
    EXPECT_EQ(back.ToString(), "-2, 0");
    EXPECT_EQ(Vec(1, 1) + Direction::S(), Vec(1, 2));

    std::vector<Direction> cw = Direction::Clockwise();
    std::vector<Direction> ccw = Direction::Counterclockwise();
    // ASSERT rather than EXPECT, because the loop below would index past the end of a shorter
    // list.
    ASSERT_EQ(cw.size(), 8u);
    ASSERT_EQ(ccw.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(cw[i].Next(), cw[(i + 1) % 8]);
        // Both lists start at the same direction and then run opposite ways: i = 1 pairs with
        // cw[7]. The outer modulo maps i = 0 from 8 back to 0.
        EXPECT_EQ(ccw[i], cw[(8 - i) % 8]);
    }
    EXPECT_EQ(Direction::Nsew(),
              (std::vector<Direction>{Direction::N(), Direction::S(), Direction::E(), Direction::W()}));
}

TEST(IntRect, EnumerationAndTrace) {
    IntRect r(1, 2, 2, 2);
    // Enumeration goes row by row, while Trace walks the border clockwise, so the last two cells
    // come in swapped order.
    EXPECT_EQ(Enumerate(r), (std::vector<Vec>{{1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(r.Trace(), (std::vector<Vec>{{1, 2}, {2, 2}, {2, 3}, {1, 3}}));

    struct TraceCase {
        IntRect rect;
        std::vector<Vec> cells;
    };
    // One-cell-thick rectangles must list each cell once instead of walking back over it. Zero or
    // negative sizes trace to nothing, whereas enumerating a negative size throws.
    const TraceCase traces[] = {
        {IntRect(0, 0, 3, 3), {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
        {IntRect(0, 0, 3, 1), {{0, 0}, {1, 0}, {2, 0}}},
        {IntRect(4, 4, 1, 1), {{4, 4}}},
        {IntRect(0, 0, 1, 3), {{0, 0}, {0, 1}, {0, 2}}},
        {IntRect(0, 0, 0, 5), {}},
        {IntRect(0, 0, -1, 3), {}},
    };
    for (const auto& c : traces) EXPECT_EQ(c.rect.Trace(), c.cells) << c.rect.ToString();
    // The border of a 5 by 4 rectangle has 2 * 4 + 2 * 3 = 14 cells, with each corner counted
    // once.
    EXPECT_EQ(IntRect(0, 0, 5, 4).Trace().size(), 2u * 4 + 2u * 3);

    EXPECT_TRUE(Enumerate(IntRect(0, 0, 0, 3)).empty());

    // A rectangle touching the edge of the int range ends instead of wrapping round.
    const int32_t top = std::numeric_limits<int32_t>::max() - 1;
    // The last column and row sit exactly at the int maximum, so the exclusive end, top + 2, does
    // not fit in an int32_t.
    const IntRect edge(top, top, 2, 2);
    EXPECT_EQ(Enumerate(edge),
              (std::vector<Vec>{{top, top}, {top + 1, top}, {top, top + 1}, {top + 1, top + 1}}));
    EXPECT_EQ(edge.Trace().size(), 4u);
}

TEST(IntRect, NegativeSizeFailsWhenIterationStarts) {
    IntRect negativeWidth(0, 0, -1, 2);
    IntRect negativeBoth(0, 0, -1, -1);
    IntRect negativeHeight(0, 0, 2, -1);
    // Making the sequence is fine; the first step raises the error, width checked first.
    EXPECT_EQ(ErrorText([&] { (void)negativeWidth.begin(); }),
              "Cannot enumerate a Rectangle with a negative width.");
    EXPECT_EQ(ErrorText([&] { (void)negativeBoth.begin(); }),
              "Cannot enumerate a Rectangle with a negative width.");
    EXPECT_EQ(ErrorText([&] { (void)negativeHeight.begin(); }),
              "Cannot enumerate a Rectangle with a negative height.");
    EXPECT_THROW(Enumerate(negativeWidth), std::out_of_range);
}

TEST(IntRect, SetOperations) {
    IntRect i = IntRect::Intersect(IntRect(0, 0, 2, 2), IntRect(5, 5, 2, 2));
    // Disjoint rectangles give zero size but keep the larger left and top, (5, 5), so the result
    // differs from Empty().
    EXPECT_EQ(i, IntRect(5, 5, 0, 0));
    EXPECT_NE(i, IntRect::Empty());
    EXPECT_EQ(IntRect(0, 0, 4, 4).Intersect(IntRect(2, 1, 5, 5)), IntRect(2, 1, 2, 3));

    // Touching edges count as overlap: the first ends at x = 2 where the second starts. Contains
    // is stricter and excludes x = 2.
    EXPECT_TRUE(IntRect(0, 0, 2, 2).Overlaps(IntRect(2, 0, 2, 2)));
    EXPECT_FALSE(IntRect(0, 0, 2, 2).Overlaps(IntRect(3, 0, 2, 2)));
    EXPECT_FALSE(IntRect(0, 0, 2, 2).Contains(Vec(2, 0)));
    EXPECT_TRUE(IntRect(0, 0, 2, 2).Contains(Vec(1, 1)));
    EXPECT_TRUE(IntRect(0, 0, 5, 5).Contains(IntRect(1, 1, 4, 4)));
    EXPECT_FALSE(IntRect(0, 0, 5, 5).Contains(IntRect(1, 1, 5, 4)));

    // The spare space is 5 - 2 = 3 on each axis, and half of it truncates to an offset of 1.
    EXPECT_EQ(IntRect(2, 2).CenterIn(IntRect(0, 0, 5, 5)), IntRect(1, 1, 2, 2));
    EXPECT_EQ(IntRect(0, 0, 3, 3).Center(), Vec(1, 1));
    EXPECT_EQ(IntRect(-1, -1, 2, 2).Center(), Vec(0, 0));
    // Inflating by 1 moves the corner out by 1 and grows each dimension by 2, one for each side.
    EXPECT_EQ(IntRect(1, 1, 2, 3).Inflate(1), IntRect(0, 0, 4, 5));
    EXPECT_EQ(IntRect(1, 1, 2, 3) + Vec(1, 0), IntRect(2, 1, 2, 3));
    EXPECT_EQ(IntRect(1, 1, 2, 3) - Vec(1, 0), IntRect(0, 1, 2, 3));
    // The second pair in the text is the size, not the opposite corner, which is (1 + 3, 2 + 4) =
    // (4, 6).
    EXPECT_EQ(IntRect(1, 2, 3, 4).ToString(), "(1, 2)-(3, 4)");
    EXPECT_EQ(IntRect(1, 2, 3, 4).BottomRight(), Vec(4, 6));
    EXPECT_EQ(IntRect::Row(2, 3, 4), IntRect(2, 3, 4, 1));
    EXPECT_EQ(IntRect::Column(Vec(2, 3), 4), IntRect(2, 3, 1, 4));
}

TEST(Array2D, SizeIndexAndBounds) {
    Array2D<int> a(8, 6);
    EXPECT_EQ(a.Height(), 6);
    EXPECT_EQ(a.mValues.size(), 48u);
    a.Fill([](int32_t i) { return i; });
    // Storage is row by row, index = y * width + x: 5 * 8 + 7 = 47, and 2 * 8 + 1 = 17 for the
    // next check.
    EXPECT_EQ(a(7, 5), 47);
    EXPECT_EQ(a[Vec(1, 2)], 17);
    EXPECT_FALSE(a.CheckBounds(Vec(8, 0)));
    EXPECT_TRUE(a.CheckBounds(Vec(7, 5)));
    // Unchecked coordinates that still land in storage read another cell, as callers expect.
    EXPECT_EQ(a(8, 0), a(0, 1));
    // Index 6 * 8 + 0 = 48 is one past the last element, and (-1, 0) gives -1; both fall outside
    // storage and throw.
    EXPECT_THROW(a(0, 6), std::out_of_range);
    EXPECT_THROW(a(-1, 0), std::out_of_range);

    // The callback's parameter type decides what it receives: a Vec gets the position, an int32_t
    // the flat index.
    a.Fill([](Vec p) { return p.X * 100 + p.Y; });
    EXPECT_EQ(a(3, 4), 304);
    a.Fill(9);
    EXPECT_EQ(a(5, 5), 9);

    EXPECT_EQ(ErrorText([] { Array2D<int> bad(0, 3); }), "Width must be greater than zero.");
    EXPECT_EQ(ErrorText([] { Array2D<int> bad(3, 0); }), "Height must be greater than zero.");
}

TEST(Array2D, ZeroWidthReadBackHasNoRows) {
    // A grid filled by the save reader with width 0 but some elements must not divide by zero.
    Array2D<int> loaded;
    loaded.mWidth = 0;
    loaded.mValues = {1, 2, 3};
    EXPECT_EQ(loaded.Height(), 0);
    EXPECT_FALSE(loaded.CheckBounds(Vec(0, 0)));
    EXPECT_TRUE(Enumerate(loaded.Bounds()).empty());
    // A negative width must also report no rows; plain division would give 3 / -2 = -1.
    loaded.mWidth = -2;
    EXPECT_EQ(loaded.Height(), 0);
}

TEST(NotNull, RejectsNull) {
    auto p = std::make_shared<int>(3);
    NotNull<std::shared_ptr<int>> n(p);
    EXPECT_EQ(*n.Value(), 3);
    std::shared_ptr<int> back = n;
    EXPECT_EQ(back, p);
    const std::string text = ErrorText([] { NotNull<int*> bad(nullptr); });
    EXPECT_NE(text.find("maybeNull"), std::string::npos);
}

TEST(Int32Extensions, ClampAndRemap) {
    // The integer form truncates 5 * 3 / 10 = 1.5 to 1, while the float form keeps 1.5. Values
    // outside the source range are not clamped: -5 maps to -1.5, truncated to -1.
    EXPECT_EQ(Int32Extensions::Remap(5, 0, 10, 0, 3), 1);
    EXPECT_FLOAT_EQ(Int32Extensions::Remap(5, 0, 10, 0.0f, 3.0f), 1.5f);
    EXPECT_EQ(Int32Extensions::Remap(-5, 0, 10, 0, 3), -1);
    EXPECT_EQ(Int32Extensions::Clamp(7, 1, 5), 5);
    EXPECT_EQ(Int32Extensions::Clamp(-7, 1, 5), 1);
    EXPECT_EQ(Int32Extensions::Clamp(7u, 1u, 5u), 5u);
    EXPECT_FLOAT_EQ(Int32Extensions::Clamp(0.5f, 1.0f, 2.0f), 1.0f);
    const std::string minMax = "The minimum must be less than or equal to the maximum.";
    EXPECT_EQ(ErrorText([] { Int32Extensions::Clamp(5, 3, 1); }), minMax);
    EXPECT_EQ(ErrorText([] { Int32Extensions::Clamp(5u, 3u, 1u); }), minMax);
    EXPECT_EQ(ErrorText([] { Int32Extensions::Clamp(5.0f, 3.0f, 1.0f); }), minMax);
    // Every ordered comparison with NaN is false, so a NaN minimum does not count as greater than
    // the maximum and nothing is thrown.
    EXPECT_NO_THROW(Int32Extensions::Clamp(5.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f));
    EXPECT_FLOAT_EQ(Int32Extensions::Normalize(5, 0.0f, 10.0f), 0.5f);
    EXPECT_EQ(ErrorText([] { Int32Extensions::Normalize(1, 2.0f, 2.0f); }),
              "The min and max cannot be the same value.");
    EXPECT_EQ(ErrorText([] { Int32Extensions::Remap(1, 2, 2, 0, 3); }),
              "The min and max cannot be the same value.");
    EXPECT_EQ(ErrorText([] { Int32Extensions::Remap(1, 2, 2, 0.0f, 3.0f); }),
              "The min and max cannot be the same value.");
}
