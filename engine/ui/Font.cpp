/*
 * Loads a font face through SDL_ttf and serves line metrics and glyphs, drawing each glyph once
 * into a shared atlas texture; UTF-8 conversion for texts is here too. The font file is mapped
 * into memory and a single face reads from it, resized in place for each pixel size asked for.
 * Metrics and glyphs are cached by size, so a repeated request touches neither the face nor the
 * atlas. Without a usable face, sizes are estimated so that text can still be laid out.
 */
#include "engine/ui/Font.h"

#include <SDL2/SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr int kAtlasSize = 2048;
constexpr int kMaxPixelSize = 256;

// The result is kept for the whole run, so a failed start is logged once and not tried again. If
// SDL_ttf is already running, it is not started a second time.
bool InitTtf() {
    static bool ok = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        Log::Error(std::string("Font: SDL_ttf failed to start: ") + TTF_GetError());
        return false;
    }();
    return ok;
}
}  // namespace

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Number of bytes that follow the lead byte, read from its high bits; -1 marks a byte that
        // cannot start a sequence.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n == 0) {
            out.push_back(c);
            ++i;
            continue;
        }
        bool bad = n < 0 || i + n >= s.size();
        // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes. E4 B8 AD starts with 4, grows to 0x138 and ends as 0x4E2D.
        char32_t cp = n > 0 ? (c & (0x3F >> n)) : 0;
        for (int k = 1; !bad && k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Skips a single byte, so decoding picks up again at the next valid lead. A three-byte
        // sequence cut after two bytes yields two replacement characters.
        if (bad) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

// The reverse of the decoder: six bits per following byte, the rest in the lead. U+00E9 becomes C3
// A9.
std::string EncodeUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font = [] {
        const char* candidates[] = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"};
        for (const char* path : candidates)
            if (std::filesystem::exists(path)) return Load(path, 2);  // face 2 is the simplified-Chinese one
        Log::Error("Font: Noto Sans CJK not found; texts lay out with empty glyphs");
        return Load("", 0);
    }();
    return font;
}

// Never returns null. A file that cannot be opened, or an empty path, gives a font that works with
// estimated sizes.
std::shared_ptr<Font> Font::Load(const std::string& path, int faceIndex) {
    std::shared_ptr<Font> f(new Font());
    f->path_ = path;
    f->faceIndex_ = faceIndex;
    f->atlas_ = std::make_shared<Texture>(kAtlasSize, kAtlasSize, Color(1, 1, 1, 0));
    f->atlas_->name = "FontAtlas";
    if (!path.empty()) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // The upper limit is there because the memory reader in Face takes the size as an int.
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            st.st_size <= INT_MAX) {
            void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) f->file_ = map, f->fileSize_ = size_t(st.st_size);
        }
        // The mapping stays valid after the descriptor is closed.
        if (fd >= 0) ::close(fd);
    }
    f->ok_ = f->file_ && InitTtf() && f->Face(16) != nullptr;
    if (!f->ok_ && !path.empty()) Log::Error("Font: cannot open " + path);
    return f;
}

Font::~Font() {
    // The face reads from the mapping, so it must be closed before the memory is unmapped.
    if (face_) TTF_CloseFont(static_cast<TTF_Font*>(face_));
    if (file_) ::munmap(const_cast<void*>(file_), fileSize_);
}

// The face is shared by all sizes: a later call with another size changes the same object, so use
// the result before asking for the next size.
void* Font::Face(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // One face for every size: opening the large CJK face again per size cost more than the whole rest
    // of the text layout at start-up. A size change rescales the face in place.
    if (!face_ && !faceTried_) {
        // Set before the attempt, so a font that fails to open is not opened again for every
        // glyph.
        faceTried_ = true;
        if (file_ && InitTtf())
            if (SDL_RWops* rw = SDL_RWFromConstMem(file_, static_cast<int>(fileSize_)))
                face_ = TTF_OpenFontIndexRW(rw, 1, pixelSize, faceIndex_);  // the face closes the reader
        if (face_) faceSize_ = pixelSize;
    }
    if (face_ && faceSize_ != pixelSize) {
        // faceSize_ keeps the old value on failure, so the next request tries the resize again.
        if (TTF_SetFontSize(static_cast<TTF_Font*>(face_), pixelSize) != 0) return nullptr;
        faceSize_ = pixelSize;
    }
    return face_;
}

