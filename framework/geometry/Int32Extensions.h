#pragma once

#include <cstdint>

namespace framework {

struct Int32Extensions {
    // Each throws std::out_of_range when max < min.
    static int32_t Clamp(int32_t value, int32_t min, int32_t max);
    static float Clamp(float value, float min, float max);
    static uint32_t Clamp(uint32_t value, uint32_t min, uint32_t max);
    // (value - min) / (max - min); throws std::out_of_range when min == max.
    static float Normalize(int32_t value, float min, float max);
    // Both throw std::out_of_range when min == max.
    static int32_t Remap(int32_t value, int32_t min, int32_t max, int32_t outMin, int32_t outMax);
    static float Remap(int32_t value, int32_t min, int32_t max, float outMin, float outMax);
};

}  // namespace framework
