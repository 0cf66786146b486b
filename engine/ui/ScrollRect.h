#pragma once

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Drags its content inside the viewport, keeps moving it after a release (inertia) and pulls it back
// inside the viewport (elastic) or never lets it out (clamped).
class ScrollRect : public MonoBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: this object's rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.f;
    Event<glm::vec2> onValueChanged;

    glm::vec2 velocity() const { return velocity_; }
    void SetVelocity(glm::vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {0.f, 0.f}; }
    bool dragging() const { return dragging_; }
    // 0 shows the left (bottom) end of the content, 1 the right (top) end.
    glm::vec2 normalizedPosition();
    void SetNormalizedPosition(glm::vec2 p);

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override;
    void OnDisable() override;
    void Visit(FieldVisitor& visitor) override;

    // Steps the movement by `dt` seconds (LateUpdate uses the real frame time).
    void Step(float dt);

private:
    RectTransform* View() const;
    // Content and view bounds in the viewport's local space.
    void Bounds(Rect& contentBounds, Rect& viewBounds) const;
    glm::vec2 CalculateOffset(glm::vec2 delta) const;
    void SetContentAnchoredPosition(glm::vec2 p);

    glm::vec2 velocity_{0.f};
    bool dragging_ = false;
    glm::vec2 pointerStartLocal_{0.f};
    glm::vec2 contentStartPosition_{0.f};
    glm::vec2 prevPosition_{0.f};
    bool hasPrev_ = false;
    GameObjectRef contentRef_, viewportRef_;
};

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);

}  // namespace engine
