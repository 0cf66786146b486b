/*
 * Draws small icons from JSON descriptions and encodes them as PNG. DrawIcon is the common core:
 * it checks the shape name, samples the shape through Inside and mixes fill and outline into RGBA
 * pixels, while a vignette is computed directly. GenerateIcons writes the results as loose files
 * and DrawIconSet hands the PNG bytes back by name. Both skip a bad icon, record an error, go on
 * with the rest and return false at the end.
 */
#include "tools/bundler/IconGen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/BundleName.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace bundler {

namespace fs = std::filesystem;

namespace {

// Inside test of a shape in [-1, 1] coordinates, y up.
// Seven segments of a digit (a top, b upper right, c lower right, d bottom, e lower left, f upper left,
// g middle) in [-1, 1] coordinates.
bool InsideDigit(int digit, float x, float y) {
    static const unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // Must come before the table lookup. It also catches the default of -1, so a digit shape
    // without a number covers no point.
    if (digit < 0 || digit > 9) return false;
    const unsigned s = kSegments[digit];
    // w is half a bar's thickness, while h and v place the centre lines: the right-hand bars cover
    // x from 0.34 to 0.66, and the top bar is centred on y = 0.85.
    const float w = 0.16f, h = 0.5f, v = 0.85f;
    auto horizontal = [&](float cy) { return std::abs(y - cy) <= w && std::abs(x) <= h; };
    auto vertical = [&](float cx, float y0, float y1) { return std::abs(x - cx) <= w && y >= y0 && y <= y1; };
    // Bits 0 to 6 of the mask switch on segments a to g in that order.
    return ((s & 0x01) && horizontal(v)) || ((s & 0x02) && vertical(h, 0.f, v)) ||
           ((s & 0x04) && vertical(h, -v, 0.f)) || ((s & 0x08) && horizontal(-v)) ||
           ((s & 0x10) && vertical(-h, -v, 0.f)) || ((s & 0x20) && vertical(-h, 0.f, v)) ||
           ((s & 0x40) && horizontal(0.f));
}

// Tells whether a point belongs to the shape; digit matters only for "digit". A name without a
// branch here gives false everywhere, and so an empty picture.
bool Inside(const std::string& shape, float x, float y, int digit = -1) {
    if (shape == "digit") return InsideDigit(digit, x, y);
    if (shape == "circle") return x * x + y * y <= 0.81f;
    if (shape == "ring") {
        float r2 = x * x + y * y;
        float a = std::atan2(y, x);
        // atan2 runs from -pi to pi, so the angles from -pi to -2.3 are cut out: a wedge of about
        // 48 degrees at the lower left.
        return r2 <= 0.81f && r2 >= 0.3f && a > -2.3f;  // a gap makes the turn visible
    }
    if (shape == "heart" || shape == "heart_half") {
        // Heart curve (X² + Y² - 1)³ - X²Y³ <= 0, scaled and shifted to fit the square. The lower
        // tip lies at (0, -1): there Y is -1.25 + 0.25 = -1, t is 0 and the point is just inside.
        float X = x * 1.25f, Y = y * 1.25f + 0.25f;
        float t = X * X + Y * Y - 1.f;
        return t * t * t - X * X * Y * Y * Y <= 0.f;
    }
    if (shape == "diamond") return std::abs(x) + std::abs(y) <= 0.9f;
    if (shape == "square") return std::abs(x) <= 0.8f && std::abs(y) <= 0.8f;
    if (shape == "bomb") {
        float cx = x + 0.1f, cy = y + 0.12f;
        bool body = cx * cx + cy * cy <= 0.52f;
        bool fuse = x > 0.25f && x < 0.45f && y > 0.45f && y < 0.9f;
        return body || fuse;
    }
    if (shape == "arrow") {
        // Points along +x: a head and a short shaft.
        bool head = x >= 0.05f && x <= 0.9f && std::abs(y) <= (0.9f - x) * 0.95f;
        bool shaft = x >= -0.75f && x < 0.05f && std::abs(y) <= 0.22f;
        return head || shaft;
    }
    if (shape == "burst") {
        // Five points: the radius swings between 0.4 and 0.9 with the angle.
        float r = std::sqrt(x * x + y * y);
        // The arguments are swapped on purpose: the angle is measured from the +y axis, so one of
        // the points looks straight up.
        float a = std::atan2(x, y);
        // k is 0 at a tip and 1 midway between two. For a = 0, fmod(10.5, 1) is 0.5, so k = 0 and
        // the radius is 0.9; for a = pi/5 the sum is 11, so k = 1 and the radius is 0.4. Adding
        // 10.5 keeps the argument of fmod positive for every angle.
        float k = std::abs(std::fmod(a * 5.f / (2.f * 3.14159265f) + 10.5f, 1.f) - 0.5f) * 2.f;
        return r <= 0.4f + 0.5f * (1.f - k);
    }
    if (shape == "cross") return (std::abs(x - y) <= 0.3f || std::abs(x + y) <= 0.3f) && std::abs(x) <= 0.8f && std::abs(y) <= 0.8f;
    if (shape == "battery") {
        bool body = std::abs(x) <= 0.5f && y >= -0.85f && y <= 0.75f;
        bool cap = std::abs(x) <= 0.2f && y > 0.75f && y <= 0.92f;
        return body || cap;
    }
    return false;
}

// This list must match the branches of Inside, plus the vignette that DrawIcon handles itself: a
// shape added only there is refused, and one added only here draws nothing.
bool KnownShape(const std::string& s) {
    static const char* kShapes[] = {"circle", "ring", "heart",   "heart_half", "diamond",
                                    "square", "bomb", "battery", "digit", "vignette",
                                    "arrow",  "burst", "cross"};
    return std::find(std::begin(kShapes), std::end(kShapes), s) != std::end(kShapes);
}

// Fewer than three entries give the whole fallback. Otherwise a missing alpha or an entry that is
// not a number counts as 1, and numbers are clamped: [0.5, 2, "x"] becomes 0.5, 1, 1, 1.
std::array<float, 4> ColorOf(const nlohmann::json& icon, const char* key, std::array<float, 4> fallback) {
    auto it = icon.find(key);
    if (it == icon.end() || !it->is_array() || it->size() < 3) return fallback;
    std::array<float, 4> c{1, 1, 1, 1};
    for (size_t i = 0; i < 4 && i < it->size(); ++i)
        c[i] = std::clamp((*it)[i].is_number() ? (*it)[i].get<float>() : 1.f, 0.f, 1.f);
    return c;
}

// Callback for the PNG writer; context must point to the std::string that collects the bytes.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// A full-screen overlay: clear in the middle, the colour rising towards the edges and corners.
std::vector<unsigned char> DrawVignette(const std::array<float, 4>& c, int size) {
    std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4, 0);
    for (int py = 0; py < size; ++py)
        for (int x = 0; x < size; ++x) {
            const float u = ((x + 0.5f) / size) * 2.f - 1.f, v = ((py + 0.5f) / size) * 2.f - 1.f;
            const float r = std::sqrt(u * u + v * v) / std::sqrt(2.f);
            // r is 1 at a corner, and the overlay stays clear up to 0.45. At the middle of an edge
            // r is about 0.71, so t is about 0.47 and, squared below, gives roughly 22 % of the
            // colour's alpha.
            const float t = std::clamp((r - 0.45f) / 0.55f, 0.f, 1.f);
            unsigned char* out = &px[(static_cast<size_t>(py) * size + x) * 4];
            for (int k = 0; k < 3; ++k) out[k] = static_cast<unsigned char>(std::lround(c[k] * 255.f));
            out[3] = static_cast<unsigned char>(std::lround(t * t * c[3] * 255.f));
        }
    return px;
}

}  // namespace

