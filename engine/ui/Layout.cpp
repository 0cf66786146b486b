/*
 * Measures and places rectangles for grids and for objects fitted to their content. RebuildTree()
 * walks an active subtree from the leaves up, and on each object runs the fitters, which set its
 * own size, before the grids, which set the size and place of its children. Fitters take their
 * sizes from LayoutUtility, which asks a LayoutElement first and then the grid and graphics on the
 * object. Results are written straight into the RectTransforms.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/StateHash.h"

namespace engine {

void LayoutElement::Visit(FieldVisitor& v) {
    v.Visit("ignoreLayout", ignoreLayout);
    v.Visit("minWidth", minWidth);
    v.Visit("minHeight", minHeight);
    v.Visit("preferredWidth", preferredWidth);
    v.Visit("preferredHeight", preferredHeight);
    v.Visit("flexibleWidth", flexibleWidth);
    v.Visit("flexibleHeight", flexibleHeight);
}

// The children the grid places, in sibling order. Measuring and placing both use this list, so
// they count the same cells.
std::vector<RectTransform*> GridLayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (Transform* t : transform()->children()) {
        GameObject* go = t->gameObject();
        if (!go->activeSelf()) continue;
        RectTransform* rt = go->GetComponent<RectTransform>();
        if (!rt) continue;
        LayoutElement* le = go->GetComponent<LayoutElement>();
        // A disabled LayoutElement cannot take its object out of the grid.
        if (le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

// Returns columns and rows for n cells. Adding the divisor less one rounds the division up: 7
// cells in 3 columns need 9 / 3 = 3 rows. Divisors are held to at least 1, also when the
// constraint count is 0 or the space is narrower than one cell.
glm::ivec2 GridLayoutGroup::CellCount(int n, float width, float height) const {
    int cols = 1, rows = 1;
    if (n <= 0) return {0, 0};
    if (constraint == Constraint::FixedColumnCount) {
        cols = std::max(1, constraintCount);
        rows = (n + cols - 1) / cols;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        cols = (n + rows - 1) / rows;
    } else if (startAxis == Axis::Horizontal) {
        // A row has one gap fewer than cells, so one spacing is added before dividing: width 320
        // with cells of 100 and gaps of 10 gives 330 / 110 = 3. The small term below keeps a
        // rounded 2.9999 from losing a column.
        float avail = width - padding.left - padding.right + spacing.x;
        cols = std::max(1, static_cast<int>(std::floor(avail / (cellSize.x + spacing.x) + 0.001f)));
        rows = (n + cols - 1) / cols;
    } else {
        float avail = height - padding.top - padding.bottom + spacing.y;
        rows = std::max(1, static_cast<int>(std::floor(avail / (cellSize.y + spacing.y) + 0.001f)));
        cols = (n + rows - 1) / rows;
    }
    return {cols, rows};
}

glm::vec2 GridLayoutGroup::preferredSize() const {
    auto kids = LayoutChildren();
    int n = static_cast<int>(kids.size());
    RectTransform* self = gameObject()->GetComponent<RectTransform>();
    Rect r = self ? self->rect() : Rect();
    glm::ivec2 cr = CellCount(n, r.width, r.height);
    // A free grid asks for a nearly square width but for the height its present width needs. Ten
    // cells ask for 4 columns; if 5 fit now, the height is that of 2 rows. The width must
    // therefore be settled before the height is read.
    if (constraint == Constraint::Flexible && startAxis == Axis::Horizontal) {
        int c = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(std::max(n, 1))))));
        cr.x = c;
        cr.y = (n + c - 1) / c;
        // The height follows the columns that fit the actual width.
        glm::ivec2 actual = CellCount(n, r.width, r.height);
        cr.y = actual.y;
    }
    // The gap count is held at zero, so an empty grid measures just its padding.
    float w = padding.left + padding.right + cr.x * cellSize.x + std::max(0, cr.x - 1) * spacing.x;
    float h = padding.top + padding.bottom + cr.y * cellSize.y + std::max(0, cr.y - 1) * spacing.y;
    return {w, h};
}

void GridLayoutGroup::SetLayout() {
    RectTransform* self = gameObject()->GetComponent<RectTransform>();
    if (!self) return;
    Rect r = self->rect();
    auto kids = LayoutChildren();
    int n = static_cast<int>(kids.size());
    // Without children CellCount() gives zero rows and columns, and the divisions below would
    // fail.
    if (n == 0) return;
    glm::ivec2 cr = CellCount(n, r.width, r.height);
    int cols = cr.x, rows = cr.y;
    // Counts the cells in use, not those that would fit: two children with room for five columns
    // are aligned as a block two wide.
    int usedCols = startAxis == Axis::Horizontal ? std::min(cols, n) : (n + rows - 1) / rows;
    int usedRows = startAxis == Axis::Horizontal ? (n + cols - 1) / cols : std::min(rows, n);
    glm::vec2 required(usedCols * cellSize.x + (usedCols - 1) * spacing.x,
                       usedRows * cellSize.y + (usedRows - 1) * spacing.y);
    // The alignment is read as a 3 by 3 table, with the column as remainder and the row as
    // quotient. Each step takes half of the free space: 7 gives 1 and 2, so half the free width
    // and all the free height go before the block.
    int ax = static_cast<int>(childAlignment) % 3, ay = static_cast<int>(childAlignment) / 3;
    float availX = r.width - padding.left - padding.right, availY = r.height - padding.top - padding.bottom;
    // If the cells do not fit, the free space is negative and a centred block sticks out on both
    // sides.
    float startX = padding.left + (availX - required.x) * ax * 0.5f;
    float startY = padding.top + (availY - required.y) * ay * 0.5f;
    bool right = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
    bool lower = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
    for (int i = 0; i < n; ++i) {
        int cx, cy;
        if (startAxis == Axis::Horizontal) {
            cx = i % cols;
            cy = i / cols;
        } else {
            cx = i / rows;
            cy = i % rows;
        }
        // Mirrored within the used cells: with three columns, 0 becomes 2. A short last row then
        // sits at the right.
        if (right) cx = usedCols - 1 - cx;
        if (lower) cy = usedRows - 1 - cy;
        RectTransform* c = kids[i];
        // Anchored to the parent's top left corner, so offsets measured downwards are negated
        // below. Equal anchors also make sizeDelta the cell size itself.
        c->anchorMin = c->anchorMax = {0.f, 1.f};
        c->sizeDelta = cellSize;
        float x = startX + cx * (cellSize.x + spacing.x);
        float y = startY + cy * (cellSize.y + spacing.y);
        // The position is that of the pivot, not of the cell's corner: the first cell of 100 by
        // 100 without padding, pivot in the middle, lands at (50, -50).
        c->anchoredPosition = {x + c->pivot.x * cellSize.x, -(y + (1.f - c->pivot.y) * cellSize.y)};
    }
}

void GridLayoutGroup::Visit(FieldVisitor& v) {
    v.Visit("paddingLeft", padding.left);
    v.Visit("paddingRight", padding.right);
    v.Visit("paddingTop", padding.top);
    v.Visit("paddingBottom", padding.bottom);
    v.Visit("cellSize", cellSize);
    v.Visit("spacing", spacing);
    int corner = static_cast<int>(startCorner), axis = static_cast<int>(startAxis),
        align = static_cast<int>(childAlignment), cons = static_cast<int>(constraint);
    v.Visit("startCorner", corner);
    v.Visit("startAxis", axis);
    v.Visit("childAlignment", align);
    v.Visit("constraint", cons);
    // Clamped before the cast, as a stored number may fit no enumerator and SetLayout() does
    // arithmetic on the alignment.
    startCorner = static_cast<Corner>(std::clamp(corner, 0, 3));
    startAxis = static_cast<Axis>(std::clamp(axis, 0, 1));
    childAlignment = static_cast<TextAnchor>(std::clamp(align, 0, 8));
    constraint = static_cast<Constraint>(std::clamp(cons, 0, 2));
    v.Visit("constraintCount", constraintCount);
}

// Size along one axis, 0 for width and 1 for height. An enabled LayoutElement with a value of 0 or
// more decides alone; a negative value counts as unset. Otherwise a minimum is 0, and a preferred
// size is the largest that the enabled grid and graphics ask for.
static float Preferred(RectTransform* rt, int axis, bool minimum) {
    if (!rt) return 0.f;
    GameObject* go = rt->gameObject();
    if (LayoutElement* le = go->GetComponent<LayoutElement>(); le && le->enabled()) {
        float v = minimum ? (axis == 0 ? le->minWidth : le->minHeight)
                          : (axis == 0 ? le->preferredWidth : le->preferredHeight);
        if (v >= 0.f) return v;
    }
    if (minimum) return 0.f;
    // Starting from 0 discards the -1 of a graphic without a preference.
    float best = 0.f;
    if (GridLayoutGroup* grid = go->GetComponent<GridLayoutGroup>(); grid && grid->enabled())
        best = std::max(best, grid->preferredSize()[axis]);
    for (Graphic* g : go->GetComponents<Graphic>())
        if (g->enabled()) best = std::max(best, g->preferredSize()[axis]);
    return best;
}

float LayoutUtility::GetPreferredWidth(RectTransform* rt) {
    return Preferred(rt, 0, false);
}
float LayoutUtility::GetPreferredHeight(RectTransform* rt) {
    return Preferred(rt, 1, false);
}
float LayoutUtility::GetMinWidth(RectTransform* rt) {
    return Preferred(rt, 0, true);
}
float LayoutUtility::GetMinHeight(RectTransform* rt) {
    return Preferred(rt, 1, true);
}

void ContentSizeFitter::SetLayout() {
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    // Width goes first, because the height a free grid prefers depends on the width just set.
    if (horizontalFit != FitMode::Unconstrained)
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                      horizontalFit == FitMode::MinSize
                                          ? LayoutUtility::GetMinWidth(rt)
                                          : LayoutUtility::GetPreferredWidth(rt));
    if (verticalFit != FitMode::Unconstrained)
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                      verticalFit == FitMode::MinSize
                                          ? LayoutUtility::GetMinHeight(rt)
                                          : LayoutUtility::GetPreferredHeight(rt));
}

void ContentSizeFitter::Visit(FieldVisitor& v) {
    int h = static_cast<int>(horizontalFit), vv = static_cast<int>(verticalFit);
    v.Visit("horizontalFit", h);
    v.Visit("verticalFit", vv);
    horizontalFit = static_cast<FitMode>(std::clamp(h, 0, 2));
    verticalFit = static_cast<FitMode>(std::clamp(vv, 0, 2));
}

void LayoutRebuilder::RebuildTree(GameObject* go) {
    if (!go || !go->activeInHierarchy()) return;
    // Subtrees are finished first; a grid on this object then has the last word on its children's
    // size and place.
    for (Transform* t : go->transform()->children())
        if (t->gameObject()->activeSelf()) RebuildTree(t->gameObject());
    // A grid fitted to its content needs its column count from its own width first.
    for (ContentSizeFitter* f : go->GetComponents<ContentSizeFitter>())
        if (f->enabled()) f->SetLayout();
    for (GridLayoutGroup* g : go->GetComponents<GridLayoutGroup>())
        if (g->enabled()) g->SetLayout();
}

// Lays out this object and what is below it; its parents keep their layout.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rt) {
    if (rt) RebuildTree(rt->gameObject());
}

// Covers the same fields as Visit(); a field added there without being added here could change
// without altering the hash.
std::uint64_t LayoutElement::UIStateHash() const {
    return StateHash()
        .Add(ignoreLayout)
        .Add(minWidth)
        .Add(minHeight)
        .Add(preferredWidth)
        .Add(preferredHeight)
        .Add(flexibleWidth)
        .Add(flexibleHeight)
        .value();
}

std::uint64_t GridLayoutGroup::UIStateHash() const {
    return StateHash()
        .Add(padding)
        .Add(cellSize)
        .Add(spacing)
        .Add(startCorner)
        .Add(startAxis)
        .Add(childAlignment)
        .Add(constraint)
        .Add(constraintCount)
        .value();
}

std::uint64_t ContentSizeFitter::UIStateHash() const {
    return StateHash().Add(horizontalFit).Add(verticalFit).value();
}

}  // namespace engine
