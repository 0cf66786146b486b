/*
 * Turns a press into two positions, a base disc and a marker, whose difference is the movement
 * vector. OnPointerDown records the pointer and places both, Update moves the marker while
 * hasPressEvent is set, and OnPointerUp puts both back at stickPosOrig. StickCenter() also fills
 * centerTransform, StickCenterRect and stickPosOrig on its first successful lookup, so it has to
 * succeed before those are used.
 */
#include "ui/hud/StickEventTrigger.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/Util.h"
#include "hero/HeroHooks.h"
#include "hero/HudLink.h"
#include "ui/SingleWindow.h"

namespace Tamble {

void StickEventTrigger::Awake() {
    TAMBLE_PATCH(void, "Tamble.StickEventTrigger.Awake", this);
    canvas = framework::Util::FindInParents<engine::Canvas>(gameObject(), true);
    if (canvas) CanvasRect = engine::RectTransform::Of(canvas->gameObject());
}

engine::GameObject* StickEventTrigger::StickCenter() {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.StickEventTrigger.StickCenter", this);
    if (!stickCenter_) {
        stickCenter_ = FindChildDeep(gameObject(), "StickCenter");
        if (stickCenter_) {
            StickCenterRect = engine::RectTransform::Of(stickCenter_.get());
            centerTransform = stickCenter_->transform();
            // Captured once, before a press can shift the disc; reading it later could make a
            // shifted place the rest position.
            stickPosOrig = centerTransform->localPosition();
        }
    }
    return stickCenter_.get();
}

engine::GameObject* StickEventTrigger::TouchPos() {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.StickEventTrigger.TouchPos", this);
    if (!touchPos_) touchPos_ = FindChildDeep(gameObject(), "TouchPos");
    return touchPos_.get();
}

glm::vec3 StickEventTrigger::move_dir() {
    TAMBLE_PATCH(glm::vec3, "Tamble.StickEventTrigger.move_dir", this);
    if (!stickPress || !StickCenter() || !TouchPos()) return glm::vec3(0.f);
    const glm::vec3 d = TouchPos()->transform()->localPosition() - centerTransform->localPosition();
    // Screen up becomes world z, and the length stays in canvas units: marker (200, 180) with base
    // (120, 120) gives (80, 0, 60).
    return {d.x, 0.f, d.y};
}

glm::vec3 StickEventTrigger::TouchInCanvas() {
    TAMBLE_PATCH(glm::vec3, "Tamble.StickEventTrigger.TouchInCanvas", this);
    // The last known pixel stands in when there is no event system or no data for the touch, so
    // the marker holds its place.
    glm::vec2 pixel = lastPressPixel_;
    if (engine::EventSystem* es = engine::EventSystem::current()) {
        if (pressPointerId < 0) {  // the mouse: its left button's pointer
            pixel = es->pointerData(0).position;
        } else if (engine::PointerEventData* e = es->touchPointerData(pressPointerId)) {
            pixel = e->position;
        }
    }
    lastPressPixel_ = pixel;
    // The main camera covers the screen: its viewport is the screen scaled to 0..1.
    const glm::ivec2 screen = engine::RenderSystem::Instance().screenSize();
    // A pixel x of 960 on a 1920-wide screen is 0.5 here, which becomes 640 on a canvas 1280 wide.
    const glm::vec3 viewport(pixel.x / static_cast<float>(screen.x), pixel.y / static_cast<float>(screen.y), 0.f);
    glm::vec2 size(1280.f, 720.f);
    if (CanvasRect) {
        const engine::Rect r = CanvasRect->rect();
        size = {r.width, r.height};
    }
    return {viewport.x * size.x, viewport.y * size.y, 0.f};
}

void StickEventTrigger::PlaceMarker() {
    TAMBLE_PATCH(void, "Tamble.StickEventTrigger.PlaceMarker", this);
    engine::GameObject* marker = TouchPos();
    if (!marker || !StickCenter()) return;
    glm::vec3 t = TouchInCanvas();
    const glm::vec3 base = centerTransform->localPosition();
    glm::vec2 half(0.f);
    if (StickCenterRect) {
        const engine::Rect r = StickCenterRect->rect();
        half = {r.width * 0.5f, r.height * 0.5f};
    }
    // Once Down is set, the marker is held to the disc's edge. With a 200 by 200 disc, an offset
    // of (120, 160) has length 200, above 100, and is cut to (60, 80). Without StickCenterRect,
    // half is zero and the marker stays on the base.
    if (Down && glm::distance(t, base) > half.y) {
        const glm::vec3 u = glm::normalize(t - base);
        t = base + glm::vec3(u.x * half.x, u.y * half.y, u.z);
    }
    marker->transform()->SetLocalPosition(t);
}

void StickEventTrigger::Update() {
    TAMBLE_PATCH(void, "Tamble.StickEventTrigger.Update", this);
    // Dragging is followed by polling the pointer here, since the class overrides only the down
    // and up events.
    if (hasPressEvent) PlaceMarker();
}

void StickEventTrigger::OnPointerDown(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.StickEventTrigger.OnPointerDown", this, e);
    engine::EventTrigger::OnPointerDown(e);
    stickPress = true;
    hasPressEvent = true;
    pressPointerId = e.pointerId;
    lastPressPixel_ = e.position;
    if (!StickCenter() || !TouchPos()) return;
    PlaceMarker();  // Down is still false: the marker goes right under the finger
    Down = true;
    const glm::vec3 marker = TouchPos()->transform()->localPosition();
    glm::vec3 base = centerTransform->localPosition();
    const glm::vec3 d = marker - base;
    if (HudLink::FixedStick()) return;
    // With a walk radius of 50, a marker at (300, 200) and the base at (200, 200), len is 100 and
    // the base moves to (260, 200), 40 from the marker. A press within the radius skips this move.
    const float len = glm::length(d);
    const float walkRadius = HeroHooks::walkRadius;
    // The finger starts at 0.8 of the walk radius from the new centre, below the run threshold.
    if (len > walkRadius) base = marker - (d / len) * walkRadius * 0.8f;
    // Keeps the disc's centre at least 120 units from the left and bottom edges. This comes after
    // the radius step, so near those edges the marker's distance can differ from 0.8 of the
    // radius.
    base.x = std::max(120.f, base.x);
    base.y = std::max(120.f, base.y);
    centerTransform->SetLocalPosition(base);
}

void StickEventTrigger::OnPointerUp(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.StickEventTrigger.OnPointerUp", this, e);
    engine::EventTrigger::OnPointerUp(e);
    stickPress = false;
    // Clearing this lets the next press place its marker unclamped, which OnPointerDown needs to
    // measure the finger's real distance from the base.
    Down = false;
    hasPressEvent = false;
    if (StickCenter()) centerTransform->SetLocalPosition(stickPosOrig);
    if (TouchPos()) TouchPos()->transform()->SetLocalPosition(stickPosOrig);
}

}  // namespace Tamble