const Font::Metrics& Font::MetricsOf(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    auto it = metrics_.find(pixelSize);
    if (it != metrics_.end()) return it->second;
    // Estimates used without a face: size 20 gives an ascent of 17.6 and a line height of 24.
    Metrics m{pixelSize * 0.88f, pixelSize * 1.2f};
    if (auto* face = static_cast<TTF_Font*>(Face(pixelSize))) {
        m.ascent = static_cast<float>(TTF_FontAscent(face));
        m.lineHeight = static_cast<float>(TTF_FontLineSkip(face));
    }
    return metrics_[pixelSize] = m;
}

float Font::Ascent(int pixelSize) {
    return MetricsOf(pixelSize).ascent;
}

float Font::LineHeight(int pixelSize) {
    return MetricsOf(pixelSize).lineHeight;
}

// Fills the atlas in rows from left to right, with one free pixel between glyphs. In a fresh atlas
// a 20 by 30 glyph lands at (1, 1) and moves the next one to x = 22; if the row ended there, the
// next row would start at y = 32.
bool Font::Pack(int w, int h, int& x, int& y) {
    // Too large even for an empty atlas, so starting over would not help.
    if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) return false;
    if (shelfX_ + w + 1 > kAtlasSize) {
        shelfX_ = 1;
        shelfY_ += shelfH_ + 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlasSize) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

// The returned reference points into the cache, which is emptied when the atlas starts over, so do
// not hold it across a later call.
const Font::Glyph& Font::GetGlyph(char32_t cp, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    auto key = std::make_pair(cp, pixelSize);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    auto* face = static_cast<TTF_Font*>(Face(pixelSize));
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (face && TTF_GlyphIsProvided32(face, cp) &&
        TTF_GlyphMetrics32(face, cp, &minx, &maxx, &miny, &maxy, &advance) == 0) {
        g.advance = static_cast<float>(advance);
        // A space needs only its advance and takes no room in the atlas.
        SDL_Surface* s =
            cp == U' ' ? nullptr : TTF_RenderGlyph32_Blended(face, cp, SDL_Color{255, 255, 255, 255});
        if (s) {
            // In this format alpha is the top byte of each pixel, which the copy loop below relies
            // on.
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            int x = 0, y = 0;
            if (rgba && !Pack(rgba->w, rgba->h, x, y)) {
                // Atlas full: start a fresh one; earlier glyphs are laid out again on their next use.
                Log::Warn("Font: glyph atlas full, starting over");
                // A new texture instead of a cleared one: whoever still holds the old atlas keeps
                // pixels that match its old coordinates.
                atlas_ = std::make_shared<Texture>(kAtlasSize, kAtlasSize, Color(1, 1, 1, 0));
                glyphs_.clear();
                shelfX_ = shelfY_ = 1;
                shelfH_ = 0;
                if (!Pack(rgba->w, rgba->h, x, y)) {
                    SDL_FreeSurface(rgba);
                    rgba = nullptr;
                }
            }
            if (rgba) {
                const auto* px = static_cast<const uint8_t*>(rgba->pixels);
                for (int yy = 0; yy < rgba->h; ++yy) {
                    // Rows are stepped by pitch, as a surface row may be longer than its visible
                    // pixels.
                    const auto* row = reinterpret_cast<const uint32_t*>(px + yy * rgba->pitch);
                    for (int xx = 0; xx < rgba->w; ++xx) {
                        uint32_t a = row[xx] >> 24;
                        // Only coverage is stored, as alpha on white. Empty pixels can be skipped
                        // because the atlas starts out transparent.
                        if (a) atlas_->SetPixel(x + xx, y + yy, Color(1, 1, 1, a / 255.f));
                    }
                }
                g.cellSize = {static_cast<float>(rgba->w), static_cast<float>(rgba->h)};
                // For a 20 by 30 glyph at (1, 1), u runs from 1/2048 to 21/2048 and v from
                // 2017/2048 to 2047/2048.
                float A = static_cast<float>(kAtlasSize);
                // Atlas rows are stored top first; v runs from the bottom.
                g.uv = {x / A, (A - (y + rgba->h)) / A, (x + rgba->w) / A, (A - y) / A};
                SDL_FreeSurface(rgba);
            }
        }
        g.valid = true;
    } else {
        // A guess for characters the face lacks: at size 20, 10 pixels below U+2E80 and 20 from
        // there on, where the wide East Asian blocks begin.
        g.advance = pixelSize * (cp < 0x2E80 ? 0.5f : 1.f);
    }
    return glyphs_[key] = g;
}

}  // namespace engine
