#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// Parses "#RRGGBB", "#RRGGBBAA" and the common colour names of rich text.
std::optional<Color> ParseRichTextColor(const std::string& value);

// A text laid out in its rectangle. Rich text knows <color=..>, <size=..>, <b>, <i> and
// <quad name=.. size=.. width=.. />. Every character of the text, tag characters included, owns four
// vertices (tag characters and line breaks as empty quads; a quad tag's placeholder sits on its first
// character and is drawn transparent). Characters of lines cut off by the rectangle get none.
class Text : public Graphic {
public:
    std::shared_ptr<Font> font;  // null: the default CJK face
    int fontSize = 14;
    float lineSpacing = 1.f;
    bool supportRichText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    // Set by the game's localisation once it has resized this text for a longer language.
    bool sizeAdjusted = false;

    const std::string& text() const { return text_; }
    virtual void SetText(const std::string& t) { text_ = t; }

    struct Generated {
        std::vector<UIVertex> vertices;  // 4 per laid-out character
        int fontSizeUsed = 0;
        int lineCount = 0;
        glm::vec2 size{0.f};  // width of the widest line, height of the lines
    };
    // Lays out `text` in `rect` with this component's settings.
    Generated Generate(const std::string& text, const Rect& rect);
    // The vertices of the last mesh built (for components that place things over characters).
    const std::vector<UIVertex>& cachedVertices() const { return cached_; }
    float preferredWidth();
    float preferredHeight();

    void Awake() override;
    void OnPopulateMesh(VertexHelper& vh, const Rect& rect) override;
    std::shared_ptr<Texture> mainTexture() const override;
    glm::vec2 preferredSize() const override;
    std::uint64_t UIStateHash() const override;
    void Visit(FieldVisitor& visitor) override;

    Font& usedFont() const;

private:
    // What the last mesh was built from; an unchanged text in an unchanged rectangle is not laid out again.
    struct MeshKey {
        std::string text;
        Rect rect;
        const void* atlas = nullptr;
        int fontSize = 0, minSize = 0, maxSize = 0;
        float lineSpacing = 0.f;
        Color color;
        int flags = 0;
        friend bool operator==(const MeshKey&, const MeshKey&) = default;
    };
    MeshKey Key(const Rect& rect) const;
    std::string text_;
    std::vector<UIVertex> cached_;
    MeshKey cachedKey_;
    bool hasCache_ = false;
};

}  // namespace engine
