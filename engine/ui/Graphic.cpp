/*
 * Builds the vertex quads and change hashes of canvas graphics: plain coloured rectangles, and
 * sprites drawn whole, cut along one axis or swept round the centre. Each mesh is made from the
 * rectangle passed in, and texture coordinates are interpolated over the full rectangle, so a
 * partly filled sprite is cropped, not squeezed. The tint is held apart from the graphic's own
 * colour and is moved by at most one tween, whose callbacks use the raw object pointer and so must
 * not outlive it.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/tween/DOTween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/StateHash.h"

namespace engine {

// The uv argument holds two corners, not a corner and a size: (x, y) goes with the rectangle's
// minimum and (z, w) with its maximum.
void VertexHelper::AddQuad(const Rect& r, Color c, glm::vec4 uv) {
    vertices.push_back({{r.xMin(), r.yMin()}, {uv.x, uv.y}, c});
    vertices.push_back({{r.xMax(), r.yMin()}, {uv.z, uv.y}, c});
    vertices.push_back({{r.xMax(), r.yMax()}, {uv.z, uv.w}, c});
    vertices.push_back({{r.xMin(), r.yMax()}, {uv.x, uv.w}, c});
}

void VertexHelper::AddQuad(const UIVertex& a, const UIVertex& b, const UIVertex& c, const UIVertex& d) {
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    vertices.push_back(d);
}

Graphic::Graphic() = default;

Graphic::~Graphic() {
    // The tween's getter and setter capture this, so it must be stopped before the object goes.
    if (tintTween_) tintTween_->Kill(false);
}

void Graphic::Awake() {
    // rectTransform() only looks the component up and SetNativeSize() uses the result unchecked,
    // so the object needs one from the start.
    RectTransform::Ensure(gameObject());
}

RectTransform* Graphic::rectTransform() const {
    return gameObject()->GetComponent<RectTransform>();
}

// A running fade is dropped first, so two tweens never write tint_ together and the new one starts
// from the tint reached so far.
void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    if (tintTween_) {
        tintTween_->Kill(false);
        tintTween_.reset();
    }
    // With useAlpha off the target takes the present alpha: a tint at alpha 0.5 stays at 0.5
    // whatever the target says.
    if (!useAlpha) target.a = tint_.a;
    if (duration <= 0.f) {
        tint_ = target;
        return;
    }
    Ref<Graphic> self(this);
    auto t =
        DOTween::To<Color>([this] { return tint_; }, [this](const Color& c) { tint_ = c; }, target, duration);
    t->SetEase(Ease::Linear);
    t->SetUpdate(ignoreTimeScale);
    // The check goes through a Ref, not the captured pointer, so it can still be asked once the
    // graphic is gone.
    t->SetTarget(this, [self] { return IsAlive(self.get()); });
    tintTween_ = t;
}

void Graphic::OnPopulateMesh(VertexHelper& vh, const Rect& rect) {
    vh.Clear();
    // The helper is already cleared here, so returning leaves an empty mesh and not the one it
    // held before.
    if (!useLegacyMeshGeneration) return;
    vh.AddQuad(rect, color_);
}

void Graphic::Visit(FieldVisitor& v) {
    Behaviour* b = this;
    bool en = b->enabled();
    v.Visit("enabled", en);
    if (v.reading() && en != b->enabled()) SetEnabled(en);
    v.Visit("color", color_);
    v.Visit("raycastTarget", raycastTarget);
}

// ---- Image ----

namespace {

// Turns the sprite's pixel rectangle (x, y, width, height) into minimum and maximum texture
// coordinates: (32, 0, 64, 64) in a 128 by 64 texture gives (0.25, 0, 0.75, 1). Without a sprite
// or a texture with a size it returns the whole range, which also avoids dividing by zero.
glm::vec4 SpriteUV(const Sprite* s) {
    if (!s || !s->texture || s->texture->width() <= 0 || s->texture->height() <= 0) return {0, 0, 1, 1};
    float w = static_cast<float>(s->texture->width()), h = static_cast<float>(s->texture->height());
    return {s->rect.x / w, s->rect.y / h, (s->rect.x + s->rect.z) / w, (s->rect.y + s->rect.w) / h};
}

// Makes the vertex at p, with its texture coordinate in proportion to where p lies in r. The lower
// bound on the size keeps an empty rectangle from dividing by zero.
UIVertex At(const Rect& r, glm::vec4 uv, glm::vec2 p, Color c) {
    glm::vec2 t = (p - r.min()) / glm::max(r.size(), glm::vec2(1e-6f));
    return {p, {uv.x + (uv.z - uv.x) * t.x, uv.y + (uv.w - uv.y) * t.y}, c};
}

// Where the ray from the centre at `degrees` leaves the rectangle.
glm::vec2 EdgePoint(const Rect& r, float degrees) {
    float a = glm::radians(degrees);
    glm::vec2 d(std::cos(a), std::sin(a));
    glm::vec2 half = r.size() * 0.5f;
    // Distances along the ray to the upright and the level sides; the nearer one is where it
    // leaves. For 200 by 100 at 45 degrees they are about 141 and 71, so the exit is 50 right and
    // 50 up from the centre. A ray parallel to a side gets a huge distance, so the other side
    // decides.
    float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
    float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
    return r.center() + d * std::min(tx, ty);
}

}  // namespace

std::shared_ptr<Texture> Image::mainTexture() const {
    return sprite ? sprite->texture : nullptr;
}

glm::vec2 Image::preferredSize() const {
    if (!sprite) return {0.f, 0.f};
    return {sprite->rect.z, sprite->rect.w};
}

void Image::SetNativeSize() {
    if (!sprite) return;
    RectTransform* rt = rectTransform();
    // sizeDelta is the plain size only when both anchors coincide.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = {sprite->rect.z, sprite->rect.w};
}

void Image::OnPopulateMesh(VertexHelper& vh, const Rect& rectIn) {
    vh.Clear();
    Rect r = rectIn;
    Color c = color();
    glm::vec4 uv = SpriteUV(sprite.get());
    // Shrinks the rectangle on one axis and centres it: a 100 by 50 sprite in a 100 by 100
    // rectangle becomes 50 high, moved up by 25.
    if (preserveAspect && sprite && sprite->rect.w > 0 && r.height > 0) {
        float spriteAspect = sprite->rect.z / sprite->rect.w, rectAspect = r.width / r.height;
        if (spriteAspect > rectAspect) {
            float h = r.width / spriteAspect;
            r = Rect(r.x, r.y + (r.height - h) * 0.5f, r.width, h);
        } else {
            float w = r.height * spriteAspect;
            r = Rect(r.x + (r.width - w) * 0.5f, r.y, w, r.height);
        }
    }
    if (type == Type::Simple || fillAmount >= 1.f) {
        vh.AddQuad(r, c, uv);
        return;
    }
    float amount = std::clamp(fillAmount, 0.f, 1.f);
    if (amount <= 0.f) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        glm::vec2 mn = r.min(), mx = r.max();
        float len = (mx[axis] - mn[axis]) * amount;
        // Origin 1 keeps the far edge fixed: from 0 to 100 with amount 0.3 the part is 70 to 100.
        // Any other origin fills from the near edge.
        if (fillOrigin == 1)
            mn[axis] = mx[axis] - len;
        else
            mx[axis] = mn[axis] + len;
        Rect part(mn.x, mn.y, mx.x - mn.x, mx.y - mn.y);
        vh.AddQuad(At(r, uv, {part.xMin(), part.yMin()}, c), At(r, uv, {part.xMax(), part.yMin()}, c),
                   At(r, uv, {part.xMax(), part.yMax()}, c), At(r, uv, {part.xMin(), part.yMax()}, c));
        return;
    }
    // Radial: a fan from the centre over the swept part of the border.
    static const float kOriginAngle[4] = {-90.f, 0.f, 90.f, 180.f};
    float start = kOriginAngle[std::clamp(fillOrigin, 0, 3)];
    float sweep = amount * 360.f;
    float dir = fillClockwise ? -1.f : 1.f;
    // Angles, counted from the start in the fill direction, where the fan is split. Each corner
    // inside the sweep must be one, or a triangle's straight edge would cut that corner off.
    std::vector<float> cuts{0.f};
    glm::vec2 half = r.size() * 0.5f;
    for (glm::vec2 corner : {glm::vec2(half.x, half.y), glm::vec2(-half.x, half.y),
                             glm::vec2(-half.x, -half.y), glm::vec2(half.x, -half.y)}) {
        float a = glm::degrees(std::atan2(corner.y, corner.x));
        // Adding 720 keeps the fmod operand positive, so the result lies in 0 to 360. Starting at
        // -90 clockwise, a square's lower left corner at -135 becomes 45.
        float rel = std::fmod((a - start) * dir + 720.f, 360.f);
        if (rel > 0.f && rel < sweep) cuts.push_back(rel);
    }
    cuts.push_back(sweep);
    // The corners were added in a fixed order, not in sweep order.
    std::sort(cuts.begin(), cuts.end());
    UIVertex center = At(r, uv, r.center(), c);
    // One triangle per neighbouring pair of cuts. A quarter of a square from the bottom has cuts
    // 0, 45 and 90, hence two triangles.
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        glm::vec2 p0 = EdgePoint(r, start + dir * cuts[i]);
        glm::vec2 p1 = EdgePoint(r, start + dir * cuts[i + 1]);
        vh.AddTriangle(center, At(r, uv, p0, c), At(r, uv, p1, c));
    }
}

void Image::Visit(FieldVisitor& v) {
    Graphic::Visit(v);
    v.Visit("sprite", spriteName_);
    // An empty name leaves the present sprite in place.
    if (v.reading() && !spriteName_.empty()) sprite = UISystem::Instance().ResolveSprite(spriteName_);
    int t = static_cast<int>(type), m = static_cast<int>(fillMethod);
    v.Visit("imageType", t);
    v.Visit("fillMethod", m);
    type = static_cast<Type>(std::clamp(t, 0, 1));
    fillMethod = static_cast<FillMethod>(std::clamp(m, 0, 2));
    v.Visit("fillOrigin", fillOrigin);
    v.Visit("fillAmount", fillAmount);
    v.Visit("fillClockwise", fillClockwise);
    v.Visit("preserveAspect", preserveAspect);
}

void Mask::Visit(FieldVisitor& v) {
    v.Visit("showMaskGraphic", showMaskGraphic);
}

std::uint64_t Graphic::UIStateHash() const {
    // Added beside the material, so that giving the same material another shader also changes the
    // hash.
    const Shader* shader = material ? material->shader() : nullptr;
    return StateHash()
        .Add(color_)
        .Add(tint_)
        .Add(material.get())
        .Add(shader)
        .Add(raycastTarget)
        .Add(useLegacyMeshGeneration)
        .value();
}

std::uint64_t Image::UIStateHash() const {
    StateHash h;
    h.Add(Graphic::UIStateHash()).Add(sprite.get());
    // The texture and rectangle are added too, since they can change while the sprite object stays
    // the same.
    if (sprite) h.Add(sprite->texture.get()).Add(sprite->rect);
    return h.Add(type)
        .Add(fillMethod)
        .Add(fillOrigin)
        .Add(fillAmount)
        .Add(fillClockwise)
        .Add(preserveAspect)
        .value();
}

std::uint64_t Mask::UIStateHash() const {
    return StateHash().Add(showMaskGraphic).value();
}

}  // namespace engine
