/*
 * Moves a content rectangle inside a view by drag, wheel and glide. Input handlers and Step
 * compute a wanted anchored position, correct it with CalculateOffset according to the movement
 * type, and pass it to SetContentAnchoredPosition, which locks disabled axes and raises the change
 * event. Bounds supplies both rectangles in the view's local space for these checks. While a drag
 * lasts, Step only measures velocity; once it ends, Step spends that velocity as a glide or
 * springs the content back to the edge.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

// Moves toward the target like a critically damped spring and updates `velocity` for the next
// call. `dt` must be above zero, since it can be a divisor below; Step returns early otherwise.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Passing the target would start an oscillation, so the result snaps to it and the velocity
    // becomes 0.
    if ((original - current > 0.f) == (out > original)) {
        out = original;
        velocity = (out - original) / dt;
    }
    return out;
}

// Resistance grows with the pull and the result stays below the view size: 100 past the edge of a
// 200 view gives about 43.
static float RubberDelta(float overStretching, float viewSize) {
    return (1.f - 1.f / (std::abs(overStretching) * 0.55f / viewSize + 1.f)) * viewSize *
           (overStretching < 0.f ? -1.f : 1.f);
}

RectTransform* ScrollRect::View() const {
    return viewport ? viewport.get() : gameObject()->GetComponent<RectTransform>();
}

void ScrollRect::Bounds(Rect& cb, Rect& vb) const {
    RectTransform* view = View();
    vb = view ? view->rect() : Rect();
    cb = Rect();
    if (!content || !view) return;
    UIPlacement vp = view->Place();
    glm::vec2 corners[4];
    // The corners go through screen space, so content and view may have different parents, scales
    // or rotations.
    content->GetScreenCorners(corners);
    glm::vec2 mn(1e30f), mx(-1e30f);
    for (auto& c : corners) {
        glm::vec2 l;
        if (!ScreenToPlacement(vp, c, l)) continue;
        mn = glm::min(mn, l);
        mx = glm::max(mx, l);
    }
    cb = Rect(mn.x, mn.y, mx.x - mn.x, mx.y - mn.y);
    // Content smaller than the view behaves as if it filled it around its pivot.
    for (int a = 0; a < 2; ++a) {
        // With pivot 0.5, content 100 wide in a 300 view grows by 100 on both sides; with pivot 0
        // it grows only to the right.
        float excess = vb.size()[a] - cb.size()[a];
        if (excess > 0.f) {
            float p = content->pivot[a];
            if (a == 0) {
                cb.x -= excess * p;
                cb.width += excess;
            } else {
                cb.y -= excess * p;
                cb.height += excess;
            }
        }
    }
}

// Returns the correction that brings the content back to the view's edge after moving by `delta`.
// For a view 0 to 100 and content 0 to 300, a delta of 20 gives -20, and -250 gives 50.
glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
    glm::vec2 offset(0.f);
    if (movementType == MovementType::Unrestricted) return offset;
    Rect cb, vb;
    Bounds(cb, vb);
    glm::vec2 mn = cb.min(), mx = cb.max();
    bool axes[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!axes[a]) continue;
        mn[a] += delta[a];
        mx[a] += delta[a];
        if (mn[a] > vb.min()[a])
            offset[a] = vb.min()[a] - mn[a];
        else if (mx[a] < vb.max()[a])
            offset[a] = vb.max()[a] - mx[a];
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 p) {
    if (!content) return;
    if (!horizontal) p.x = content->anchoredPosition.x;
    if (!vertical) p.y = content->anchoredPosition.y;
    // Listeners hear only real changes, so setting the same position again is silent.
    if (p != content->anchoredPosition) {
        content->anchoredPosition = p;
        onValueChanged.Invoke(normalizedPosition());
    }
}

glm::vec2 ScrollRect::normalizedPosition() {
    Rect cb, vb;
    Bounds(cb, vb);
    glm::vec2 out(0.f);
    for (int a = 0; a < 2; ++a) {
        float range = cb.size()[a] - vb.size()[a];
        // With nothing to scroll the ratio would divide by zero, so the answer is one of the two
        // ends.
        if (range <= 0.f)
            out[a] = vb.min()[a] > cb.min()[a] ? 1.f : 0.f;
        else
            out[a] = (vb.min()[a] - cb.min()[a]) / range;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 n) {
    if (!content) return;
    Rect cb, vb;
    Bounds(cb, vb);
    glm::vec2 p = content->anchoredPosition;
    for (int a = 0; a < 2; ++a) {
        float range = cb.size()[a] - vb.size()[a];
        // The inverse of normalizedPosition: 0.25 of a range of 200 puts the content's minimum 50
        // before the view's.
        float desiredMin = vb.min()[a] - n[a] * range;
        p[a] += desiredMin - cb.min()[a];
    }
    SetContentAnchoredPosition(p);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    // A press stops a running glide even if no drag follows.
    if (e.button == PointerEventData::InputButton::Left) velocity_ = {0.f, 0.f};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
    RectTransform* view = View();
    // The drag starts only once the pointer maps to a view point, because OnDrag measures from
    // that point.
    if (!view || !view->ScreenPointToLocal(e.position, pointerStartLocal_)) return;
    contentStartPosition_ = content ? content->anchoredPosition : glm::vec2(0.f);
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !content) return;
    glm::vec2 local;
    if (!View()->ScreenPointToLocal(e.position, local)) return;
    // Measured from the drag's start, not the last event, so edge corrections do not add up.
    glm::vec2 position = contentStartPosition_ + (local - pointerStartLocal_);
    glm::vec2 offset = CalculateOffset(position - content->anchoredPosition);
    position += offset;
    if (movementType == MovementType::Elastic) {
        Rect cb, vb;
        Bounds(cb, vb);
        // The offset has already put the content on the edge; this lets part of the overshoot back
        // in. An offset of -100 in a 200 view leaves it about 43 beyond.
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0.f) position[a] -= RubberDelta(offset[a], vb.size()[a]);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!content) return;
    glm::vec2 d = e.scrollDelta;
    d.y *= -1.f;
    // A vertical-only list also follows a mostly sideways scroll.
    if (vertical && !horizontal && std::abs(d.x) > std::abs(d.y)) d.y = d.x;
    glm::vec2 position = content->anchoredPosition + d * scrollSensitivity;
    // Elastic content may pass the edge here; Step then pulls it back.
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - content->anchoredPosition);
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {0.f, 0.f};
    // Forgetting the previous position keeps movement made while disabled from counting as
    // velocity.
    hasPrev_ = false;
}

void ScrollRect::LateUpdate() {
    Step(Time::unscaledDeltaTime());
}

void ScrollRect::Step(float dt) {
    if (!content || dt <= 0.f) return;
    glm::vec2 offset = CalculateOffset(glm::vec2(0.f));
    if (!dragging_ && (offset != glm::vec2(0.f) || velocity_ != glm::vec2(0.f))) {
        glm::vec2 position = content->anchoredPosition;
        for (int a = 0; a < 2; ++a) {
            // Past the edge the spring takes over from the glide, starting from the current
            // velocity.
            if (movementType == MovementType::Elastic && offset[a] != 0.f) {
                float speed = velocity_[a];
                position[a] =
                    SmoothDamp(content->anchoredPosition[a], content->anchoredPosition[a] + offset[a], speed,
                               elasticity, 1e30f, dt);
                if (std::abs(speed) < 1.f) speed = 0.f;
                velocity_[a] = speed;
            } else if (inertia) {
                // Raising the rate to `dt` makes the decay independent of the frame rate: at rate
                // 0.25, half a second halves the velocity.
                velocity_[a] *= std::pow(decelerationRate, dt);
                if (std::abs(velocity_[a]) < 1.f) velocity_[a] = 0.f;
                position[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0.f;
            }
        }
        if (movementType == MovementType::Clamped)
            position += CalculateOffset(position - content->anchoredPosition);
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && hasPrev_) {
        glm::vec2 newVelocity = (content->anchoredPosition - prevPosition_) / dt;
        // Blending smooths uneven pointer motion: a 0.02 second step takes in a fifth of the new
        // velocity, and from 0.1 seconds on it replaces the old one.
        velocity_ = glm::mix(velocity_, newVelocity, std::min(1.f, dt * 10.f));
    }
    prevPosition_ = content->anchoredPosition;
    hasPrev_ = true;
}

void ScrollRect::Visit(FieldVisitor& v) {
    // The references are stored as game objects, so they are filled before writing and turned back
    // into rectangles after reading. An empty reference leaves the current pointer as it was.
    if (!v.reading()) {
        contentRef_.object = content ? content->gameObject() : nullptr;
        viewportRef_.object = viewport ? viewport->gameObject() : nullptr;
    }
    v.Visit("content", contentRef_);
    v.Visit("viewport", viewportRef_);
    if (v.reading()) {
        if (contentRef_.object) content = RectTransform::Ensure(contentRef_.object.get());
        if (viewportRef_.object) viewport = RectTransform::Ensure(viewportRef_.object.get());
    }
    v.Visit("horizontal", horizontal);
    v.Visit("vertical", vertical);
    int m = static_cast<int>(movementType);
    v.Visit("movementType", m);
    // A stored number outside the enum is pulled to the nearest valid mode.
    movementType = static_cast<MovementType>(std::clamp(m, 0, 2));
    v.Visit("elasticity", elasticity);
    v.Visit("inertia", inertia);
    v.Visit("decelerationRate", decelerationRate);
    v.Visit("scrollSensitivity", scrollSensitivity);
}

}  // namespace engine
