/*
 * Implements the common base of drawable components and its mesh, sprite and line forms. A
 * Renderer enters a global list in its constructor; RenderSystem walks that list for each camera
 * and calls CollectDraws, where a renderer prepares its mesh, gets a DrawItem from BeginDraw, sets
 * what depends on the camera and appends it. The look comes in layers: a shared material, a
 * private instance that replaces it once asked for, and a property block whose colour wins over
 * both. Visit stores these fields or rebuilds the material from them.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

// Built on first use, so it is ready for a renderer made during static initialisation. Its order
// is also the collection order that breaks sorting ties.
std::vector<Renderer*>& RendererRegistry() {
    static std::vector<Renderer*> list;
    return list;
}

Bounds TransformBounds(const Bounds& local, const glm::mat4& m) {
    glm::vec3 lo(0.0f), hi(0.0f);
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 (binary 101) takes max x, min y, max z. All eight
        // are needed because a rotation can make any of them the extreme one.
        glm::vec3 c((i & 1) ? local.max().x : local.min().x, (i & 2) ? local.max().y : local.min().y,
                    (i & 4) ? local.max().z : local.min().z);
        glm::vec3 w = glm::vec3(m * glm::vec4(c, 1.0f));
        lo = i == 0 ? w : glm::min(lo, w);
        hi = i == 0 ? w : glm::max(hi, w);
    }
    return BoundsFromMinMax(lo, hi);
}

// Depth along the view axis, not straight-line distance: with the camera at the origin looking
// along +z, an object at (3, 0, 4) gives 4, not 5, and one behind the camera gives a negative
// value.
float DistanceTo(const DrawContext& ctx, const glm::mat4& model) {
    return glm::dot(glm::vec3(model[3]) - ctx.cameraPosition, ctx.cameraForward);
}

}  // namespace

// ---- Renderer ----

Renderer::Renderer() {
    RendererRegistry().push_back(this);
}

Renderer::~Renderer() {
    auto& list = RendererRegistry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<Renderer*>& Renderer::All() {
    return RendererRegistry();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    sharedMaterial_ = std::move(material);
    // Without this, drawMaterial would keep returning the instance made from the old material.
    // Changes made through material() are lost with it.
    instance_.reset();
}

// Makes a private copy on the first call, so that edits do not reach other renderers sharing the
// material. From then on drawMaterial returns the copy. SetSharedMaterial releases it, so do not
// keep the returned pointer across that call.
Material* Renderer::material() {
    if (!instance_) {
        if (!sharedMaterial_) sharedMaterial_ = std::make_shared<Material>(Shader::Find(defaultShader()));
        instance_ = std::make_shared<Material>(*sharedMaterial_);
        instance_->name = sharedMaterial_->name + " (Instance)";
    }
    return instance_.get();
}

const Material* Renderer::drawMaterial() const {
    if (instance_) return instance_.get();
    return sharedMaterial_.get();
}

// Looks in the property block first, then the material, and falls back to white. The property name
// comes from the shader in use.
Color Renderer::color() const {
    const Material* m = drawMaterial();
    const std::string& prop = m ? m->shader()->colorProperty : Shader::Find(defaultShader())->colorProperty;
    if (const Color* c = block_.FindColor(prop)) return *c;
    return m ? m->GetColor(prop) : Color::white();
}

// Writes to the property block only, so tinting one renderer neither creates an instance nor
// touches the shared material.
void Renderer::SetColor(const Color& c) {
    const Material* m = drawMaterial();
    block_.SetColor(m ? m->shader()->colorProperty : Shader::Find(defaultShader())->colorProperty, c);
}

// Stores the whole current colour in the block, so red, green and blue no longer follow the
// material afterwards.
void Renderer::SetAlpha(float a) {
    Color c = color();
    c.a = a;
    SetColor(c);
}

Bounds Renderer::bounds() const {
    return BoundsFromMinMax(transform()->position(), transform()->position());
}

void Renderer::ApplyMaterialFields() {
    std::shared_ptr<Material> mat;
    if (!materialName_.empty()) {
        auto& resolve = RenderSystem::Instance().materialResolver;
        if (resolve) mat = resolve(materialName_);
        if (!mat) Log::Warn("Renderer: material \"" + materialName_ + "\" not found");
    }
    if (!mat) {
        mat = std::make_shared<Material>(Shader::Find(shaderName_.empty() ? defaultShader() : shaderName_));
        mat->name = materialName_.empty() ? mat->shader()->name : materialName_;
    }
    if (hasFieldColor_) {
        // The resolver may hand out a material that others use, so the colour goes onto a copy.
        mat = std::make_shared<Material>(*mat);
        mat->SetColor(fieldColor_);
    }
    SetSharedMaterial(mat);
}

// Copies of live objects go through the field visitor too: the copy shares the original's material
// through a process-local key ("#n") instead of rebuilding it from shader and colour.
namespace {
std::map<std::string, std::weak_ptr<Material>, std::less<>>& LiveMaterials() {
    static std::map<std::string, std::weak_ptr<Material>, std::less<>> live;
    return live;
}
// Returns the existing key of a listed material and drops the dead entries it passes. Numbers are
// not reused: if "#1" dies while "#2" lives, the next new material gets "#3", so an old key cannot
// reach a different material.
std::string LiveKey(const std::shared_ptr<Material>& m) {
    auto& live = LiveMaterials();
    for (auto it = live.begin(); it != live.end();) {
        auto held = it->second.lock();
        if (!held) {
            it = live.erase(it);
        } else if (held == m) {
            return it->first;
        } else {
            ++it;
        }
    }
    static uint64_t counter = 0;
    std::string key = "#" + std::to_string(++counter);
    live[key] = m;
    return key;
}
}  // namespace

void Renderer::Visit(FieldVisitor& v) {
    v.Visit("sortingOrder", sortingOrder);
    if (v.reading()) {
        std::string material = materialName_;
        v.Visit("material", material);
        v.Visit("shader", shaderName_);
        Color before = fieldColor_;
        v.Visit("color", fieldColor_);
        if (!material.empty() && material[0] == '#') {
            auto it = LiveMaterials().find(material);
            if (auto m = it != LiveMaterials().end() ? it->second.lock() : nullptr) {
                materialName_ = material;  // a later visiting pass must find the same material
                // Setting the same material again would discard this renderer's instance, so a
                // repeated pass skips it.
                if (sharedMaterial_ != m) SetSharedMaterial(m);
                return;
            }
            material.clear();  // the original is gone: rebuild from shader and colour
        }
        materialName_ = material;
        if (!(fieldColor_ == before)) hasFieldColor_ = true;
        ApplyMaterialFields();
        return;
    }
    // What is actually drawn gets written, instance first, so a copy made through the key takes
    // this renderer's instance as its shared material. Locals hold the values so that writing
    // leaves the fields untouched.
    std::shared_ptr<Material> drawn = instance_ ? instance_ : sharedMaterial_;
    std::string material = drawn ? LiveKey(drawn) : materialName_;
    std::string shader = drawn ? drawn->shader()->name : shaderName_;
    Color color = drawn ? drawn->color() : fieldColor_;
    v.Visit("material", material);
    v.Visit("shader", shader);
    v.Visit("color", color);
}

// ---- MeshFilter ----

void MeshFilter::SetPrimitive(PrimitiveType type) {
    mesh_.reset();
    own_ = false;
    primitive_ = Mesh::Build(type).name;
}

const Mesh* MeshFilter::sharedMesh() const {
    if (mesh_) return mesh_.get();
    auto type = Mesh::PrimitiveFromName(primitive_);
    return type ? &Mesh::Primitive(*type) : nullptr;
}

// The current mesh may be shared, so the first call copies it and later calls return that copy.
// With no source it starts from an empty mesh, so the result is not null.
Mesh* MeshFilter::mesh() {
    if (!own_) {
        const Mesh* src = sharedMesh();
        mesh_ = std::make_shared<Mesh>(src ? *src : Mesh());
        mesh_->MarkChanged();
        own_ = true;
    }
    return mesh_.get();
}

void MeshFilter::Visit(FieldVisitor& v) {
    v.Visit("mesh", primitive_);
    if (v.reading() && !primitive_.empty() && !Mesh::PrimitiveFromName(primitive_)) {
        Log::Warn("MeshFilter: unknown primitive \"" + primitive_ + "\"");
    }
}

// ---- MeshRenderer ----

Bounds MeshRenderer::bounds() const {
    auto* filter = GetComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
    if (!mesh) return Renderer::bounds();
    return TransformBounds(mesh->bounds(), transform()->localToWorldMatrix());
}

// Common start of the CollectDraws methods. Setting a default material when there is none lets
// renderQueue() be called below. The model stays identity and the distance 0 until the caller sets
// them. The mesh and block are borrowed and must outlive the backend's draw.
DrawItem Renderer::BeginDraw(const Mesh* mesh) {
    if (!drawMaterial()) SetSharedMaterial(std::make_shared<Material>(Shader::Find(defaultShader())));
    DrawItem item;
    item.mesh = mesh;
    item.material = drawMaterial();
    item.block = HasPropertyBlock() ? &propertyBlock() : nullptr;
    item.queue = item.material->renderQueue();
    item.sortingOrder = sortingOrder;
    return item;
}

void MeshRenderer::CollectDraws(const DrawContext& ctx, DrawList& out) {
    auto* filter = GetComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
    if (!mesh || mesh->triangles.empty()) return;
    DrawItem item = BeginDraw(mesh);
    item.model = transform()->localToWorldMatrix();
    item.distance = DistanceTo(ctx, item.model);
    out.Add(item);
}

// ---- SpriteRenderer ----

SpriteRenderer::SpriteRenderer() = default;

Bounds SpriteRenderer::bounds() const {
    glm::vec2 s = sprite ? sprite->worldSize() : size;
    glm::vec2 pivot = sprite ? sprite->pivot : glm::vec2(0.5f);
    // The pivot is the fraction of the size that lies at the local origin: size (2, 1) with pivot
    // (0.5, 0) spans x from -1 to 1 and y from 0 to 1.
    Bounds local = BoundsFromMinMax({-pivot.x * s.x, -pivot.y * s.y, 0.0f},
                                    {(1.0f - pivot.x) * s.x, (1.0f - pivot.y) * s.y, 0.0f});
    return TransformBounds(local, transform()->localToWorldMatrix());
}

void SpriteRenderer::CollectDraws(const DrawContext& ctx, DrawList& out) {
    glm::vec2 s = sprite ? sprite->worldSize() : size;
    glm::vec2 pivot = sprite ? sprite->pivot : glm::vec2(0.5f);
    glm::vec4 uvRect(0, 0, 1, 1);
    if (sprite && sprite->texture && sprite->texture->width() > 0) {
        float tw = static_cast<float>(sprite->texture->width()),
              th = static_cast<float>(sprite->texture->height());
        // Pixels to texture fractions: rect (32, 0, 32, 64) in a 128 by 64 texture gives u from
        // 0.25 to 0.5 and v from 0 to 1.
        uvRect = {sprite->rect.x / tw, sprite->rect.y / th, (sprite->rect.x + sprite->rect.z) / tw,
                  (sprite->rect.y + sprite->rect.w) / th};
    }
    if (flipX) std::swap(uvRect.x, uvRect.z);
    if (flipY) std::swap(uvRect.y, uvRect.w);
    const float x0 = -pivot.x * s.x, x1 = (1.0f - pivot.x) * s.x, y0 = -pivot.y * s.y,
                y1 = (1.0f - pivot.y) * s.y;
    const glm::vec3 corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    const glm::vec2 uvs[4] = {
        {uvRect.x, uvRect.y}, {uvRect.z, uvRect.y}, {uvRect.z, uvRect.w}, {uvRect.x, uvRect.w}};
    // Made again only when its size, pivot or picture changed: an unchanged quad keeps the copy the
    // backend uploaded, so a room whose sprites only moved uploads none of them.
    bool same = quad_.vertices.size() == 4 && quad_.uv.size() == 4;
    for (int i = 0; same && i < 4; ++i) same = quad_.vertices[i] == corners[i] && quad_.uv[i] == uvs[i];
    if (!same) {
        quad_.Clear();
        quad_.vertices.assign(std::begin(corners), std::end(corners));
        quad_.normals.assign(4, {0, 0, -1});
        quad_.uv.assign(std::begin(uvs), std::end(uvs));
        quad_.triangles = {0, 1, 2, 0, 2, 3};
    }
    DrawItem item = BeginDraw(&quad_);
    if (sprite && sprite->texture) item.mainTexture = sprite->texture.get();
    item.model = transform()->localToWorldMatrix();
    item.distance = DistanceTo(ctx, item.model);
    out.Add(item);
}

void SpriteRenderer::Visit(FieldVisitor& v) {
    Renderer::Visit(v);
    // The stored name holds only while sprite is still the one it was resolved to; once code
    // assigns another sprite, an empty name is written.
    std::string spriteName = sprite && resolved_.lock() == sprite ? spriteName_ : std::string();
    v.Visit("sprite", spriteName);
    if (v.reading() && !spriteName.empty() && spriteResolver) {
        if (std::shared_ptr<Sprite> found = spriteResolver(spriteName)) {
            sprite = found;
            spriteName_ = spriteName;
            resolved_ = found;
        }
    }
    v.Visit("flipX", flipX);
    v.Visit("flipY", flipY);
    v.Visit("size", size);
}

// ---- LineRenderer ----

LineRenderer::LineRenderer() = default;

Bounds LineRenderer::bounds() const {
    if (positions.empty()) return Renderer::bounds();
    glm::mat4 m = useWorldSpace ? glm::mat4(1.0f) : transform()->localToWorldMatrix();
    glm::vec3 lo = glm::vec3(m * glm::vec4(positions[0], 1.0f)), hi = lo;
    for (const auto& p : positions) {
        glm::vec3 w = glm::vec3(m * glm::vec4(p, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return BoundsFromMinMax(lo, hi);
}

const Mesh& LineRenderer::BuildRibbon(const glm::vec3& eye) {
    ribbon_.Clear();
    size_t n = positions.size();
    // A ribbon needs two points; this also keeps n - 1 below from being zero.
    if (n < 2) return ribbon_;
    glm::mat4 m = useWorldSpace ? glm::mat4(1.0f) : transform()->localToWorldMatrix();
    std::vector<glm::vec3> world(n);
    for (size_t i = 0; i < n; ++i) world[i] = glm::vec3(m * glm::vec4(positions[i], 1.0f));
    for (size_t i = 0; i < n; ++i) {
        // Goes by point index, not by length: the second of 5 points is at 0.25 however far apart
        // they are.
        float t = static_cast<float>(i) / static_cast<float>(n - 1);
        glm::vec3 dir = world[std::min(i + 1, n - 1)] - world[i == 0 ? 0 : i - 1];
        glm::vec3 toEye = eye - world[i];
        // Perpendicular to both the line and the view, so the ribbon turns its face to the eye.
        // The product vanishes when points coincide or the line runs straight at the eye; the x
        // axis then stands in.
        glm::vec3 side = glm::cross(dir, toEye);
        float len = glm::length(side);
        side = len > 1e-6f ? side / len : glm::vec3(1, 0, 0);
        float w = glm::mix(startWidth, endWidth, t) * 0.5f;
        Color c{glm::mix(startColor.r, endColor.r, t), glm::mix(startColor.g, endColor.g, t),
                glm::mix(startColor.b, endColor.b, t), glm::mix(startColor.a, endColor.a, t)};
        ribbon_.vertices.push_back(world[i] - side * w);
        ribbon_.vertices.push_back(world[i] + side * w);
        glm::vec3 normal = glm::length(toEye) > 0 ? glm::normalize(toEye) : glm::vec3(0, 1, 0);
        ribbon_.normals.push_back(normal);
        ribbon_.normals.push_back(normal);
        ribbon_.uv.push_back({t, 0});
        ribbon_.uv.push_back({t, 1});
        ribbon_.colors.push_back(c);
        ribbon_.colors.push_back(c);
        if (i + 1 < n) {
            // Each point owns two vertices, so the segment at i = 1 starts at a = 2 and makes
            // triangles 2, 3, 5 and 2, 5, 4.
            uint32_t a = static_cast<uint32_t>(2 * i);
            ribbon_.triangles.insert(ribbon_.triangles.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
        }
    }
    return ribbon_;
}

void LineRenderer::CollectDraws(const DrawContext& ctx, DrawList& out) {
    // Built again for each camera because the sides depend on the eye. The vertices are in world
    // space, so the model stays identity.
    if (BuildRibbon(ctx.cameraPosition).triangles.empty()) return;
    DrawItem item = BeginDraw(&ribbon_);
    Bounds b = bounds();
    item.distance = glm::dot(b.center - ctx.cameraPosition, ctx.cameraForward);
    out.Add(item);
}

void LineRenderer::Visit(FieldVisitor& v) {
    Renderer::Visit(v);
    v.Visit("useWorldSpace", useWorldSpace);
    v.Visit("startWidth", startWidth);
    v.Visit("endWidth", endWidth);
    v.Visit("startColor", startColor);
    v.Visit("endColor", endColor);
}

}  // namespace engine
