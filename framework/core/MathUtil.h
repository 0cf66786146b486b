#pragma once

#include <array>
#include <vector>

namespace framework {

class MathUtil {
public:
    // degrees × 6.283185 / 360 in single precision.
    static float DegToRad(float degrees);
};

// Precomputed sin (A), cos (B) and tan (C) in 0.1 degree steps from -360 to +360, and a table of
// random floats in [0, 1) refilled by Reseed.
class AngleTables {
public:
    static constexpr int kAngleEntries = 7200;
    static constexpr int kRandomEntries = 1024;

    static AngleTables& Instance();
    float SampleA(float radians) const { return a_[Index(radians)]; }
    float SampleB(float radians) const { return b_[Index(radians)]; }
    float SampleC(float radians) const { return c_[Index(radians)]; }
    float RandomAt(int n) const;
    void Reseed(int seed);
    // (int(angle × 57.29578 × 10) mod 3600) + 3600, remainder with the dividend's sign.
    static int Index(float radians);

private:
    AngleTables();
    std::vector<float> a_, b_, c_, random_;
};

}  // namespace framework
