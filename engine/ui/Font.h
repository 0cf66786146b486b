#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

// A TrueType face drawn with SDL2_ttf into one shared glyph atlas. Metrics are real also headless, so
// layout and hit tests match what a window shows.
class Font {
public:
    struct Glyph {
        bool valid = false;  // false when the face has no such character (drawn as nothing)
        float advance = 0.f;
        glm::vec2 cellSize{0.f};  // the drawn cell: pen position to the right, top at baseline + ascent
        glm::vec4 uv{0.f};        // in the atlas (v = 0 at the bottom)
    };

    // Noto Sans CJK SC (Chinese, Latin and digits), or an empty face when the font file is missing.
    static std::shared_ptr<Font> Default();
    // Face `faceIndex` of a .ttf/.ttc file; an empty face (logged) when it cannot be opened.
    static std::shared_ptr<Font> Load(const std::string& path, int faceIndex);
    ~Font();

    const std::string& path() const { return path_; }
    bool loaded() const { return ok_; }
    const Glyph& GetGlyph(char32_t codepoint, int pixelSize);
    float Ascent(int pixelSize);
    float LineHeight(int pixelSize);
    const std::shared_ptr<Texture>& atlas() const { return atlas_; }

private:
    Font() = default;
    struct Metrics {
        float ascent, lineHeight;
    };
    void* Face(int pixelSize);  // TTF_Font*, set to that size
    const Metrics& MetricsOf(int pixelSize);
    bool Pack(int w, int h, int& x, int& y);

    std::string path_;
    // The font file, mapped once; the face reads it from the mapping.
    const void* file_ = nullptr;
    size_t fileSize_ = 0;
    int faceIndex_ = 0;
    bool ok_ = false;
    void* face_ = nullptr;
    bool faceTried_ = false;
    int faceSize_ = 0;
    std::map<int, Metrics> metrics_;
    std::map<std::pair<char32_t, int>, Glyph> glyphs_;
    std::shared_ptr<Texture> atlas_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
};

// UTF-8 to code points; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& s);
std::string EncodeUtf8(const std::u32string& s);

}  // namespace engine
