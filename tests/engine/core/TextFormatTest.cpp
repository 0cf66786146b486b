/*
 * Pins down the text formatter's placeholders, which take an index, an optional width and an
 * optional specifier. One table covers the formatter with ready-made arguments, and a second test
 * covers the wrapper that accepts plain C++ values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/TextFormat.h"

namespace {

using engine::FormatArg;

struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

TEST(TextFormat, SpecifiersOfTheDesignTexts) {
    // The value 2.675 is stored as slightly less, so rounding the stored number would give 2.67;
    // working on its shortest digits gives 2.68. A result of zero loses its minus sign, as with
    // -0.4. In D3 the sign is not counted, hence "-005". A hex width is a minimum, so X2 still
    // prints all sixteen digits of a 64-bit -1.
    const std::vector<Case> cases = {
        // zero-padded integers
        {"{0:D2}", {7}, "07"},
        {"{0:D2}", {123}, "123"},
        {"{1:D04}", {0, 42}, "0042"},
        {"{0:D3}", {-5}, "-005"},
        {"{0:D}", {uint32_t{4000000000u}}, "4000000000"},
        // fixed point: halves away from zero, on the shortest digits of the value
        {"{0:F2}", {1.5f}, "1.50"},
        {"{0:F2}", {0.125}, "0.13"},
        {"{0:F2}", {-0.125}, "-0.13"},
        {"{0:F0}", {2.5f}, "3"},
        {"{0:F0}", {0.5}, "1"},
        {"{0:F0}", {-2.5}, "-3"},
        {"{0:F0}", {0.4f}, "0"},
        {"{0:F0}", {-0.4f}, "0"},
        {"{0:F2}", {2.675}, "2.68"},
        {"{0:F2}", {9.999}, "10.00"},
        {"{0:f3}", {1.0f / 3.0f}, "0.333"},
        {"{0:F}", {3.14159}, "3.14"},
        {"{0:F2}", {7}, "7.00"},
        {"{0:F1}", {1e-7f}, "0.0"},
        // hexadecimal of the value's own width
        {"{0:X8}", {255}, "000000FF"},
        {"{0:x}", {48879}, "beef"},
        {"{0:X}", {-1}, "FFFFFFFF"},
        {"{0:X2}", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        // default texts
        {"{0}", {1.5f}, "1.5"},
        {"{0}", {0.1f}, "0.1"},
        {"{0}", {100.0f}, "100"},
        {"{0}", {-3}, "-3"},
        {"{0}", {true}, "True"},
        {"{0} / {1}", {"a", 2}, "a / 2"},
        // specifiers that do not apply fall back to the default text
        {"{0:D2}", {1.5f}, "1.5"},
        {"{0:X4}", {"text"}, "text"},
        {"{0:Fxy}", {1.25}, "1.25"},
        // alignment
        {"[{0,4}]", {7}, "[   7]"},
        {"[{0,-4:D2}]", {7}, "[07  ]"},
        // braces and placeholders that cannot be filled
        {"{{{0}}}", {1}, "{1}"},
        {"{1} {x} {0", {1}, "{1} {x} {0"},
        {"当前概率：<color=#00FF00FF>{0:F2}%</color>", {1.5f}, "当前概率：<color=#00FF00FF>1.50%</color>"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::Format(c.format, c.args), c.expected) << c.format;
}

TEST(TextFormat, TypedArgumentsKeepTheirKind) {
    // The arguments must arrive as integers: D2 does not apply to a float and would fall back to
    // the default text.
    EXPECT_EQ(engine::FormatArgs("{0:D2}:{1:D2}", 5, 9), "05:09");
    EXPECT_EQ(engine::FormatArgs("{0:F0}", 2.5), "3");
    EXPECT_EQ(engine::FormatArgs("{0}", std::string("x")), "x");
}

}  // namespace
