/*
 * Linear rescaling built on Normalize, whose equality check also guards Remap.
 */
#include "framework/core/SingleExtensions.h"

#include <stdexcept>

namespace framework {

float SingleExtensions::Normalize(float value, float min, float max) {
    if (min == max) throw std::out_of_range("The min and max cannot be the same value.");
    // Not clamped: 15 in the range 0 to 10 gives 1.5.
    return (value - min) / (max - min);
}

float SingleExtensions::Remap(float value, float min, float max, float outMin, float outMax) {
    return (outMax - outMin) * Normalize(value, min, max) + outMin;
}

}  // namespace framework