// Returns size * size * 4 bytes, top row first, with colour not multiplied by alpha. An empty
// vector is the failure signal, so size must be positive; both callers clamp it to 8..512.
std::vector<unsigned char> DrawIcon(const nlohmann::json& icon, int size, std::string* error) {
    std::string shape = icon.value("shape", "");
    if (!KnownShape(shape)) {
        if (error) *error = "unknown icon shape \"" + shape + "\"";
        return {};
    }
    const int digit = icon.value("digit", -1);
    auto fill = ColorOf(icon, "color", {1, 1, 1, 1});
    if (shape == "vignette") return DrawVignette(fill, size);
    std::array<float, 4> dark{fill[0] * 0.45f, fill[1] * 0.45f, fill[2] * 0.45f, fill[3]};
    auto outline = ColorOf(icon, "outline", dark);
    std::array<float, 4> grey{0.35f, 0.35f, 0.38f, fill[3]};
    std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4, 0);
    const int ss = 4;  // 4 x 4 samples per pixel smooth the edges
    for (int py = 0; py < size; ++py)
        for (int pxl = 0; pxl < size; ++pxl) {
            float acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    float x = ((pxl + (sx + 0.5f) / ss) / size) * 2.f - 1.f;
                    // Rows run downwards but the shapes have y up, hence the flip.
                    float y = 1.f - ((py + (sy + 0.5f) / ss) / size) * 2.f;
                    if (!Inside(shape, x, y, digit)) continue;
                    // The shape shrunk by 12 % is the fill; the rim left around it is the outline.
                    bool core = Inside(shape, x / 0.88f, y / 0.88f, digit);
                    const auto& c = !core ? outline : (shape == "heart_half" && x > 0.f) ? grey : fill;
                    // Colours are summed weighted by alpha and divided by the alpha sum below, so
                    // uncovered samples do not darken the edges. With 4 of 16 samples opaque red,
                    // the pixel stays full red (255) with alpha 64.
                    for (int k = 0; k < 3; ++k) acc[k] += c[k] * c[3];
                    acc[3] += c[3];
                }
            float n = static_cast<float>(ss * ss);
            unsigned char* out = &px[(static_cast<size_t>(py) * size + pxl) * 4];
            float a = acc[3] / n;
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<unsigned char>(std::lround(a > 0.f ? acc[k] / acc[3] * 255.f : 0.f));
            out[3] = static_cast<unsigned char>(std::lround(a * 255.f));
        }
    return px;
}

