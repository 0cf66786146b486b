/*
 * Keeps a list of every live camera and turns a camera's settings and transform into a Projection.
 * The matrix and point conversions all go through projection(), which is built afresh on each
 * call, so a change to a field or the pose shows at once. Drawing is handed to the render system.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

std::vector<Camera*>& Camera::Registry() {
    static std::vector<Camera*> list;
    return list;
}

// Disabled cameras are listed too; main() and allCameras() filter at lookup, so toggling a camera
// never touches the list.
Camera::Camera() {
    Registry().push_back(this);
}

Camera::~Camera() {
    auto& list = Registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Camera* Camera::main() {
    for (Camera* c : Registry()) {
        if (c->isActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Registry()) {
        if (c->isActiveAndEnabled()) out.push_back(c);
    }
    // Stability keeps creation order among equal depths: A 1, B 0, C 1 gives B, A, C.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

Projection Camera::projection() const {
    Projection p;
    p.orthographic = orthographic;
    p.orthographicSize = orthographicSize;
    p.fieldOfView = fieldOfView;
    p.nearClipPlane = nearClipPlane;
    p.farClipPlane = farClipPlane;
    p.rect = rect;
    p.targetSize = targetTexture ? glm::ivec2(targetTexture->width(), targetTexture->height())
                                 : RenderSystem::Instance().screenSize();
    // Without a transform the pose stays at Projection's defaults.
    if (Transform* t = transform()) {
        p.position = t->position();
        p.forward = t->forward();
        p.up = t->up();
    }
    return p;
}

void Camera::Render() {
    RenderSystem::Instance().RenderCamera(*this);
}

void Camera::Visit(FieldVisitor& v) {
    v.Visit("orthographic", orthographic);
    v.Visit("orthographicSize", orthographicSize);
    v.Visit("fieldOfView", fieldOfView);
    v.Visit("nearClipPlane", nearClipPlane);
    v.Visit("farClipPlane", farClipPlane);
    v.Visit("rect", rect);
    v.Visit("depth", depth);
    v.Visit("backgroundColor", backgroundColor);
    v.Visit("cullingMask", cullingMask);
    int flags = static_cast<int>(clearFlags);
    v.Visit("clearFlags", flags);
    // A stored value outside 0 to 2, say 5, leaves the current flags unchanged.
    if (v.reading() && flags >= 0 && flags <= 2) clearFlags = static_cast<CameraClearFlags>(flags);
}

}  // namespace engine
