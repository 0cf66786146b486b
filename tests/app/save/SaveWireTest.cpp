#include <gtest/gtest.h>

#include <string>

#include "app/save/SaveWire.h"

using namespace Tamble;

namespace {

std::string Varint(uint64_t v) {
    std::string s;
    do {
        s.push_back(char((v & 0x7f) | (v >= 0x80 ? 0x80 : 0)));
        v >>= 7;
    } while (v != 0);
    return s;
}

std::string Length(int field, const std::string& body) {
    return Varint(uint64_t(field) << 3 | 2) + Varint(body.size()) + body;
}

// Nested messages whose lengths take one to four bytes, at two depths, with a field after the inner one:
// the bytes are those of the wire format, whatever room the writer left for each length.
TEST(SaveWireWriter, NestedMessagesOfEveryLengthWriteTheirLengthsInFront) {
    for (size_t len : {size_t(0), size_t(1), size_t(120), size_t(127), size_t(128), size_t(300),
                       size_t(16383), size_t(16384), size_t(2'100'000)}) {
        const std::string text(len, 'x');
        save::WireWriter w;
        w.Int32(1, 5);
        w.Message(3, [&] {
            w.Message(4, [&] { w.StringAlways(1, text); });
            w.Int32(2, 7);
        });
        w.Int32(9, 1);
        const std::string want = Varint(1 << 3) + Varint(5) +
                                 Length(3, Length(4, Length(1, text)) + Varint(2 << 3) + Varint(7)) +
                                 Varint(9 << 3) + Varint(1);
        ASSERT_EQ(w.bytes().size(), want.size()) << len;
        EXPECT_TRUE(w.bytes() == want) << len;
    }
}

}  // namespace
