#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class Canvas;
class GameObject;

// Axis-aligned rectangle: x, y is the minimum corner.
struct Rect {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;

    Rect() = default;
    Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a UI rectangle is: its own rectangle around its pivot and the matrix from its local space to
// pixels (screen-space canvases) or to the world (world-space canvases).
struct UIPlacement {
    Rect rect;
    glm::mat4 toTarget{1.f};
    Canvas* canvas = nullptr;  // the root canvas, null when the rectangle is under none
    bool worldSpace = false;
};

// Anchors, pivot and size of a UI object inside its parent's rectangle. The Transform's local scale and
// rotation apply around the pivot; its local position is an offset added to the anchored position, so
// transform tweens move widgets too.
class RectTransform : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.f, 0.f};
    glm::vec2 sizeDelta{100.f, 100.f};

    // Edges relative to the anchors (lower left and upper right).
    glm::vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    glm::vec2 offsetMax() const { return anchoredPosition + sizeDelta * (glm::vec2(1.f) - pivot); }
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    // Sets the size along one axis keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Stretches to the parent's rectangle with zero offsets.
    void Stretch();

    // The rectangle in local space (around the pivot).
    Rect rect() const { return Place().rect; }
    UIPlacement Place() const;
    // The four corners in pixels, bottom-left, top-left, top-right, bottom-right (origin bottom-left).
    void GetScreenCorners(glm::vec2 out[4]) const;
    // Screen point (pixels) to local point; false when the point does not meet the rectangle's plane.
    bool ScreenPointToLocal(glm::vec2 screen, glm::vec2& local) const;
    bool ContainsScreenPoint(glm::vec2 screen) const;

    bool placesUI() const override { return true; }
    // A hash of the anchors, pivot, position and size (see StateHash).
    std::uint64_t UIStateHash() const;

    static RectTransform* Of(const GameObject* go);
    // The RectTransform of `go`, added when missing.
    static RectTransform* Ensure(GameObject* go);

    void Visit(FieldVisitor& visitor) override;
};

// Placement of a child from its parent's placement.
UIPlacement PlaceChild(const UIPlacement& parent, const RectTransform& child);
// Pixel of a point given in a placement's local space.
glm::vec2 PlacementToScreen(const UIPlacement& p, glm::vec2 local);
bool ScreenToPlacement(const UIPlacement& p, glm::vec2 screen, glm::vec2& local);

}  // namespace engine
