#include "engine/ui/RawImage.h"

#include "engine/core/FieldVisitor.h"

namespace engine {

void RawImage::OnPopulateMesh(VertexHelper& vh, const Rect& rect) {
    vh.Clear();
    vh.AddQuad(rect, color(), {uvRect.x, uvRect.y, uvRect.x + uvRect.z, uvRect.y + uvRect.w});
}

void RawImage::Visit(FieldVisitor& v) {
    Graphic::Visit(v);
    v.Visit("uvRect", uvRect);
}

}  // namespace engine
