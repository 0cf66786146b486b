#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/MonoBehaviour.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

// Overrides of the sizes a layout reads; -1 leaves a value to the content.
class LayoutElement : public MonoBehaviour {
public:
    bool ignoreLayout = false;
    float minWidth = -1.f, minHeight = -1.f;
    float preferredWidth = -1.f, preferredHeight = -1.f;
    float flexibleWidth = -1.f, flexibleHeight = -1.f;
    std::uint64_t UIStateHash() const;  // see StateHash
    void Visit(FieldVisitor& visitor) override;
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Places the children in cells of one size, row by row (or column by column).
class GridLayoutGroup : public MonoBehaviour {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    RectOffset padding;
    glm::vec2 cellSize{100.f, 100.f};
    glm::vec2 spacing{0.f, 0.f};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    // Children that take part, in sibling order.
    std::vector<RectTransform*> LayoutChildren() const;
    void SetLayout();
    glm::vec2 preferredSize() const;
    std::uint64_t UIStateHash() const;  // see StateHash
    void Visit(FieldVisitor& visitor) override;

private:
    glm::ivec2 CellCount(int children, float width, float height) const;
};

// Sizes its rectangle to what its content prefers.
class ContentSizeFitter : public MonoBehaviour {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void SetLayout();
    std::uint64_t UIStateHash() const;  // see StateHash
    void Visit(FieldVisitor& visitor) override;
};

class LayoutUtility {
public:
    static float GetPreferredWidth(RectTransform* rt);
    static float GetPreferredHeight(RectTransform* rt);
    static float GetMinWidth(RectTransform* rt);
    static float GetMinHeight(RectTransform* rt);
};

class LayoutRebuilder {
public:
    // Sizes fitted and children placed below `rt` now (children first, then the parents).
    static void ForceRebuildLayoutImmediate(RectTransform* rt);
    static void RebuildTree(GameObject* root);
};

}  // namespace engine
