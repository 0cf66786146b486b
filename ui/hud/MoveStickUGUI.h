#pragma once

#include <glm/vec3.hpp>

#include "engine/script/PatchSlot.h"
#include "hero/HudLink.h"
#include "ui/SingleWindow.h"
#include "ui/hud/StickEventTrigger.h"

namespace Tamble {

// The on-screen stick window. Hiding it hides the disc and the marker only, so a finger already down
// keeps being tracked; the hero ignores the vector while it may not move.
class MoveStickUGUI : public SingleWindow<MoveStickUGUI>, public IMoveStick {
public:
    engine::Ref<StickEventTrigger> stick;

    glm::vec3 move_dir() const override;
    void Show() override {
        TAMBLE_PATCH(void, "Tamble.MoveStickUGUI.Show", this);
        ShowWindow();
    }
    void Hide() override {
        TAMBLE_PATCH(void, "Tamble.MoveStickUGUI.Hide", this);
        HideWindow();
    }
    void ShowWindow() override;
    void HideWindow() override;

    void Awake() override;
    void Start() override;

private:
    void FindStick();
};

}  // namespace Tamble
