#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct UIVertex {
    glm::vec2 position{0.f};  // local space of the graphic
    glm::vec2 uv{0.f};
    Color color = Color::white();
};

// The mesh a graphic builds: quads of four vertices (bottom-left, bottom-right, top-right, top-left).
class VertexHelper {
public:
    std::vector<UIVertex> vertices;
    void Clear() { vertices.clear(); }
    int currentVertCount() const { return static_cast<int>(vertices.size()); }
    void AddQuad(const Rect& r, Color c, glm::vec4 uv = {0, 0, 1, 1});
    void AddQuad(const UIVertex& a, const UIVertex& b, const UIVertex& c, const UIVertex& d);
    // A triangle as a quad with a repeated last vertex.
    void AddTriangle(const UIVertex& a, const UIVertex& b, const UIVertex& c) { AddQuad(a, b, c, c); }
};

// Anything drawn on a canvas. Its colour is the widget's own; the renderer tint (cross-faded by
// selectables) multiplies it when drawn.
class Graphic : public MonoBehaviour {
public:
    Graphic();
    ~Graphic() override;

    Color color() const { return color_; }
    virtual void SetColor(Color c) { color_ = c; }
    bool raycastTarget = true;
    std::shared_ptr<Material> material;
    // Without legacy generation a graphic whose OnPopulateMesh adds nothing draws nothing.
    bool useLegacyMeshGeneration = true;

    Color canvasRendererColor() const { return tint_; }
    void SetCanvasRendererColor(Color c) { tint_ = c; }
    // Tints to `target` over `duration` seconds (0: at once); real time when ignoreTimeScale.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);

    RectTransform* rectTransform() const;
    // Builds the mesh in local space; the base fills the rectangle with the colour.
    virtual void OnPopulateMesh(VertexHelper& vh, const Rect& rect);
    virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }
    // A camera's target drawn in place of the texture (raw images of a preview stage).
    virtual std::shared_ptr<RenderTexture> mainRenderTexture() const { return nullptr; }
    // Hit test refinement after the rectangle test (local point).
    virtual bool IsRaycastLocationValid(glm::vec2) const { return true; }
    // Size the graphic would like (text and sprites); -1 when it has no preference.
    virtual glm::vec2 preferredSize() const { return {-1.f, -1.f}; }
    // A hash of every field its mesh, texture and hit test come from; a canvas redraws a graphic whose
    // hash changed. A graphic with fields of its own adds them.
    virtual std::uint64_t UIStateHash() const;

    void Awake() override;
    void Visit(FieldVisitor& visitor) override;

private:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    TweenPtr tintTween_;
};

using MaskableGraphic = Graphic;

// A sprite or a plain colour, whole or filled part way (horizontal, vertical, radial).
class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1.f;
    bool fillClockwise = true;
    bool preserveAspect = false;

    void SetSprite(std::shared_ptr<Sprite> s) {
        spriteName_ = s ? s->name : std::string();
        sprite = std::move(s);
    }
    // Size of the rectangle becomes the sprite's pixel size.
    void SetNativeSize();

    void OnPopulateMesh(VertexHelper& vh, const Rect& rect) override;
    std::shared_ptr<Texture> mainTexture() const override;
    glm::vec2 preferredSize() const override;
    std::uint64_t UIStateHash() const override;
    void Visit(FieldVisitor& visitor) override;

private:
    std::string spriteName_;
};

// Clips the subtree to its rectangle (a stencil in spirit; here an axis-aligned pixel rectangle).
class Mask : public MonoBehaviour {
public:
    bool showMaskGraphic = true;
    std::uint64_t UIStateHash() const;
    void Visit(FieldVisitor& visitor) override;
};

class RectMask2D : public MonoBehaviour {};

}  // namespace engine
