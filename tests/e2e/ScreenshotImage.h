#pragma once

// A screenshot read back for checks: RGBA pixels, sampled around screen points (origin bottom left).
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace e2e {

struct ScreenshotImage {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    glm::vec3 At(int x, int y) const {
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }
    // Mean over a small square, so that one aliased pixel cannot decide a check.
    glm::vec3 Around(glm::vec2 screen, int r = 3) const {
        int cx = static_cast<int>(screen.x), cy = h - 1 - static_cast<int>(screen.y);
        glm::vec3 sum(0.0f);
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h) {
                    sum += At(x, y);
                    ++n;
                }
        return n ? sum / static_cast<float>(n) : sum;
    }
};

inline std::string ColourText(glm::vec3 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

}  // namespace e2e
