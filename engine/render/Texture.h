#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp };

// RGBA8 image on the CPU, rows stored top row first (as PNG decoders give them). Backends upload it on
// first use and again when `version` changes.
class Texture {
public:
    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;

    Texture();
    Texture(int width, int height, Color fill = Color::white());
    // Takes `pixels` of exactly width*height*4 bytes; a wrong size gives an empty 0x0 texture.
    Texture(int width, int height, std::vector<uint8_t> pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    Color GetPixel(int x, int y) const;  // y counted from the top row
    void SetPixel(int x, int y, Color c);
    // Unique across textures and changed by every edit (see Mesh::version).
    uint64_t version() const { return version_; }

    // A shared 1x1 white texture, used wherever a material has none.
    static std::shared_ptr<Texture> White();

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t version_;
};

// A rectangle of a texture shown by sprite renderers and UI images.
struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    glm::vec4 rect{0.0f};         // x, y (from the bottom-left), width, height in pixels
    glm::vec2 pivot{0.5f, 0.5f};  // fraction of the rect
    float pixelsPerUnit = 100.0f;

    // The whole texture as one sprite.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100.0f);
    glm::vec2 worldSize() const { return glm::vec2(rect.z, rect.w) / pixelsPerUnit; }
};

// Off-screen colour target a camera can draw into; `ReadPixels` brings the last drawn image back.
// `depth` is the depth buffer's bits: 0 none (later draws cover earlier ones), 16, or 24 (with stencil);
// other values are rounded up to one of these.
class RenderTexture {
public:
    RenderTexture(int width, int height, int depth = 24);
    int depth() const { return depth_; }
    // Unique per target, so a backend never mistakes a new target for a freed one at the same address.
    uint64_t id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA8, top row first; empty until a frame has been drawn into it (the null backend never draws).
    const std::vector<uint8_t>& ReadPixels() const { return pixels_; }
    Color GetPixel(int x, int y) const;  // y counted from the top row; clear when nothing was drawn

    // Filled by the backend after drawing into the target.
    void StorePixels(std::vector<uint8_t> rgba) { pixels_ = std::move(rgba); }

private:
    int width_, height_;
    int depth_;
    uint64_t id_;
    std::vector<uint8_t> pixels_;
};

}  // namespace engine
