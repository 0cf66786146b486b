#pragma once

// A screenshot file read for region checks: RGBA pixels with a top-left origin, and counts of the
// pixels of a rectangle that pass a test. Include it from one source file per test executable.
#include <cstddef>
#include <cstdlib>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>  // through the system include path: no warnings from it

namespace e2e {

struct PngRegion {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }

    // False when the file is missing or not an image.
    bool Load(const std::string& path) {
        int comp = 0;
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &comp, 4);
        if (!data) return false;
        rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
        stbi_image_free(data);
        return true;
    }

    // Pixels of the rectangle [x0, x1) x [y0, y1) that pass `pick`.
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F pick) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pick(at(x, y))) ++n;
        return n;
    }

    // The same over a rectangle as the runners print it, (x0, y0, x1, y1) in pixels with the origin
    // bottom left, inset by `in` on every side.
    template <class F>
    int CountInRect(glm::vec4 r, int in, F pick) const {
        const int x0 = int(r.x) + in, x1 = int(r.z) - in, top = h - int(r.w) + in, bottom = h - int(r.y) - in;
        return x1 > x0 && bottom > top ? Count(x0, top, x1, bottom, pick) : 0;
    }
    // ... as a share of the inset area (0 for an empty one).
    template <class F>
    double ShareInRect(glm::vec4 r, int in, F pick) const {
        const double area = double(int(r.z) - int(r.x) - 2 * in) * double(int(r.w) - int(r.y) - 2 * in);
        return area > 0 ? CountInRect(r, in, pick) / area : 0.0;
    }
};

inline int Area(glm::vec4 r) {
    return int((r.z - r.x) * (r.w - r.y));
}

// A pixel within `tol` of (r, g, b) in every channel.
inline bool Near(const unsigned char* p, int r, int g, int b, int tol = 40) {
    return std::abs(p[0] - r) < tol && std::abs(p[1] - g) < tol && std::abs(p[2] - b) < tol;
}

// A test for pixels far in colour from `bg`.
inline auto FarFrom(const unsigned char* bg) {
    return [bg](const unsigned char* p) {
        return std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 60;
    };
}

}  // namespace e2e
