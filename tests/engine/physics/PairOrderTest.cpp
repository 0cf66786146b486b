#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/PairOrder.h"

namespace {

using engine::physics_detail::SerialPair;

// A key with the place it started at, so that the order of equal keys shows.
struct Item {
    SerialPair key;
    int from;
};

std::vector<Item> Numbered(const std::vector<SerialPair>& keys) {
    std::vector<Item> items;
    for (const SerialPair& k : keys) items.push_back({k, static_cast<int>(items.size())});
    return items;
}

std::vector<SerialPair> Random(int n, std::uint64_t most, std::uint32_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::uint64_t> serial(1, most);
    std::vector<SerialPair> keys;
    for (int i = 0; i < n; ++i) {
        std::uint64_t a = serial(rng), b = serial(rng);
        if (b < a) std::swap(a, b);
        keys.push_back({a, b});
    }
    return keys;
}

constexpr std::uint64_t kTop = ~std::uint64_t{0};

struct OrderCase {
    std::string name;
    std::vector<SerialPair> keys;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class PairOrder : public ::testing::TestWithParam<OrderCase> {};

// Whatever the serials, the pairs come out as a stable comparison sort has them: by the first serial,
// then the second, equal keys in the order they came.
TEST_P(PairOrder, MatchesAStableSortOfThePairs) {
    std::vector<Item> items = Numbered(GetParam().keys), scratch;
    std::vector<Item> want = items;
    std::stable_sort(want.begin(), want.end(), [](const Item& x, const Item& y) { return x.key < y.key; });
    const auto keyOf = [](const Item& i) { return i.key; };
    engine::physics_detail::SortBySerials(items, keyOf, scratch);
    ASSERT_EQ(items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(items[i].key, want[i].key) << "at " << i;
        EXPECT_EQ(items[i].from, want[i].from) << "at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PairOrder,
    ::testing::Values(OrderCase{"none", {}}, OrderCase{"one", {{3, 9}}},
                      OrderCase{"first_decides_before_second", {{2, 1}, {1, 900}, {1, 2}, {2, 0}}},
                      OrderCase{"equal_keys_keep_their_order", {{5, 7}, {1, 2}, {5, 7}, {5, 7}, {1, 2}}},
                      OrderCase{"zero_serials", {{0, 0}, {0, 3}, {0, 0}, {1, 0}}},
                      // Second serials of one digit, two, and across a digit's edge.
                      OrderCase{"second_across_digits", {{1, 2047}, {1, 2048}, {0, 4095}, {1, 4096}, {0, 1}}},
                      // Both serials past 32 bits still fit one number when their widths add up to 64.
                      OrderCase{"wide_but_fitting",
                                {{(1ull << 31) + 5, 1ull << 33}, {3, (1ull << 33) - 1}, {(1ull << 31), 7}}},
                      OrderCase{"second_of_64_bits", {{0, kTop}, {0, 1}, {0, kTop - 1}, {0, kTop}}},
                      // Too wide for one number: the comparison sort.
                      OrderCase{"too_wide",
                                {{kTop, kTop}, {1, kTop}, {kTop - 1, 2}, {1, kTop - 1}, {kTop, kTop}}},
                      OrderCase{"a_crowd", Random(5000, 3000, 1)},
                      OrderCase{"a_long_session", Random(3000, 1ull << 30, 2)},
                      OrderCase{"a_crowd_of_repeats", Random(4000, 40, 3)}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

}  // namespace
