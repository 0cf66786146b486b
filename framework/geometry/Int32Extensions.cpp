/*
 * Clamps integers and floats to a range and maps integers from one range to another. Clamp refuses
 * an inverted range and Remap an empty one, both by throwing before any arithmetic.
 */
#include "framework/geometry/Int32Extensions.h"

#include <algorithm>
#include <stdexcept>

#include "framework/core/SingleExtensions.h"

namespace framework {

namespace {
constexpr const char* kMinMax = "The minimum must be less than or equal to the maximum.";
constexpr const char* kSame = "The min and max cannot be the same value.";
}  // namespace

int32_t Int32Extensions::Clamp(int32_t value, int32_t min, int32_t max) {
    // Equal bounds are accepted and give that single value.
    if (max < min) throw std::out_of_range(kMinMax);
    return std::max(min, std::min(max, value));
}

float Int32Extensions::Clamp(float value, float min, float max) {
    if (min > max) throw std::out_of_range(kMinMax);
    // A NaN value comes out as max, because its comparison with max is false.
    return std::max(min, std::min(max, value));
}

uint32_t Int32Extensions::Clamp(uint32_t value, uint32_t min, uint32_t max) {
    if (max < min) throw std::out_of_range(kMinMax);
    return std::max(min, std::min(max, value));
}

float Int32Extensions::Normalize(int32_t value, float min, float max) {
    return SingleExtensions::Normalize(static_cast<float>(value), min, max);
}

int32_t Int32Extensions::Remap(int32_t value, int32_t min, int32_t max, int32_t outMin, int32_t outMax) {
    if (min == max) throw std::out_of_range(kSame);
    // The subtraction is unsigned because outMax - outMin can exceed the int32 range, which would
    // be undefined when signed.
    float span = static_cast<float>(
        static_cast<int32_t>(static_cast<uint32_t>(outMax) - static_cast<uint32_t>(outMin)));
    float product = span * Normalize(value, static_cast<float>(min), static_cast<float>(max));
    // The product is cut toward zero before outMin is added: 5 from 0..10 into 100..201 gives
    // 50.5, then 50, then 150.
    return static_cast<int32_t>(static_cast<uint32_t>(outMin) +
                                static_cast<uint32_t>(static_cast<int32_t>(product)));
}

float Int32Extensions::Remap(int32_t value, int32_t min, int32_t max, float outMin, float outMax) {
    if (min == max) throw std::out_of_range(kSame);
    return (outMax - outMin) * Normalize(value, static_cast<float>(min), static_cast<float>(max)) + outMin;
}

}  // namespace framework
