#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

class FieldVisitor;
struct DrawList;
struct DrawItem;
struct DrawContext;

// Base of everything that draws in the world. Keeps a shared material (not copied), an instance
// material made on the first call of material(), and a property block laid over whichever is used.
class Renderer : public Behaviour {
public:
    Renderer();
    ~Renderer() override;

    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterial_; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy of its material, made on first use (named "<name> (Instance)").
    Material* material();
    // The material that will be drawn: the instance when one was made, else the shared one.
    const Material* drawMaterial() const;

    void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    bool HasPropertyBlock() const { return !block_.isEmpty(); }
    const MaterialPropertyBlock& propertyBlock() const { return block_; }

    // Renderer tint: the shader's colour property as drawn (block first, then material). Setting it
    // goes into the property block, so the shared material stays untouched.
    Color color() const;
    void SetColor(const Color& c);
    float alpha() const { return color().a; }
    void SetAlpha(float a);

    int sortingOrder = 0;
    // Whether the renderer is drawn at all this frame (enabled and its object active).
    bool isVisible() const { return isActiveAndEnabled(); }

    // World-space bounds of what it draws.
    virtual Bounds bounds() const;
    // Adds this renderer's draws for one camera.
    virtual void CollectDraws(const DrawContext& context, DrawList& out) = 0;

    // Every live renderer, in creation order.
    static const std::vector<Renderer*>& All();

    void Visit(FieldVisitor& visitor) override;

protected:
    // Makes the material from the template fields "shader" and "color" unless "material" names one.
    void ApplyMaterialFields();
    std::string materialName_;
    std::string shaderName_;
    Color fieldColor_ = Color::white();
    bool hasFieldColor_ = false;
    virtual const char* defaultShader() const { return "Diffuse"; }
    // A draw of `mesh` with this renderer's material (the default shader's when it has none), property
    // block, queue and sorting order; the caller adds placement and distance.
    DrawItem BeginDraw(const Mesh* mesh);

private:
    std::shared_ptr<Material> sharedMaterial_;
    std::shared_ptr<Material> instance_;
    MaterialPropertyBlock block_;
};

// Which mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
public:
    // A primitive by default; a mesh asset replaces it.
    void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
    void SetPrimitive(PrimitiveType type);
    const Mesh* sharedMesh() const;
    // This filter's own editable copy (made on first use).
    Mesh* mesh();

    void Visit(FieldVisitor& visitor) override;

private:
    std::shared_ptr<Mesh> mesh_;
    std::string primitive_;
    bool own_ = false;
};

class MeshRenderer : public Renderer {
public:
    Bounds bounds() const override;
    void CollectDraws(const DrawContext& context, DrawList& out) override;
};

// A textured quad in the world, sized by its sprite; drawn with the transparent queue, ordered by
// sortingOrder and then by distance.
class SpriteRenderer : public Renderer {
public:
    SpriteRenderer();
    std::shared_ptr<Sprite> sprite;
    bool flipX = false, flipY = false;
    // Size in world units when there is no sprite (a plain coloured quad).
    glm::vec2 size{1.0f, 1.0f};

    Bounds bounds() const override;
    void CollectDraws(const DrawContext& context, DrawList& out) override;
    // Templates name the sprite ("sprite": "UI/Story/boss_name"); it is looked up through the
    // resolver when the template is read. Without a resolver, or when nothing is found, the
    // renderer keeps no sprite and draws its plain quad.
    void Visit(FieldVisitor& visitor) override;
    using SpriteResolver = std::shared_ptr<Sprite> (*)(const std::string& name);
    // The UI module installs its sprite lookup here, so world sprites and UI images resolve alike.
    static inline SpriteResolver spriteResolver = nullptr;

protected:
    const char* defaultShader() const override { return "Sprites/Default"; }

private:
    Mesh quad_;
    // The template's sprite name, written back only while that sprite is still the one shown (a
    // sprite set by code has no name a template could find again).
    std::string spriteName_;
    std::weak_ptr<Sprite> resolved_;
};

// A camera-facing ribbon through a list of points (lightning, beams).
class LineRenderer : public Renderer {
public:
    LineRenderer();
    std::vector<glm::vec3> positions;
    bool useWorldSpace = true;
    float startWidth = 0.1f, endWidth = 0.1f;
    Color startColor = Color::white(), endColor = Color::white();

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(n > 0 ? n : 0); }
    void SetPosition(int index, const glm::vec3& p) {
        if (index >= 0 && index < positionCount()) positions[index] = p;
    }
    glm::vec3 GetPosition(int index) const {
        return index >= 0 && index < positionCount() ? positions[index] : glm::vec3(0.0f);
    }

    Bounds bounds() const override;
    void CollectDraws(const DrawContext& context, DrawList& out) override;
    void Visit(FieldVisitor& visitor) override;
    // The ribbon built for a viewer at `eye` (exposed for tests).
    const Mesh& BuildRibbon(const glm::vec3& eye);

protected:
    const char* defaultShader() const override { return "Particles/Additive"; }

private:
    Mesh ribbon_;
};

}  // namespace engine
