#include "ui/InfinitelyGridLayoutGroup.h"

#include <cmath>

namespace Tamble {

void LayoutItem::SetGridIdx(int idx, const glm::vec3& localPos, ILayoutItemData* data) {
    gridIdx = idx;
    transform()->SetLocalPosition(localPos);
    TryRefreshUI(data);
}

void LayoutItem::SetGridState(bool inUse) {
    gridInUse = inUse;
    if (inUse && !gameObject()->activeSelf()) gameObject()->SetActive(true);
}

void LayoutItem::SetGridHide() {
    gridIdx = -1;
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
}

LayoutConfig::LayoutConfig(engine::Transform* content) {
    if (!content) return;
    if (auto* editor = content->gameObject()->GetComponent<LayoutEditor>()) FillData(editor->config);
}

void LayoutConfig::FillData(const LayoutConfig& other) {
    const int keep = frameWorkCnt;
    *this = other;
    frameWorkCnt = keep;
}

void LayoutEditor::Visit(engine::FieldVisitor& v) {
    if (!v.reading()) templateRef_.object = config.cellTemplate;
    v.Visit("cellTemplate", templateRef_);
    if (v.reading()) config.cellTemplate = templateRef_.object;
    v.Visit("dir", config.dir);
    v.Visit("dirCellWidth", config.dirCellWidth);
    v.Visit("dirViewLen", config.dirViewLen);
    v.Visit("cellSize", config.cellSize);
    v.Visit("spacing", config.spacing);
    v.Visit("bufHalfCnt", config.bufHalfCnt);
    v.Visit("progress", config.progress);
    v.Visit("frameWorkCnt", config.frameWorkCnt);
}

bool ModifyConfig::HaveChange(float curProgress, glm::vec2 curSpacing) const {
    // Approximately equal: within the float epsilon scaled to the values, as the engine's maths does.
    if (progress) {
        const float a = *progress, b = curProgress;
        const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.17549435e-38f * 8.f);
        if (std::fabs(b - a) >= tolerance) return true;
    }
    if (spacing && *spacing != curSpacing) return true;
    return false;
}

}  // namespace Tamble
