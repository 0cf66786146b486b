#include "ui/hud/MoveStickUGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "hero/HeroHooks.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(MoveStickUGUI);

void MoveStickUGUI::Awake() {
    SingleWindow<MoveStickUGUI>::Awake();
    HudLink::Install(static_cast<IMoveStick*>(this), this);
    InstallHeroHooks();
}

void MoveStickUGUI::InstallHeroHooks() {
    engine::Ref<MoveStickUGUI> self(this);
    HeroHooks::stickDir = [self] { return self ? self->move_dir() : glm::vec3(0.f); };
}

void MoveStickUGUI::Start() {
    FindStick();
}

void MoveStickUGUI::FindStick() {
    if (!stick) stick = FindChildComponent<StickEventTrigger>(gameObject(), "Stick");
}

glm::vec3 MoveStickUGUI::move_dir() const {
    return stick ? stick->move_dir() : glm::vec3(0.f);
}

void MoveStickUGUI::ShowWindow() {
    if (!windowGO || !windowGO->activeSelf()) SingleWindowCore::ShowWindow();
    FindStick();
    if (!stick) return;
    if (engine::GameObject* c = stick->StickCenter()) c->SetActive(true);
    if (engine::GameObject* t = stick->TouchPos()) t->SetActive(true);
}

void MoveStickUGUI::HideWindow() {
    FindStick();
    if (!stick) return;
    if (engine::GameObject* c = stick->StickCenter()) c->SetActive(false);
    if (engine::GameObject* t = stick->TouchPos()) t->SetActive(false);
}

}  // namespace Tamble
