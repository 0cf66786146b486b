#pragma once

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A texture or a camera's render target shown as it is over the widget's rectangle.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    // Drawn instead of `texture` when set.
    std::shared_ptr<RenderTexture> renderTexture;
    glm::vec4 uvRect{0.f, 0.f, 1.f, 1.f};  // x, y, width, height in texture space

    void OnPopulateMesh(VertexHelper& vh, const Rect& rect) override;
    std::shared_ptr<Texture> mainTexture() const override { return texture; }
    std::shared_ptr<RenderTexture> mainRenderTexture() const override { return renderTexture; }
    std::uint64_t UIStateHash() const override;
    void Visit(FieldVisitor& visitor) override;
};

}  // namespace engine
