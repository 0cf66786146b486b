/*
 * Turns anchors, pivot, offset and size into a rectangle and a matrix, and converts points between
 * that rectangle and the screen. Place climbs the parents until it meets a root canvas or a parent
 * without a RectTransform, then PlaceChild composes each level on the way back down. Nothing is
 * cached here, so each rect(), corner or hit query repeats the climb. Code that already holds a
 * parent's placement can call PlaceChild directly.
 */
#include "engine/ui/RectTransform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/StateHash.h"

namespace engine {

// Moves the lower-left corner while the upper-right stays put. With size 100, pivot 0.5 and
// position 0, the minimum is -50; asking for -70 gives size 120 and position -10, so the maximum
// is still 50.
void RectTransform::SetOffsetMin(glm::vec2 v) {
    glm::vec2 offset = v - (anchoredPosition - sizeDelta * pivot);
    sizeDelta -= offset;
    anchoredPosition += offset * (glm::vec2(1.f) - pivot);
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    glm::vec2 offset = v - (anchoredPosition + sizeDelta * (glm::vec2(1.f) - pivot));
    sizeDelta += offset;
    // The position moves by the pivot's share of the growth, which keeps the lower-left corner
    // fixed.
    anchoredPosition += offset * pivot;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = axis == Axis::Horizontal ? 0 : 1;
    glm::vec2 parentSize(0.f);
    if (Transform* p = transform()->parent())
        if (RectTransform* prt = p->gameObject()->GetComponent<RectTransform>())
            parentSize = prt->rect().size();
    // sizeDelta is what is added to the anchored span: size 300 in a parent 400 wide with anchors
    // 0 and 1 stores -100. Without a parent rectangle the span is 0 and the size is stored as
    // given.
    sizeDelta[i] = size - parentSize[i] * (anchorMax[i] - anchorMin[i]);
}

void RectTransform::Stretch() {
    anchorMin = {0.f, 0.f};
    anchorMax = {1.f, 1.f};
    anchoredPosition = {0.f, 0.f};
    sizeDelta = {0.f, 0.f};
}

// Scale applies first, then rotation, then translation, so both turn around the pivot. The local z
// is kept for depth.
static glm::mat4 LocalPose(const Transform* t, glm::vec2 pivotPosition) {
    glm::mat4 m = glm::translate(
        glm::mat4(1.f), glm::vec3(pivotPosition + glm::vec2(t->localPosition()), t->localPosition().z));
    m *= glm::mat4_cast(t->localRotation());
    m = glm::scale(m, t->localScale());
    return m;
}

UIPlacement RectTransform::Place() const {
    UIPlacement out;
    const GameObject* go = gameObject();
    Canvas* canvas = go->GetComponent<Canvas>();
    Transform* parent = transform()->parent();
    RectTransform* parentRect = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    if (canvas && canvas->isRootCanvas()) {
        out.canvas = canvas;
        if (canvas->renderMode == RenderMode::ScreenSpaceOverlay) {
            glm::vec2 screen = RenderSystem::Instance().screenSize();
            float sf = canvas->scaleFactor();
            // The rectangle is in canvas units and the matrix scales it back to pixels: a 1920
            // pixel width at factor 2 is 960 units.
            glm::vec2 size = screen / sf;
            out.rect = Rect(-size.x * pivot.x, -size.y * pivot.y, size.x, size.y);
            glm::vec2 origin = screen * pivot;
            out.toTarget =
                glm::scale(glm::translate(glm::mat4(1.f), glm::vec3(origin, 0.f)), glm::vec3(sf, sf, 1.f));
        } else {
            out.worldSpace = true;
            out.rect = Rect(-sizeDelta.x * pivot.x, -sizeDelta.y * pivot.y, sizeDelta.x, sizeDelta.y);
            out.toTarget = transform()->localToWorldMatrix();
        }
        return out;
    }
    // Without a parent rectangle the anchors have nothing to refer to, so sizeDelta alone is the
    // size and the Transform's own matrix places it.
    if (!parentRect) {
        out.rect = Rect(-sizeDelta.x * pivot.x, -sizeDelta.y * pivot.y, sizeDelta.x, sizeDelta.y);
        out.toTarget = transform()->localToWorldMatrix();
        out.worldSpace = true;
        return out;
    }
    return PlaceChild(parentRect->Place(), *this);
}

UIPlacement PlaceChild(const UIPlacement& p, const RectTransform& child) {
    UIPlacement out;
    glm::vec2 refMin = p.rect.min() + child.anchorMin * p.rect.size();
    glm::vec2 refMax = p.rect.min() + child.anchorMax * p.rect.size();
    glm::vec2 size = (refMax - refMin) + child.sizeDelta;
    // The pivot point is taken inside the anchored span, then shifted. For a parent from -200 to
    // 200, anchors 0 and 1, pivot 0.5 and sizeDelta -100, it lies at 0 and the child spans -150 to
    // 150.
    glm::vec2 pivotPosition = refMin + (refMax - refMin) * child.pivot + child.anchoredPosition;
    out.canvas = p.canvas;
    out.worldSpace = p.worldSpace;
    out.rect = Rect(-size.x * child.pivot.x, -size.y * child.pivot.y, size.x, size.y);
    out.toTarget = p.toTarget * LocalPose(child.transform(), pivotPosition);
    return out;
}

glm::vec2 PlacementToScreen(const UIPlacement& p, glm::vec2 local) {
    glm::vec4 v = p.toTarget * glm::vec4(local, 0.f, 1.f);
    if (!p.worldSpace) return {v.x, v.y};
    Camera* cam = Camera::main();
    if (!cam) return {v.x, v.y};
    glm::vec3 s = cam->WorldToScreenPoint(glm::vec3(v));
    return {s.x, s.y};
}

// On a world-space canvas the camera ray is moved into local space and met with the plane z = 0.
// On failure `local` is left unwritten, so callers must test the result first.
bool ScreenToPlacement(const UIPlacement& p, glm::vec2 screen, glm::vec2& local) {
    glm::mat4 inv = glm::inverse(p.toTarget);
    if (!p.worldSpace) {
        glm::vec4 v = inv * glm::vec4(screen, 0.f, 1.f);
        local = {v.x, v.y};
        return true;
    }
    Camera* cam = Camera::main();
    if (!cam) return false;
    CameraRay ray = cam->ScreenPointToRay(glm::vec3(screen, 0.f));
    glm::vec3 o = glm::vec3(inv * glm::vec4(ray.origin, 1.f));
    // A w of 0 keeps the translation out of the direction.
    glm::vec3 d = glm::vec3(inv * glm::vec4(ray.direction, 0.f));
    // A ray nearly parallel to the plane has no usable hit, and a negative t below would lie
    // behind the ray's origin.
    if (std::abs(d.z) < 1e-6f) return false;
    float t = -o.z / d.z;
    if (t < 0.f) return false;
    glm::vec3 hit = o + d * t;
    local = {hit.x, hit.y};
    return true;
}

void RectTransform::GetScreenCorners(glm::vec2 out[4]) const {
    UIPlacement p = Place();
    out[0] = PlacementToScreen(p, {p.rect.xMin(), p.rect.yMin()});
    out[1] = PlacementToScreen(p, {p.rect.xMin(), p.rect.yMax()});
    out[2] = PlacementToScreen(p, {p.rect.xMax(), p.rect.yMax()});
    out[3] = PlacementToScreen(p, {p.rect.xMax(), p.rect.yMin()});
}

bool RectTransform::ScreenPointToLocal(glm::vec2 screen, glm::vec2& local) const {
    return ScreenToPlacement(Place(), screen, local);
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
    UIPlacement p = Place();
    glm::vec2 local;
    return ScreenToPlacement(p, screen, local) && p.rect.Contains(local);
}

RectTransform* RectTransform::Of(const GameObject* go) {
    return go ? go->GetComponent<RectTransform>() : nullptr;
}

RectTransform* RectTransform::Ensure(GameObject* go) {
    if (RectTransform* rt = go->GetComponent<RectTransform>()) return rt;
    return go->AddComponent<RectTransform>();
}

void RectTransform::Visit(FieldVisitor& v) {
    v.Visit("anchorMin", anchorMin);
    v.Visit("anchorMax", anchorMax);
    v.Visit("pivot", pivot);
    v.Visit("anchoredPosition", anchoredPosition);
    v.Visit("sizeDelta", sizeDelta);
}

// Covers just these five fields; a change of the Transform's own position, rotation or scale does
// not alter it.
std::uint64_t RectTransform::UIStateHash() const {
    return StateHash().Add(anchorMin).Add(anchorMax).Add(pivot).Add(anchoredPosition).Add(sizeDelta).value();
}

}  // namespace engine
