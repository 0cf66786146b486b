#pragma once

#include <utility>

namespace framework {

class SingleExtensions {
public:
    template <class T>
    static void Swap(T& left, T& right) {
        using std::swap;
        swap(left, right);
    }
    // (value - min) / (max - min). Throws std::out_of_range when min == max.
    static float Normalize(float value, float min, float max);
    // (outMax - outMin) * Normalize(value, min, max) + outMin. Throws std::out_of_range when min == max.
    static float Remap(float value, float min, float max, float outMin, float outMax);
};

}  // namespace framework
