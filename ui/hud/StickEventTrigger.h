#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace Tamble {

// The stick's touch area: tracks one finger and places the base disc and the marker. Positions are local
// positions in the stick's parent, in canvas units from the canvas's lower-left corner.
class StickEventTrigger : public engine::EventTrigger {
public:
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::RectTransform> CanvasRect;
    engine::Ref<engine::RectTransform> StickCenterRect;
    engine::Ref<engine::Transform> centerTransform;
    glm::vec3 stickPosOrig{0.f};
    // The tracked press: its pointer id (the mouse's are negative), or none.
    bool hasPressEvent = false;
    int pressPointerId = 0;
    bool stickPress = false;
    bool Down = false;

    engine::GameObject* StickCenter();
    engine::GameObject* TouchPos();
    // Marker minus base as (x, 0, y); zero while no press is active.
    glm::vec3 move_dir();

    void Awake() override;
    void Update() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

private:
    // The tracked press's screen position converted to canvas units.
    glm::vec3 TouchInCanvas();
    void PlaceMarker();

    engine::Ref<engine::GameObject> stickCenter_;
    engine::Ref<engine::GameObject> touchPos_;
    glm::vec2 lastPressPixel_{0.f};
};

}  // namespace Tamble