// Adds to written only for files whose bytes changed, so the caller must initialise it.
bool GenerateIcons(const fs::path& specFile, const fs::path& outDir, const std::string& bundleFolder,
                   std::vector<std::string>& errors, int& written) {
    std::ifstream in(specFile, std::ios::binary);
    if (!in) {
        errors.push_back("cannot read icon list " + specFile.string());
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json spec = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!spec.is_object() || !spec.contains("icons") || !spec["icons"].is_array()) {
        errors.push_back(specFile.string() + ": expected {\"size\", \"icons\": [...]}");
        return false;
    }
    int size = std::clamp(spec.value("size", 64), 8, 512);
    bool ok = true;
    for (const auto& icon : spec["icons"]) {
        // An entry that is not an object gets an empty name, as calling value() on it would throw.
        std::string name = icon.is_object() ? icon.value("name", "") : "";
        // Names become paths under the package: the same rule as bundle names keeps them inside it.
        if (!engine::IsSafeBundleName(name)) {
            errors.push_back(specFile.string() + ": bad icon name \"" + name + "\"");
            ok = false;
            continue;
        }
        // The bundles and their version list own the platform folder.
        if (name.rfind(bundleFolder + "/", 0) == 0) {
            errors.push_back(specFile.string() + ": icon \"" + name + "\" would lie among the bundles");
            ok = false;
            continue;
        }
        std::string why;
        std::vector<unsigned char> rgba = DrawIcon(icon, size, &why);
        if (rgba.empty()) {
            errors.push_back(specFile.string() + ": " + name + ": " + why);
            ok = false;
            continue;
        }
        std::string png;
        stbi_write_png_to_func(AppendBytes, &png, size, size, 4, rgba.data(), size * 4);
        fs::path target = outDir / (name + ".png");
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::string old;
        if (std::ifstream f{target, std::ios::binary}) {
            std::stringstream o;
            o << f.rdbuf();
            old = o.str();
        }
        // A missing file leaves old empty, which differs from the PNG, so it is written; an
        // identical one keeps its time stamp and is not counted.
        if (old == png) continue;
        std::ofstream outFile(target, std::ios::binary | std::ios::trunc);
        outFile.write(png.data(), static_cast<std::streamsize>(png.size()));
        if (!outFile) {
            errors.push_back("cannot write " + target.string());
            ok = false;
            continue;
        }
        ++written;
    }
    return ok;
}

// Appends to out, which may hold the good icons even when the result is false. The names become
// asset names and not file paths, so the platform folder rule of GenerateIcons has no place here.
bool DrawIconSet(const fs::path& specFile, std::vector<std::pair<std::string, std::string>>& out,
                 std::vector<std::string>& errors) {
    std::ifstream in(specFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json spec = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!in || !spec.is_object() || !spec.contains("icons") || !spec["icons"].is_array()) {
        errors.push_back(specFile.string() + ": expected {\"size\", \"icons\": [...]}");
        return false;
    }
    const int size = std::clamp(spec.value("size", 64), 8, 512);
    bool ok = true;
    for (const auto& icon : spec["icons"]) {
        std::string name = icon.is_object() ? icon.value("name", "") : "";
        std::string why;
        std::vector<unsigned char> rgba = engine::IsSafeBundleName(name) ? DrawIcon(icon, size, &why) : std::vector<unsigned char>{};
        if (rgba.empty()) {
            // DrawIcon sets why when it refuses a shape, so an empty why means the name was
            // rejected before drawing.
            errors.push_back(specFile.string() + ": icon \"" + name + "\": " + (why.empty() ? "bad name" : why));
            ok = false;
            continue;
        }
        std::string png;
        stbi_write_png_to_func(AppendBytes, &png, size, size, 4, rgba.data(), size * 4);
        out.emplace_back(name, std::move(png));
    }
    return ok;
}

}  // namespace bundler
