/*
 * Keeps pixel images in CPU memory and converts between float colours and their stored bytes. Rows
 * follow one another without padding, four bytes a pixel, so reading and writing a pixel share one
 * offset formula. Versions and render target ids both come from Mesh::NextVersion, and SetPixel
 * takes a new version so that a backend can notice the edit.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"

namespace engine {
namespace {
// Clamps first because 1.2 would scale to 306, which does not fit a byte; 0.5 scales to 127.5 and
// rounds to 128.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
Color FromBytes(const uint8_t* p) {
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}
}  // namespace

Texture::Texture() : version_(Mesh::NextVersion()) {}

Texture::Texture(int width, int height, Color fill) : Texture() {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    // One pixel converted, then copied in doubling blocks: the font atlas is 16 MB.
    const uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    pixels_.resize(static_cast<size_t>(width) * height * 4);
    std::copy(px, px + 4, pixels_.begin());
    // The filled part is the source, so a 3x1 image grows 4, 8, 12: the last step copies just the
    // 4 bytes left.
    for (size_t done = 4; done < pixels_.size();) {
        const size_t n = std::min(done, pixels_.size() - done);
        std::copy_n(pixels_.begin(), n, pixels_.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
    }
}

Texture::Texture(int width, int height, std::vector<uint8_t> pixels) : Texture() {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * 4) return;
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    // For a width of 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    return FromBytes(&pixels_[(static_cast<size_t>(y) * width_ + x) * 4]);
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
    version_ = Mesh::NextVersion();
}

std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(1, 1, Color::white());
        t->name = "white";
        return t;
    }();
    return white;
}

// Sizes are held within 1 to 8192. A depth of 8 becomes 16, and 17 or more becomes 24.
RenderTexture::RenderTexture(int width, int height, int depth)
    : width_(std::clamp(width, 1, 8192)),
      height_(std::clamp(height, 1, 8192)),
      depth_(depth <= 0    ? 0
             : depth <= 16 ? 16
                           : 24),
      id_(Mesh::NextVersion()) {}

Color RenderTexture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return Color::clear();
    return FromBytes(&pixels_[(static_cast<size_t>(y) * width_ + x) * 4]);
}

}  // namespace engine

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    // Name and size must be read before the pointer is moved into the sprite below.
    if (texture) {
        s->name = texture->name;
        s->rect = {0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    }
    s->texture = std::move(texture);
    // worldSize divides by this, so zero and negative values become 100.
    s->pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
    return s;
}

}  // namespace engine
