#pragma once

// A screenshot file read for region checks: RGBA pixels with a top-left origin, and counts of the
// pixels of a rectangle that pass a test. Include it from one source file per test executable.
#include <cstddef>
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
};

}  // namespace e2e
