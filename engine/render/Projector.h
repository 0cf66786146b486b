#pragma once

#include "engine/render/Renderer.h"

namespace engine {

// Throws its material's colour and texture onto the floor below it: a quad on the plane
// y = floorHeight where the projector's forward axis meets it, sized like an orthographic view.
class Projector : public Renderer {
public:
    Projector();
    float orthographicSize = 1.0f;  // half the height of the projected area
    float aspectRatio = 1.0f;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float floorHeight = 0.0f;

    Bounds bounds() const override;
    void CollectDraws(const DrawContext& context, DrawList& out) override;
    void Visit(FieldVisitor& visitor) override;
    // Where the projected quad lies this frame (centre on the floor); nothing when the floor is not
    // within the clip range ahead of the projector.
    bool FloorHit(glm::vec3& center) const;

protected:
    const char* defaultShader() const override { return "Projector/Multiply"; }

private:
    Mesh quad_;
};

}  // namespace engine
