/*
 * Turns a string into a mesh of textured quads. The string is decoded to code points, parsed into
 * one item per code point with its rich text style, broken into lines, then placed by alignment.
 * Each code point on a shown line yields four vertices, also for tags and newlines, so vertex
 * positions can be matched to the string. OnPopulateMesh reuses the last mesh while its key
 * matches, and the preferred sizes run the same layout with some settings changed for the call.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/StateHash.h"

namespace engine {

// Accepts #RRGGBB, #RRGGBBAA or a name from the table, optionally inside a matching pair of
// quotes. Names match in lower case only, and anything else gives nullopt.
std::optional<Color> ParseRichTextColor(const std::string& raw) {
    std::string v = raw;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        std::string hex = v.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        // Checking every digit first keeps std::stoi from throwing or from accepting a half-valid
        // pair.
        for (char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        // Takes the i-th pair of digits: for "#FF8000", byte(1) reads "80", which is 128 / 255,
        // about 0.502.
        auto byte = [&](int i) { return std::stoi(hex.substr(i * 2, 2), nullptr, 16) / 255.f; };
        return Color(byte(0), byte(1), byte(2), hex.size() == 8 ? byte(3) : 1.f);
    }
    static const std::pair<const char*, Color> kNames[] = {
        {"black", {0, 0, 0, 1}},         {"blue", {0, 0, 1, 1}},          {"cyan", {0, 1, 1, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"green", {0, 0.5f, 0, 1}},
        {"lime", {0, 1, 0, 1}},          {"magenta", {1, 0, 1, 1}},       {"orange", {1, 0.647f, 0, 1}},
        {"red", {1, 0, 0, 1}},           {"white", {1, 1, 1, 1}},         {"yellow", {1, 0.92f, 0.016f, 1}},
    };
    for (auto& [name, c] : kNames)
        if (v == name) return c;
    return std::nullopt;
}

namespace {

enum class Kind { Char, Tag, Quad, Newline };

// There is one item per code point, so an item's index is also its position in the decoded string.
struct Item {
    char32_t cp = 0;
    Kind kind = Kind::Char;
    std::optional<Color> color;
    int size = 0;  // 0: the text's size
    glm::vec2 quad{0.f};
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Value of `key=` inside a quad tag.
std::optional<float> QuadAttr(const std::string& tag, const std::string& key) {
    // The leading space keeps a key from matching the end of a longer one. In "<quad size=20
    // width=1.5>" the search for size hits index 5, the value starts at 5 + 4 + 2 = 11 and ends at
    // the next space, giving 20.
    size_t p = tag.find(" " + key + "=");
    if (p == std::string::npos) return std::nullopt;
    p += key.size() + 2;
    size_t e = p;
    while (e < tag.size() && tag[e] != ' ' && tag[e] != '>' && tag[e] != '/') ++e;
    try {
        // std::stof throws on text that is no number; the caller then falls back to its default.
        return std::stof(tag.substr(p, e - p));
    } catch (...) {
        return std::nullopt;
    }
}

// Open colour and size tags are kept on stacks, so a closing tag returns to the enclosing style. A
// tag that is not recognised, or whose value does not parse, is left as ordinary text: its '<'
// becomes a character and scanning goes on with the next one.
std::vector<Item> Parse(const std::u32string& cps, bool rich) {
    std::vector<Item> items(cps.size());
    std::vector<Color> colors;
    std::vector<int> sizes;
    for (size_t i = 0; i < cps.size();) {
        Item& it = items[i];
        it.cp = cps[i];
        if (cps[i] == U'\n') it.kind = Kind::Newline;
        if (rich && cps[i] == U'<') {
            size_t close = cps.find(U'>', i);
            if (close != std::u32string::npos) {
                std::string tag = EncodeUtf8(cps.substr(i, close - i + 1));
                std::string lower = Lower(tag);
                bool known = true;
                bool isQuad = false;
                if (lower.rfind("<color=", 0) == 0) {
                    // Drops the 7 characters of "<color=" and the final '>': "<color=red>" is 11
                    // long, so 3 characters remain. The tag's original case is passed on.
                    auto c = ParseRichTextColor(tag.substr(7, tag.size() - 8));
                    if (c)
                        colors.push_back(*c);
                    else
                        known = false;
                } else if (lower == "</color>") {
                    // A closing tag without an opening one is still swallowed, with no effect.
                    if (!colors.empty()) colors.pop_back();
                } else if (lower.rfind("<size=", 0) == 0) {
                    try {
                        // std::stof stops at the '>', so it need not be cut off. The minimum of 1
                        // matters because a size of 0 in an item means the text's own size.
                        sizes.push_back(std::max(1, static_cast<int>(std::stof(tag.substr(6)))));
                    } catch (...) {
                        known = false;
                    }
                } else if (lower == "</size>") {
                    if (!sizes.empty()) sizes.pop_back();
                } else if (lower == "<b>" || lower == "</b>" || lower == "<i>" || lower == "</i>") {
                } else if (lower.rfind("<quad", 0) == 0 && (lower.size() == 6 || lower[5] == ' ')) {
                    isQuad = true;
                } else if (lower.rfind("<material=", 0) == 0 || lower == "</material>") {
                } else {
                    known = false;
                }
                if (known) {
                    // The tag's characters stay in the list as zero-width items instead of being
                    // removed, which keeps item indices equal to code point indices.
                    for (size_t k = i; k <= close; ++k) {
                        items[k].cp = cps[k];
                        items[k].kind = Kind::Tag;
                    }
                    if (isQuad) {
                        // A quad's width is a multiple of its size: size 20 and width 1.5 reserve
                        // 30 by 20. Only the tag's first item becomes the quad; the rest stay tag
                        // items.
                        float size = QuadAttr(tag, "size").value_or(16.f);
                        float width = QuadAttr(tag, "width").value_or(1.f);
                        items[i].kind = Kind::Quad;
                        items[i].quad = {size * width, size};
                    }
                    i = close + 1;
                    continue;
                }
            }
        }
        if (!colors.empty()) it.color = colors.back();
        if (!sizes.empty()) it.size = sizes.back();
        ++i;
    }
    return items;
}

// A line may start at these items even without a space before them.
bool BreaksBefore(const Item& it) {
    return it.kind == Kind::Quad || (it.kind == Kind::Char && it.cp >= 0x2E80);
}

struct Placed {
    int item;
    float x;
    float advance;
};
struct Line {
    std::vector<Placed> placed;
    float width = 0.f;
    int maxSize = 0;
    float height = 0.f;
};

// Fills lines greedily, in item order. Every item is placed on exactly one line, including tags
// and newlines, and even an empty string gives one line.
std::vector<Line> Break(Font& font, const std::vector<Item>& items, int size, float maxWidth, bool wrap) {
    std::vector<Line> lines(1);
    auto sizeOf = [&](const Item& it) { return it.size > 0 ? it.size : size; };
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const Item& it = items[i];
        Line* line = &lines.back();
        float adv = 0.f;
        // Tags and newlines keep an advance of 0, so they take no room and cannot cause a wrap.
        if (it.kind == Kind::Char) adv = font.GetGlyph(it.cp, sizeOf(it)).advance;
        if (it.kind == Kind::Quad) adv = it.quad.x;
        if (wrap && it.kind != Kind::Tag && it.kind != Kind::Newline &&
            line->width + adv > maxWidth + 0.01f && !line->placed.empty()) {
            // Break at the last opportunity inside the line, else right here.
            int cut = static_cast<int>(line->placed.size());
            // An overflowing space, or an item that may start a line, opens the new line by itself
            // and nothing has to move.
            if (!BreaksBefore(it) && !(it.kind == Kind::Char && it.cp == U' ')) {
                // Searches backwards for a place to cut, stopping at 1 so that the old line keeps
                // at least one item. With glyphs 10 wide and a limit of 45, "ab cd" overflows at d
                // (40 + 10); the cut is 3, after the space, so c moves down and the old line
                // shrinks to 30.
                for (int k = static_cast<int>(line->placed.size()) - 1; k > 0; --k) {
                    const Item& prev = items[line->placed[k - 1].item];
                    const Item& cur = items[line->placed[k].item];
                    if ((prev.kind == Kind::Char && prev.cp == U' ') || BreaksBefore(cur) ||
                        prev.kind == Kind::Quad) {
                        cut = k;
                        break;
                    }
                }
            }
            // The moved items are copied out before the new line is added, since growing the
            // vector can invalidate the pointer to the current line.
            std::vector<Placed> moved(line->placed.begin() + cut, line->placed.end());
            line->placed.resize(cut);
            line->width = line->placed.empty() ? 0.f : line->placed.back().x + line->placed.back().advance;
            lines.emplace_back();
            line = &lines.back();
            float x = 0.f;
            for (Placed p : moved) {
                p.x = x;
                x += p.advance;
                line->placed.push_back(p);
            }
            line->width = x;
        }
        line->placed.push_back({i, line->width, adv});
        line->width += adv;
        // A newline belongs to the line it ends, so a trailing one leaves an empty line behind
        // that still counts towards the height.
        if (it.kind == Kind::Newline) lines.emplace_back();
    }
    for (Line& l : lines) {
        // Starting at the base size means that smaller size tags do not lower a line and an empty
        // line has normal height.
        l.maxSize = size;
        float quadH = 0.f;
        for (const Placed& p : l.placed) {
            const Item& it = items[p.item];
            if (it.kind == Kind::Char && it.size > l.maxSize) l.maxSize = it.size;
            if (it.kind == Kind::Quad) quadH = std::max(quadH, it.quad.y);
        }
        l.height = std::max(font.LineHeight(l.maxSize), quadH);
    }
    return lines;
}

}  // namespace

void Text::Awake() {
    Graphic::Awake();
}

Font& Text::usedFont() const {
    // Without a font of its own the text uses the default one, which is dereferenced here and so
    // must exist.
    return font ? *font : *Font::Default();
}

std::shared_ptr<Texture> Text::mainTexture() const {
    return usedFont().atlas();
}

Text::Generated Text::Generate(const std::string& str, const Rect& rect) {
    Generated g;
    Font& f = usedFont();
    std::u32string cps = DecodeUtf8(str);
    std::vector<Item> items = Parse(cps, supportRichText);
    bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    // Spacing applies between lines, not after the last: three lines of 20 with a spacing of 1.5
    // give 30 + 30 + 20 = 80.
    auto heightOf = [&](const std::vector<Line>& ls) {
        float h = 0.f;
        for (size_t i = 0; i < ls.size(); ++i) h += ls[i].height * (i + 1 < ls.size() ? lineSpacing : 1.f);
        return h;
    };
    int size = std::max(1, fontSize);
    std::vector<Line> lines;
    if (resizeTextForBestFit) {
        // Best fit tries sizes from the largest down and takes the first whose lines fit in height
        // and width. Both bounds are at least 1 and an upper bound below the lower one is raised
        // to it.
        int lo = std::max(1, resizeTextMinSize), hi = std::max(lo, resizeTextMaxSize);
        for (size = hi; size >= lo; --size) {
            lines = Break(f, items, size, rect.width, wrap);
            bool fits = heightOf(lines) <= rect.height + 0.5f;
            for (const Line& l : lines) fits = fits && l.width <= rect.width + 0.5f;
            if (fits) break;
        }
        // When nothing fits the loop ends one below the minimum, so the minimum is used and the
        // lines are broken again for it.
        if (size < lo) size = lo;
    }
    lines = Break(f, items, size, rect.width, wrap);
    g.fontSizeUsed = size;
    // Whole lines that do not fit are cut off.
    size_t kept = lines.size();
    if (verticalOverflow == VerticalWrapMode::Truncate) {
        float h = 0.f;
        kept = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Each line is tested with its plain height, as if it were the last, while the running
            // height includes spacing. Three lines of 20 in a height of 50 with spacing 1 reach
            // 20, 40 and 60, so two are kept. If the first does not fit, nothing is shown.
            float next = h + lines[i].height;
            if (next > rect.height + 0.5f) break;
            h = h + lines[i].height * lineSpacing;
            kept = i + 1;
        }
    }
    std::vector<Line> shown(lines.begin(), lines.begin() + kept);
    float total = heightOf(shown);
    // The anchor counts row by row from the top left: 5 gives row 1 and column 2, the middle row
    // aligned right.
    int row = static_cast<int>(alignment) / 3, col = static_cast<int>(alignment) % 3;
    float top = row == 0 ? rect.yMax() : row == 1 ? rect.center().y + total * 0.5f : rect.yMin() + total;
    g.lineCount = static_cast<int>(shown.size());
    for (const Line& l : shown) g.size.x = std::max(g.size.x, l.width);
    g.size.y = total;
    Color base = color();
    for (const Line& l : shown) {
        float x0 = col == 0   ? rect.xMin()
                   : col == 1 ? rect.center().x - l.width * 0.5f
                              : rect.xMax() - l.width;
        float baseline = top - f.Ascent(l.maxSize) - (l.height - f.LineHeight(l.maxSize));
        for (const Placed& p : l.placed) {
            const Item& it = items[p.item];
            float x = x0 + p.x;
            // A tag's colour replaces the base colour, but its alpha is multiplied by the base
            // alpha, so fading the whole text also fades coloured parts.
            Color c = it.color ? Color(it.color->r, it.color->g, it.color->b, it.color->a * base.a) : base;
            auto emit = [&](Rect r, glm::vec4 uv, Color col) {
                g.vertices.push_back({{r.xMin(), r.yMin()}, {uv.x, uv.y}, col});
                g.vertices.push_back({{r.xMax(), r.yMin()}, {uv.z, uv.y}, col});
                g.vertices.push_back({{r.xMax(), r.yMax()}, {uv.z, uv.w}, col});
                g.vertices.push_back({{r.xMin(), r.yMax()}, {uv.x, uv.w}, col});
            };
            if (it.kind == Kind::Char) {
                int s = it.size > 0 ? it.size : size;
                const Font::Glyph& gl = f.GetGlyph(it.cp, s);
                // Hanging each cell from its own size's ascent puts glyphs of different sizes on
                // one baseline.
                float cellTop = baseline + f.Ascent(s);
                emit(Rect(x, cellTop - gl.cellSize.y, gl.cellSize.x, gl.cellSize.y), gl.uv, c);
            } else if (it.kind == Kind::Quad) {
                // The quad is fully transparent; it only marks the reserved place in the mesh.
                emit(Rect(x, baseline, it.quad.x, it.quad.y), {0, 0, 0, 0}, Color(c.r, c.g, c.b, 0.f));
            } else {
                // Tags and newlines collapse to a point but still emit four vertices: in "a<b>c"
                // the c is code point 4, so its vertices start at 16.
                emit(Rect(x, baseline, 0.f, 0.f), {0, 0, 0, 0}, Color(c.r, c.g, c.b, 0.f));
            }
        }
        top -= l.height * lineSpacing;
    }
    return g;
}

// Collects the inputs that decide the mesh. A new setting that affects layout has to be added
// here, or OnPopulateMesh will keep returning the old mesh.
Text::MeshKey Text::Key(const Rect& rect) const {
    MeshKey k;
    k.text = text_;
    k.rect = rect;
    k.atlas = usedFont().atlas().get();
    k.fontSize = fontSize;
    k.minSize = resizeTextMinSize;
    k.maxSize = resizeTextMaxSize;
    k.lineSpacing = lineSpacing;
    k.color = color();
    // The bits must not overlap: alignment goes up to 8 and takes bits 2 to 5, so the overflow
    // modes sit at 6 and 7. Alignment 4 with rich text alone gives 16 + 1 = 17.
    k.flags = (supportRichText ? 1 : 0) | (resizeTextForBestFit ? 2 : 0) |
              (static_cast<int>(alignment) << 2) | (static_cast<int>(horizontalOverflow) << 6) |
              (static_cast<int>(verticalOverflow) << 7);
    return k;
}

void Text::OnPopulateMesh(VertexHelper& vh, const Rect& rect) {
    vh.Clear();
    MeshKey key = Key(rect);
    if (!hasCache_ || !(key == cachedKey_)) {
        Generated g = Generate(text_, rect);
        cached_ = std::move(g.vertices);
        // Laying out may have started a fresh atlas; key the mesh to the atlas it was built on.
        key.atlas = usedFont().atlas().get();
        cachedKey_ = std::move(key);
        hasCache_ = true;
    }
    // The vertices are copied, so changes made to the helper's mesh later do not reach the cache.
    vh.vertices = cached_;
}

// Measures the longest line at fontSize without wrapping, cutting or best fit. The settings are
// changed on the object itself for the call and must be put back before returning.
float Text::preferredWidth() {
    HorizontalWrapMode keep = horizontalOverflow;
    horizontalOverflow = HorizontalWrapMode::Overflow;
    VerticalWrapMode keepV = verticalOverflow;
    verticalOverflow = VerticalWrapMode::Overflow;
    bool fit = resizeTextForBestFit;
    resizeTextForBestFit = false;
    float w = Generate(text_, Rect(0, 0, 1e6f, 1e6f)).size.x;
    horizontalOverflow = keep;
    verticalOverflow = keepV;
    resizeTextForBestFit = fit;
    return w;
}

float Text::preferredHeight() {
    VerticalWrapMode keepV = verticalOverflow;
    verticalOverflow = VerticalWrapMode::Overflow;
    bool fit = resizeTextForBestFit;
    resizeTextForBestFit = false;
    // The horizontal mode is left alone, so wrapping text is measured at its current width; the
    // rectangle's width has to be settled before this result means anything.
    float width = rectTransform() ? rectTransform()->rect().width : 1e6f;
    float h = Generate(text_, Rect(0, 0, width, 1e6f)).size.y;
    verticalOverflow = keepV;
    resizeTextForBestFit = fit;
    return h;
}

glm::vec2 Text::preferredSize() const {
    // Both measurements change settings temporarily, hence the cast; the fields hold their former
    // values again on return.
    auto* self = const_cast<Text*>(this);
    return {self->preferredWidth(), self->preferredHeight()};
}

void Text::Visit(FieldVisitor& v) {
    Graphic::Visit(v);
    v.Visit("text", text_);
    v.Visit("fontSize", fontSize);
    v.Visit("lineSpacing", lineSpacing);
    v.Visit("supportRichText", supportRichText);
    int a = static_cast<int>(alignment), h = static_cast<int>(horizontalOverflow),
        vv = static_cast<int>(verticalOverflow);
    v.Visit("alignment", a);
    v.Visit("horizontalOverflow", h);
    v.Visit("verticalOverflow", vv);
    // Enums travel as ints, and a number outside the range is brought to the nearest valid value
    // before the cast.
    alignment = static_cast<TextAnchor>(std::clamp(a, 0, 8));
    horizontalOverflow = static_cast<HorizontalWrapMode>(std::clamp(h, 0, 1));
    verticalOverflow = static_cast<VerticalWrapMode>(std::clamp(vv, 0, 1));
    v.Visit("resizeTextForBestFit", resizeTextForBestFit);
    v.Visit("resizeTextMinSize", resizeTextMinSize);
    v.Visit("resizeTextMaxSize", resizeTextMaxSize);
}

std::uint64_t Text::UIStateHash() const {
    // The font is hashed by address, so assigning another font changes the hash, while changes
    // inside the same font object do not.
    return StateHash()
        .Add(Graphic::UIStateHash())
        .Add(font.get())
        .Add(fontSize)
        .Add(lineSpacing)
        .Add(supportRichText)
        .Add(alignment)
        .Add(horizontalOverflow)
        .Add(verticalOverflow)
        .Add(resizeTextForBestFit)
        .Add(resizeTextMinSize)
        .Add(resizeTextMaxSize)
        .Add(text_)
        .value();
}

}  // namespace engine
