// The one reader of outside JSON: its depth and size bounds hold exactly, and what it shows of a value
// in a log line stays short.
#include <gtest/gtest.h>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"

namespace {

// Depth is the number of opening brackets: Arrays(3) is "[[[]]]", and the text takes 2 * depth
// bytes.
std::string Arrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Wraps the number 1 from the inside out, so Objects(2) is {"k":{"k":1}}. The innermost scalar
// must not count as a level, or Objects(8) would fail at a limit of 8. Each level adds 6 bytes:
// Objects(9) is 55 bytes, below the size cap, so only its depth can refuse it.
std::string Objects(size_t depth) {
    std::string s = "1";
    for (size_t i = 0; i < depth; ++i) s = "{\"k\":" + s + "}";
    return s;
}

TEST(BoundedJsonTest, DepthAndSizeBoundsHoldExactly) {
    engine::JsonLimits small;
    small.maxDepth = 8;
    small.maxBytes = 64;
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        const char* why;
    };
    // For the size cap the two quotes count too: 62 + 2 = 64 bytes passes and 63 + 2 = 65 does
    // not. The deep and broken text has nine opening brackets and three closing ones; the depth
    // refusal must win over the syntax error.
    const Case cases[] = {
        {"arrays at the limit", Arrays(8), true, ""},
        {"arrays one deeper", Arrays(9), false, "nested deeper than 8"},
        {"objects at the limit", Objects(8), true, ""},
        {"objects one deeper", Objects(9), false, "nested deeper than 8"},
        {"mixed, one deeper", "[{\"a\":[{\"b\":[{\"c\":[{\"d\":[]}]}]}]}]", false, "nested deeper"},
        {"siblings do not add up", "[[[[]]],[[[]]],[[[[[[[]]]]]]]]", true, ""},
        {"brackets inside strings are text", "[\"[[[[[[[[[[[[\",\"{{{{{{{{{{\"]", true, ""},
        {"a scalar", "42", true, ""},
        {"at the size cap", "\"" + std::string(62, 'x') + "\"", true, ""},
        {"one byte over the cap", "\"" + std::string(63, 'x') + "\"", false, "larger than 64 bytes"},
        {"not JSON", "{\"a\":", false, "not valid JSON"},
        {"trailing text", "{} x", false, "not valid JSON"},
        {"deep and broken", Arrays(9).substr(0, 12), false, "nested deeper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json out;
        std::string error;
        EXPECT_EQ(engine::ParseJsonBounded(c.text, out, &error, small), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(out, nlohmann::json::parse(c.text));
        } else {
            EXPECT_TRUE(out.is_discarded());
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
            // Matters for the oversized string of x: an error that quoted its input would carry
            // that text into the log.
            EXPECT_EQ(error.find("xxxx"), std::string::npos) << "the refusal repeats the text";
        }
    }
    // The default bound refuses what overflowed the stack, long before reading all of it.
    EXPECT_TRUE(engine::ParseJsonBounded(Arrays(engine::JsonLimits{}.maxDepth)).is_array());
    EXPECT_TRUE(engine::ParseJsonBounded(Arrays(1000000)).is_discarded());
}

TEST(BoundedJsonTest, ShortDumpAndLogSafeCutWhatTheyShow) {
    nlohmann::json big = nlohmann::json::array();
    for (int i = 0; i < 100000; ++i) big.push_back({{"name", std::string(100, 'n')}});
    const std::string shown = engine::ShortDump(big, 50);
    // The limit counts only the text kept; the three dots come on top, 50 + 3 = 53.
    EXPECT_EQ(shown.size(), 53u);
    EXPECT_EQ(shown.substr(0, 10), "[{\"name\":\"");
    EXPECT_EQ(shown.substr(50), "...");
    EXPECT_EQ(engine::ShortDump(nlohmann::json{{"a", 1}}), "{\"a\":1}") << "a short value is shown whole";
    EXPECT_EQ(engine::ShortDump(nlohmann::json::parse(Arrays(200)), 30).size(), 33u);

    // Control characters come out as visible escapes, so one value cannot spread over several log
    // lines.
    EXPECT_EQ(engine::LogSafe("a\nb\r\tc\x01\x7f"), "a\\nb\\r\\tc\\x01\\x7f");
    EXPECT_EQ(engine::LogSafe("中文 text"), "中文 text") << "text beyond ASCII stays";
    EXPECT_EQ(engine::LogSafe(std::string(1000, 'x'), 10), "xxxxxxxxxx... (1000 bytes)");
}

}  // namespace
