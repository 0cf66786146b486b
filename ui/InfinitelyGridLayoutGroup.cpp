/*
 * Gives a recycled cell its slot and content, carries grid settings from the edited layout to the
 * running grid, and judges whether a requested change is a real one. InfinitelyGridLayoutGroup
 * claims a cell with SetGridState, then places and fills it through SetGridIdx. It calls
 * SetGridHide on the cells that a finished pass left over.
 */
#include "ui/InfinitelyGridLayoutGroup.h"

#include "engine/script/PatchSlot.h"

#include <cmath>

namespace Tamble {

void LayoutItem::SetGridIdx(int idx, const glm::vec3& localPos, ILayoutItemData* data) {
    TAMBLE_PATCH(void, "Tamble.LayoutItem.SetGridIdx", this, idx, localPos, data);
    gridIdx = idx;
    transform()->SetLocalPosition(localPos);
    TryRefreshUI(data);
}

void LayoutItem::SetGridState(bool inUse) {
    TAMBLE_PATCH(void, "Tamble.LayoutItem.SetGridState", this, inUse);
    gridInUse = inUse;
    if (inUse && !gameObject()->activeSelf()) gameObject()->SetActive(true);
}

void LayoutItem::SetGridHide() {
    TAMBLE_PATCH(void, "Tamble.LayoutItem.SetGridHide", this);
    // -1 lies outside any window the grid computes, so a hidden cell is not taken for one that
    // already shows an entry.
    gridIdx = -1;
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
}

LayoutConfig::LayoutConfig(engine::Transform* content) {
    TAMBLE_PATCH_CTOR("Tamble.LayoutConfig.LayoutConfig", this, content);
    if (!content) return;
    if (auto* editor = content->gameObject()->GetComponent<LayoutEditor>()) FillData(editor->config);
}

void LayoutConfig::FillData(const LayoutConfig& other) {
    TAMBLE_PATCH(void, "Tamble.LayoutConfig.FillData", this, other);
    // The whole struct is assigned and one value put back, so a field added later is copied as
    // well.
    const int keep = frameWorkCnt;
    *this = other;
    frameWorkCnt = keep;
}

void LayoutEditor::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.LayoutEditor.Visit", this, v);
    // templateRef_ stands in for the config's reference during the visit: loaded before it when
    // writing, copied back after it when reading.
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
    TAMBLE_PATCH(bool, "Tamble.ModifyConfig.HaveChange", this, curProgress, curSpacing);
    // Approximately equal: within the float epsilon scaled to the values, as the engine's maths does.
    if (progress) {
        const float a = *progress, b = curProgress;
        // The small floor matters at zero: with both values 0 the scaled part is 0, and 0 >= 0
        // would count as a change.
        const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.17549435e-38f * 8.f);
        if (std::fabs(b - a) >= tolerance) return true;
    }
    if (spacing && *spacing != curSpacing) return true;
    return false;
}

}  // namespace Tamble
