/*
 * Keeps a camera and an anchor as children of one object and renders what hangs under the anchor
 * into a texture. Create places the object and sets its fields, Awake builds the two children, and
 * Refresh pushes the fields to the camera, anchor and texture. Changing a field later has no
 * effect on them until Refresh runs again. Hold puts a model under the anchor, and ShowOn hands
 * the texture to an image.
 */
#include "engine/ui/PreviewStage.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/RawImage.h"

namespace engine {

PreviewStage* PreviewStage::Create(const std::string& name, int layer, glm::ivec2 size, int slot) {
    GameObject* go = GameObject::Create(name, SceneManager::BootScene());
    // Slot 2 stands at x = 200, y = -10000, so stages sharing a layer are still 100 units apart.
    go->transform()->SetPosition({slot * kSlotSpacing, kStageDepth, 0.f});
    PreviewStage* stage = go->AddComponent<PreviewStage>();
    stage->layer = layer;
    stage->textureSize = size;
    stage->Refresh();
    return stage;
}

void PreviewStage::Awake() {
    GameObject* a = GameObject::Create("Anchor", gameObject()->scene());
    a->transform()->SetParent(transform(), false);
    anchor_ = a->transform();
    GameObject* c = GameObject::Create("PreviewCamera", gameObject()->scene());
    c->transform()->SetParent(transform(), false);
    camera_ = c->AddComponent<Camera>();
    Refresh();
}

void PreviewStage::OnDestroy() {
    // The camera shares ownership of the texture, so its reference is dropped along with the
    // stage's own.
    if (camera_) camera_->targetTexture.reset();
    texture_.reset();
}

void PreviewStage::Refresh() {
    const int w = std::clamp(textureSize.x, 1, 4096), h = std::clamp(textureSize.y, 1, 4096);
    // The texture is replaced only when the clamped size differs. Images keep the pointer ShowOn
    // gave them, so after a size change they need ShowOn again.
    if (!texture_ || texture_->width() != w || texture_->height() != h)
        texture_ = std::make_shared<RenderTexture>(w, h, 24);
    if (anchor_) {
        anchor_->SetLocalScale(glm::vec3(anchorScale));
        SetLayerRecursively(anchor_->gameObject(), layer);
    }
    if (!camera_) return;
    camera_->targetTexture = texture_;
    // Layer 5 gives mask 32; a layer outside 0 to 31 gives an empty mask instead of an invalid
    // shift.
    camera_->cullingMask = layer >= 0 && layer < 32 ? int(1u << layer) : 0;
    camera_->clearFlags = CameraClearFlags::SolidColor;
    camera_->backgroundColor = background;
    camera_->fieldOfView = fieldOfView;
    // In front of the scene cameras: the picture is ready before the windows draw it.
    camera_->depth = -100.f;
    Transform* t = camera_->transform();
    // The position comes first because the aim depends on it; lookAt is stage-local and is
    // converted to world space.
    t->SetLocalPosition(cameraOffset);
    t->LookAt(transform()->TransformPoint(lookAt));
}

void PreviewStage::Hold(GameObject* model, bool worldPositionStays) {
    if (!model || !anchor_) return;
    model->transform()->SetParent(anchor_.get(), worldPositionStays);
    SetLayerRecursively(model, layer);
}

void PreviewStage::ShowOn(RawImage* image) const {
    if (image) image->renderTexture = texture_;
}

void PreviewStage::SetLayerRecursively(GameObject* go, int layer) {
    if (!go) return;
    go->layer = layer;
    for (Transform* child : go->transform()->children()) SetLayerRecursively(child->gameObject(), layer);
}

void PreviewStage::Visit(FieldVisitor& v) {
    Component::Visit(v);
    v.Visit("layer", layer);
    glm::vec2 size(textureSize);
    v.Visit("textureSize", size);
    textureSize = glm::ivec2(size);
    v.Visit("fieldOfView", fieldOfView);
    v.Visit("cameraOffset", cameraOffset);
    v.Visit("lookAt", lookAt);
    v.Visit("background", background);
    v.Visit("anchorScale", anchorScale);
}

}  // namespace engine
