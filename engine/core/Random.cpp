/*
 * Supplies random ints and floats through one process-wide generator that can be swapped. The
 * Random functions pass each call to whatever Gen holds, at first a DefaultRandom made on first
 * use. That class takes all its numbers from Next, so int and float draws move the same sequence
 * on.
 */
#include "engine/core/Random.h"

#include <random>

namespace engine {

namespace {
// xoshiro128** with splitmix64 seeding: small, fast and identical on every platform.
class DefaultRandom : public IRandom {
public:
    DefaultRandom() {
        std::random_device rd;
        Seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    }
    void Seed(std::uint64_t seed) override {
        for (auto& word : s_) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
        }
        // An all-zero state would give zero for ever, since Next only shifts, rotates, multiplies
        // and xors.
        if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
    }
    std::uint32_t Next() {
        const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint32_t t = s_[1] << 9;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 11);
        return result;
    }
    int Range(int minInclusive, int maxExclusive) override {
        if (maxExclusive <= minInclusive) return minInclusive;
        std::uint64_t span =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
        // Rejection keeps the draw unbiased.
        std::uint64_t limit = (0x100000000ull / span) * span;
        // For the range -2 to 3 the span is 5 and the limit 4294967295, so only a draw of
        // 4294967295 is repeated; a draw of 7 gives -2 + 2 = 0.
        std::uint64_t r;
        do r = Next();
        while (r >= limit);
        return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
    }
    float Range(float minInclusive, float maxInclusive) override {
        return minInclusive + (maxInclusive - minInclusive) * value();
    }
    // The top 24 bits fit a float exactly, and dividing by 16777215 lets the result reach 1
    // itself.
    float value() override { return static_cast<float>(Next() >> 8) / static_cast<float>((1u << 24) - 1); }

private:
    static std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
    std::uint32_t s_[4]{};
};

std::unique_ptr<IRandom>& Gen() {
    static std::unique_ptr<IRandom> g = std::make_unique<DefaultRandom>();
    return g;
}
}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    return Gen()->Range(minInclusive, maxExclusive);
}
float Random::Range(float minInclusive, float maxInclusive) {
    return Gen()->Range(minInclusive, maxInclusive);
}
float Random::value() {
    return Gen()->value();
}
void Random::Seed(std::uint64_t seed) {
    Gen()->Seed(seed);
}
// The old generator is destroyed here, so a reference taken earlier from generator() must not be
// used afterwards.
void Random::SetGenerator(std::unique_ptr<IRandom> generator) {
    Gen() = generator ? std::move(generator) : std::make_unique<DefaultRandom>();
}
IRandom& Random::generator() {
    return *Gen();
}

}  // namespace engine
