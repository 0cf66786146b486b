#pragma once
// Internal to engine/physics: a step's pairs put in the order of their serials.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::physics_detail {

using SerialPair = std::pair<std::uint64_t, std::uint64_t>;

// Sorts `items` by key(item), a pair of serials, keeping items of equal keys in their order; `scratch`
// is working room. A session's serials are small, so a key fits one number and a few passes of eleven
// bits sort a crowd's thousands of pairs in linear time, where a comparison sort's cost grows faster
// than the pairs; keys too wide to fit take the comparison sort.
template <class T, class Key>
void SortBySerials(std::vector<T>& items, const Key& key, std::vector<T>& scratch) {
    std::uint64_t mostFirst = 0, mostSecond = 0;
    for (const T& t : items) {
        const SerialPair k = key(t);
        mostFirst = std::max(mostFirst, k.first);
        mostSecond = std::max(mostSecond, k.second);
    }
    const int low = std::bit_width(mostSecond);
    const int bits = low + std::bit_width(mostFirst);
    if (bits > 64) {
        std::stable_sort(items.begin(), items.end(), [&](const T& x, const T& y) { return key(x) < key(y); });
        return;
    }
    auto packed = [&](const T& t) {
        const SerialPair k = key(t);
        return low >= 64 ? k.second : (k.first << low) | k.second;  // a first of 0 when low is 64
    };
    constexpr int kDigit = 11;
    constexpr std::uint64_t kMask = (1u << kDigit) - 1;
    std::array<std::uint32_t, kMask + 1> at;
    for (int shift = 0; shift < bits; shift += kDigit) {
        at.fill(0);
        for (const T& t : items) ++at[(packed(t) >> shift) & kMask];
        std::uint32_t sum = 0;
        for (std::uint32_t& n : at) sum += std::exchange(n, sum);
        scratch.resize(items.size());
        for (T& t : items) scratch[at[(packed(t) >> shift) & kMask]++] = std::move(t);
        items.swap(scratch);
    }
}

}  // namespace engine::physics_detail
