/*
 * Draws one textured quad over the widget's rectangle and hashes the fields that decide its look.
 */
#include "engine/ui/RawImage.h"

#include "engine/core/FieldVisitor.h"
#include "engine/ui/StateHash.h"

namespace engine {

void RawImage::OnPopulateMesh(VertexHelper& vh, const Rect& rect) {
    vh.Clear();
    // The quad takes corners, not a size: x 0.25 with width 0.5 spans 0.25 to 0.75.
    vh.AddQuad(rect, color(), {uvRect.x, uvRect.y, uvRect.x + uvRect.z, uvRect.y + uvRect.w});
}

void RawImage::Visit(FieldVisitor& v) {
    Graphic::Visit(v);
    v.Visit("uvRect", uvRect);
}

std::uint64_t RawImage::UIStateHash() const {
    return StateHash()
        .Add(Graphic::UIStateHash())
        .Add(texture.get())
        .Add(renderTexture.get())
        .Add(uvRect)
        .value();
}

}  // namespace engine
