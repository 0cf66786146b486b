/*
 * Registers the stick window in HudLink as the IMoveStick and forwards the movement vector that
 * its StickEventTrigger computes, or zero while no such child is found. FindStick keeps its first
 * result, and both showing and hiding call it again, so neither depends on Start having run.
 */
#include "ui/hud/MoveStickUGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

void MoveStickUGUI::Awake() {
    TAMBLE_PATCH(void, "Tamble.MoveStickUGUI.Awake", this);
    SingleWindow<MoveStickUGUI>::Awake();
    HudLink::Install(static_cast<IMoveStick*>(this), this);
}

void MoveStickUGUI::Start() {
    TAMBLE_PATCH(void, "Tamble.MoveStickUGUI.Start", this);
    FindStick();
}

void MoveStickUGUI::FindStick() {
    TAMBLE_PATCH(void, "Tamble.MoveStickUGUI.FindStick", this);
    if (!stick) stick = FindChildComponent<StickEventTrigger>(gameObject(), "Stick");
}

glm::vec3 MoveStickUGUI::move_dir() const {
    TAMBLE_PATCH(glm::vec3, "Tamble.MoveStickUGUI.move_dir", this);
    return stick ? stick->move_dir() : glm::vec3(0.f);
}

void MoveStickUGUI::ShowWindow() {
    TAMBLE_PATCH(void, "Tamble.MoveStickUGUI.ShowWindow", this);
    // HideWindow switches off just the disc and marker, so the window can still be active here;
    // the base call is needed only when it is absent or inactive.
    if (!windowGO || !windowGO->activeSelf()) SingleWindowCore::ShowWindow();
    FindStick();
    if (!stick) return;
    if (engine::GameObject* c = stick->StickCenter()) c->SetActive(true);
    if (engine::GameObject* t = stick->TouchPos()) t->SetActive(true);
}

void MoveStickUGUI::HideWindow() {
    TAMBLE_PATCH(void, "Tamble.MoveStickUGUI.HideWindow", this);
    FindStick();
    if (!stick) return;
    if (engine::GameObject* c = stick->StickCenter()) c->SetActive(false);
    if (engine::GameObject* t = stick->TouchPos()) t->SetActive(false);
}

}  // namespace Tamble
