/*
 * Shows a long list through a small pool of cells that are rebound as the content scrolls. Awake
 * and DoInit may come in either order; the later one runs TryWork, which prepares the content but
 * makes no cells. From then on Update derives the first needed index from the content's position,
 * and RefreshData binds the entries of that window to free or new cells. RefreshDatas swaps the
 * list later on. The list, the config and the content's anchored position are the shared state
 * from which sizes and indices are worked out.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/Util.h"

namespace Tamble {

// Marker of a cell's data.
class ILayoutItemData {
public:
    // The virtual destructor also makes the type polymorphic, which
    // ItemCollectionItem::TryRefreshUI needs for its dynamic_cast.
    virtual ~ILayoutItemData() = default;
};

// Base of every recycled cell.
class LayoutItem : public engine::MonoBehaviour {
public:
    // Index of the entry shown, or -1 while hidden.
    int gridIdx = -1;
    // Claimed for the current window. A cell with false here may still be visible until it is
    // reused or hidden.
    bool gridInUse = false;

    // Called on every bind, even to the same entry. The pointer is borrowed from the grid's list
    // and is null when that entry is null.
    virtual void TryRefreshUI(ILayoutItemData* data) = 0;

    void SetGridIdx(int idx, const glm::vec3& localPos, ILayoutItemData* data);
    void SetGridState(bool inUse);
    void SetGridHide();
    int GetGridIdx() const {
        TAMBLE_PATCH(int, "Tamble.LayoutItem.GetGridIdx", this);
        return gridIdx;
    }
    bool GetGridState() const {
        TAMBLE_PATCH(bool, "Tamble.LayoutItem.GetGridState", this);
        return gridInUse;
    }

    // Whether a cell's data changed: a null `a` differs from a non-null `b`.
    template <class V>
    static bool ValDiff(const V* a, const V* b) {
        TAMBLE_PATCH(bool, "Tamble.LayoutItem.ValDiff", a, b);
        // Two nulls count as equal; two non-null values are compared with ==.
        if (!a) return b != nullptr;
        return !b || !(*a == *b);
    }
};

// The shape of one grid.
struct LayoutConfig {
    enum Axis { Horizontal = 0, Vertical = 1 };

    engine::Ref<engine::GameObject> cellTemplate;
    // The axis along which the grid scrolls.
    int dir = Horizontal;
    // Cells in one line, counted across the scroll axis.
    int dirCellWidth = 1;
    // Length of the visible area along the scroll axis, in the same units as cellSize.
    float dirViewLen = 1.f;
    glm::vec2 cellSize{100.f, 100.f};
    glm::vec2 spacing{10.f, 10.f};
    // Extra lines kept alive at each end of the view.
    int bufHalfCnt = 1;
    // Scroll position from 0 (start) to 1 (end), applied by ResetPos.
    float progress = 0.f;
    // Limits the cells bound in one unforced pass; below 1 there is no limit.
    int frameWorkCnt = 0;

    LayoutConfig() = default;
    // The config of the LayoutEditor on `content`, when there is one.
    explicit LayoutConfig(engine::Transform* content);
    LayoutConfig(const LayoutConfig&) = default;
    LayoutConfig& operator=(const LayoutConfig&) = default;

    // Copies every field but frameWorkCnt, which the screens set themselves.
    void FillData(const LayoutConfig& other);
};

// The config edited with a layout.
class LayoutEditor : public engine::MonoBehaviour {
public:
    LayoutConfig config;
    void Visit(engine::FieldVisitor& v) override;

private:
    engine::GameObjectRef templateRef_;
};

// An optional change passed with new data.
struct ModifyConfig {
    std::optional<float> progress;
    std::optional<glm::vec2> spacing;
    bool HaveChange(float curProgress, glm::vec2 curSpacing) const;
};

// A scrolling grid over a long list that keeps only the cells near the view alive and reassigns the
// cells that scroll out. Sits on the content of a scroll view; T is the cell, F its data.
template <class T, class F>
class InfinitelyGridLayoutGroup : public engine::MonoBehaviour {
public:
    using DataList = std::vector<std::shared_ptr<F>>;

    // -1 until the first pass. CalFirstIdx returns at least 0, so the first CheckUpdate after
    // set-up sees a difference and fills the grid.
    int curFirstIdx = -1;
    engine::RectTransform* rectTran = nullptr;
    // The pool: cells in use and hidden ones alike. MakeCell adds to it when no free cell is left.
    std::vector<engine::Ref<T>> itemList;
    bool awaked = false;
    bool inited = false;
    // Set at the end of TryWork; until then Update and RefreshDatas do nothing.
    bool ready = false;
    // Shared with the owner, so progress and spacing written here are visible there too.
    std::shared_ptr<LayoutConfig> config;
    int fiexdDirViewCount = 1;
    float fiexdDirViewCountF = 1.f;
    DataList datas;
    float calFirstIdxPos = 0.f, calFirstIdxSize = 0.f, calFirstIdxSpacing = 0.f;
    int calFirstIdxIdx = 0;
    // A pass is still owed, because the window moved or the last pass reached its limit.
    bool updateDirty = false;
    int curLastIdx = -1;
    T* tmpLayoutItem = nullptr;
    int updateWork = 0;

    bool Inited() const {
        TAMBLE_PATCH(bool, "Tamble.InfinitelyGridLayoutGroup.Inited", this);
        return inited;
    }
    void SetInited(bool v) {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.SetInited", this, v);
        inited = v;
    }
    int TotalCount() const {
        TAMBLE_PATCH(int, "Tamble.InfinitelyGridLayoutGroup.TotalCount", this);
        return static_cast<int>(datas.size());
    }
    int DirLen() const {
        TAMBLE_PATCH(int, "Tamble.InfinitelyGridLayoutGroup.DirLen", this);
        // Rounds up to whole lines: 10 entries at 4 per line give (10 + 3) / 4 = 3. The minimum of
        // 1 prevents a division by zero.
        const int w = std::max(1, config ? config->dirCellWidth : 1);
        return (TotalCount() + w - 1) / w;
    }

    void Awake() override {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.Awake", this);
        awaked = true;
        TryWork();
    }

    // Shares the config object; copies the list (null empties the data).
    void DoInit(std::shared_ptr<LayoutConfig> tconfig, const DataList* tdatas) {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.DoInit", this, tconfig, tdatas);
        config = std::move(tconfig);
        datas = tdatas ? *tdatas : DataList{};
        inited = true;
        TryWork();
    }

    void RefreshDatas(const DataList* tdatas, const ModifyConfig* modifyConfig) {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.RefreshDatas", this, tdatas, modifyConfig);
        // Calls before set-up are dropped, list included; the first list has to come through
        // DoInit.
        if (!awaked || !inited || !ready) return;
        const bool dataChanged = !tdatas || tdatas->size() != datas.size();
        datas = tdatas ? *tdatas : DataList{};
        // The list is already replaced here, so CurProgress measures against the new length. The
        // comparison must also come before the new spacing is stored below.
        const bool modifyChanged = modifyConfig && modifyConfig->HaveChange(CurProgress(), config->spacing);
        if (dataChanged || modifyChanged) {
            updateDirty = false;
            if (modifyChanged && modifyConfig->spacing) {
                config->spacing = *modifyConfig->spacing;
                // The number of lines in view depends on the spacing.
                CalViewCount();
            }
            if (modifyConfig && modifyConfig->progress) {
                config->progress = std::clamp(*modifyConfig->progress, 0.f, 1.f);
                ResetPos();
            } else if (modifyChanged && modifyConfig->spacing) {
                ResetPos();
            }
            // Position and size are settled first, then the window is derived from them. The
            // forced pass rebinds all of it in this call, without the per-pass limit.
            ResetDelta();
            curFirstIdx = CalFirstIdx();
            RefreshData(true);
            return;
        }
        // Same count, spacing and position: the cells in use keep their places and only get the
        // new data.
        for (auto& cell : itemList)
            if (cell && cell->gridInUse && cell->gridIdx >= 0 && cell->gridIdx < TotalCount())
                cell->TryRefreshUI(datas[static_cast<size_t>(cell->gridIdx)].get());
    }

    float CurProgress() const {
        TAMBLE_PATCH(float, "Tamble.InfinitelyGridLayoutGroup.CurProgress", this);
        if (!rectTran || !config) return 0.f;
        float pos;
        if (config->dir == LayoutConfig::Vertical)
            pos = rectTran->anchoredPosition.y;
        else if (config->dir == LayoutConfig::Horizontal)
            pos = -rectTran->anchoredPosition.x;
        else
            return 0.f;
        // Ten lines of 100 with gaps of 10 are 1090 long; in a view of 500 the range is 590, so
        // position 295 gives 0.5. Content that fits the view gives 0.
        const float range = ScrollRange();
        if (range <= 0.f) return 0.f;
        return std::clamp(pos / range, 0.f, 1.f);
    }

    void Update() override {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.Update", this);
        CheckUpdate();
    }

    void CheckUpdate() {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.CheckUpdate", this);
        if (!awaked || !inited || !ready) return;
        const int first = CalFirstIdx();
        // Scrolling within one line leaves the index unchanged, so most such frames cost no pass.
        if (first != curFirstIdx) {
            curFirstIdx = first;
            updateDirty = true;
        }
        if (updateDirty) RefreshData(false);
    }

    int CalFirstIdx() {
        TAMBLE_PATCH(int, "Tamble.InfinitelyGridLayoutGroup.CalFirstIdx", this);
        const bool vertical = config->dir != LayoutConfig::Horizontal;
        // Horizontal content moves towards negative x as it scrolls, hence the sign.
        calFirstIdxPos = vertical ? rectTran->anchoredPosition.y : -rectTran->anchoredPosition.x;
        calFirstIdxSize = vertical ? config->cellSize.y : config->cellSize.x;
        calFirstIdxSpacing = vertical ? config->spacing.y : config->spacing.x;
        const float line = calFirstIdxSize + calFirstIdxSpacing;
        const int lines = line != 0.f ? static_cast<int>(std::trunc(calFirstIdxPos / line)) : 0;
        // With 4 per line, a pitch of 110 and one buffer line, position 350 is 3 lines in, so the
        // window starts at 4 * 3 - 4 = 8. Near the start, or when pulled past it, the result is
        // held at 0.
        calFirstIdxIdx = std::max(0, config->dirCellWidth * lines - config->dirCellWidth * config->bufHalfCnt);
        return calFirstIdxIdx;
    }

    glm::vec3 Idx2LocalPos(int i) const {
        TAMBLE_PATCH(glm::vec3, "Tamble.InfinitelyGridLayoutGroup.Idx2LocalPos", this, i);
        const int w = std::max(1, config->dirCellWidth);
        int column, row;
        // With 3 per line, index 7 is column 1, row 2 in a vertical grid and column 2, row 1 in a
        // horizontal one. Rows run downwards, so y is negative.
        if (config->dir == LayoutConfig::Vertical) {
            column = i % w;
            row = i / w;
        } else {
            column = i / w;
            row = i % w;
        }
        return {static_cast<float>(column) * (config->cellSize.x + config->spacing.x),
                -static_cast<float>(row) * (config->cellSize.y + config->spacing.y), 0.f};
    }

    // Binds the entries from curFirstIdx to curLastIdx. An unforced pass keeps cells that already
    // show an entry of the window; a forced one rebinds them all.
    void RefreshData(bool forceUpdate) {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.RefreshData", this, forceUpdate);
        updateWork = 0;
        updateDirty = false;
        const int windowCells = config->dirCellWidth * (fiexdDirViewCount + 2 * config->bufHalfCnt);
        // Five lines in view plus a buffer line at each end, 4 per line, make 28 cells: from index
        // 8 to 35, or to 29 in a list of 30. An empty list gives -1, so the loop below does not
        // run and all cells are hidden.
        curLastIdx = std::min(curFirstIdx + windowCells - 1, TotalCount() - 1);
        for (auto& cell : itemList) {
            if (!cell) continue;
            if (!forceUpdate && cell->gridIdx >= curFirstIdx && cell->gridIdx <= curLastIdx) {
                cell->SetGridState(true);
            } else {
                // Only marks the cell as free; its object stays active for reuse in the loop
                // below.
                cell->gridInUse = false;
            }
        }
        bool stopped = false;
        for (int i = curFirstIdx; i <= curLastIdx; ++i) {
            if (!forceUpdate) {
                bool shown = false;
                for (auto& cell : itemList)
                    if (cell && cell->gridInUse && cell->gridIdx == i) shown = true;
                if (shown) continue;
                // Checked before a bind and with >, so a limit of 9 lets ten cells through. The
                // dirty flag makes the next Update carry on, and the cells bound so far are
                // recognised by their index.
                if (config->frameWorkCnt >= 1 && updateWork > config->frameWorkCnt) {
                    updateDirty = true;
                    stopped = true;
                    break;
                }
            }
            tmpLayoutItem = nullptr;
            for (auto& cell : itemList)
                if (cell && !cell->gridInUse) {
                    tmpLayoutItem = cell.get();
                    break;
                }
            if (!tmpLayoutItem) tmpLayoutItem = MakeCell(i);
            if (!tmpLayoutItem) break;
            tmpLayoutItem->SetGridState(true);
            tmpLayoutItem->SetGridIdx(i, Idx2LocalPos(i), datas[static_cast<size_t>(i)].get());
            ++updateWork;
        }
        // An interrupted pass leaves free cells alone, since the next one can still reuse them.
        if (!stopped)
            for (auto& cell : itemList)
                if (cell && !cell->gridInUse) cell->SetGridHide();
    }

private:
    T* MakeCell(int i) {
        TAMBLE_PATCH(T*, "Tamble.InfinitelyGridLayoutGroup.MakeCell", this, i);
        framework::Util::CloneGoData data;
        data.original = config->cellTemplate.get();
        data.parant = transform();
        // The index at creation; the name does not follow later rebinds.
        data.name = std::to_string(i);
        data.active = true;
        T* cell = framework::Util::CloneGo<T>(data);
        if (!cell) return nullptr;
        auto* rt = engine::RectTransform::Ensure(cell->gameObject());
        // Anchored at the content's top-left pivot, so a cell's local position counts from that corner.
        rt->anchorMin = rt->anchorMax = {0.f, 1.f};
        rt->anchoredPosition = {0.f, 0.f};
        rt->pivot = {0.f, 1.f};
        rt->sizeDelta = config->cellSize;
        itemList.emplace_back(cell);
        return cell;
    }

    float LineLength() const {
        TAMBLE_PATCH(float, "Tamble.InfinitelyGridLayoutGroup.LineLength", this);
        const bool vertical = config->dir == LayoutConfig::Vertical;
        const float cell = vertical ? config->cellSize.y : config->cellSize.x;
        const float gap = vertical ? config->spacing.y : config->spacing.x;
        const int n = DirLen();
        // Gaps lie only between lines: 3 lines of 100 with gaps of 10 make 320.
        return static_cast<float>(n) * cell + (n > 1 ? static_cast<float>(n - 1) * gap : 0.f);
    }
    float ScrollRange() const {
        TAMBLE_PATCH(float, "Tamble.InfinitelyGridLayoutGroup.ScrollRange", this);
        return std::max(0.f, LineLength() - config->dirViewLen);
    }

    void CalViewCount() {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.CalViewCount", this);
        if (config->dir == LayoutConfig::Vertical)
            fiexdDirViewCountF = config->dirViewLen / (config->cellSize.y + config->spacing.y);
        else
            fiexdDirViewCountF = config->dirViewLen / (config->cellSize.x + config->spacing.x);
        // Rounded up so that a partly visible line counts: 500 / 110 is about 4.5, so 5.
        fiexdDirViewCount = static_cast<int>(std::ceil(fiexdDirViewCountF));
    }

    // Runs once both Awake and DoInit have happened, and again on each later DoInit, starting over
    // with an empty pool.
    void TryWork() {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.TryWork", this);
        if (!awaked || !inited || !config) return;
        rectTran = engine::RectTransform::Ensure(gameObject());
        engine::RectTransform* parent =
            transform()->parent() ? engine::RectTransform::Ensure(transform()->parent()->gameObject()) : nullptr;
        if (config->dir == LayoutConfig::Vertical) {
            if (parent) parent->pivot = {0.5f, 1.f};
            rectTran->anchorMin = rectTran->anchorMax = {0.5f, 1.f};
        } else {
            if (parent) parent->pivot = {0.f, 0.5f};
            rectTran->anchorMin = rectTran->anchorMax = {0.f, 0.5f};
        }
        CalViewCount();
        rectTran->pivot = {0.f, 1.f};
        config->progress = std::clamp(config->progress, 0.f, 1.f);
        // The pool is emptied together with the content's children, so it does not go on listing
        // destroyed cells.
        itemList.clear();
        framework::Util::DestroyAllChildren(gameObject(), false);
        curFirstIdx = -1;
        ResetPos();
        ResetDelta();
        ready = true;
    }

    void ResetPos() {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.ResetPos", this);
        // The range comes from the entry count, so the list must be in place before this call.
        const float range = ScrollRange();
        const float w = static_cast<float>(config->dirCellWidth);
        if (config->dir == LayoutConfig::Vertical) {
            // The anchor is the parent's top centre and the pivot the content's left edge, so half
            // the width centres the grid: 4 cells of 100 with gaps of 10 are 430 wide, giving x =
            // -215.
            rectTran->anchoredPosition = {
                -(w * config->cellSize.x + (w - 1.f) * config->spacing.x) / 2.f, config->progress * range};
        } else {
            rectTran->anchoredPosition = {-config->progress * range,
                                          (w * config->cellSize.y + (w - 1.f) * config->spacing.y) / 2.f};
        }
    }

    // Sizes the content for the whole list, not just the live cells, so that it can be scrolled
    // over its full length.
    void ResetDelta() {
        TAMBLE_PATCH(void, "Tamble.InfinitelyGridLayoutGroup.ResetDelta", this);
        const bool vertical = config->dir == LayoutConfig::Vertical;
        const int w = config->dirCellWidth;
        const float acrossCell = vertical ? config->cellSize.x : config->cellSize.y;
        const float acrossGap = vertical ? config->spacing.x : config->spacing.y;
        const float across = static_cast<float>(w) * acrossCell + (w > 1 ? static_cast<float>(w - 1) * acrossGap : 0.f);
        const int n = DirLen();
        const float alongCell = vertical ? config->cellSize.y : config->cellSize.x;
        const float alongGap = vertical ? config->spacing.y : config->spacing.x;
        // Without the n > 0 test an empty list would get a length of minus one gap.
        const float along = static_cast<float>(n) * alongCell + (n > 0 ? static_cast<float>(n - 1) * alongGap : 0.f);
        rectTran->sizeDelta = vertical ? glm::vec2(across, along) : glm::vec2(along, across);
    }
};

}  // namespace Tamble
