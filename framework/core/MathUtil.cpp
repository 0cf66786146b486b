#include "framework/core/MathUtil.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace framework {

float MathUtil::DegToRad(float degrees) {
    return degrees * 6.283185f / 360.f;
}

AngleTables& AngleTables::Instance() {
    static AngleTables tables;
    return tables;
}

AngleTables::AngleTables()
    : a_(kAngleEntries), b_(kAngleEntries), c_(kAngleEntries), random_(kRandomEntries) {
    for (int i = 0; i < kAngleEntries; ++i) {
        double rad = (i - 3600) * 0.1 * 3.14159265358979323846 / 180.0;
        a_[i] = static_cast<float>(std::sin(rad));
        b_[i] = static_cast<float>(std::cos(rad));
        c_[i] = static_cast<float>(std::tan(rad));
    }
    Reseed(0);
}

int AngleTables::Index(float radians) {
    float tenths = radians * 57.29578f * 10.f;
    // Angles outside the table's reach fold like the formula does; non-finite ones take the middle entry.
    if (!std::isfinite(tenths) || std::fabs(tenths) >= 2147483520.f) return 3600;
    int i = static_cast<int>(tenths);  // cuts toward zero
    return i % 3600 + 3600;            // C++ % keeps the dividend's sign
}

float AngleTables::RandomAt(int n) const {
    // |n| without overflow for the most negative int.
    std::int64_t m = std::llabs(static_cast<std::int64_t>(n));
    return random_[static_cast<size_t>(m % kRandomEntries)];
}

void AngleTables::Reseed(int seed) {
    std::uint64_t s = static_cast<std::uint32_t>(seed) * 0x9E3779B97F4A7C15ull + 1;
    for (float& f : random_) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        f = static_cast<float>(s >> 40) / static_cast<float>(1ull << 24);
    }
}

}  // namespace framework
