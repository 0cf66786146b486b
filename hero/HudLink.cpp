#include "hero/HudLink.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/ResetRegistry.h"
#include "engine/ui/Text.h"

namespace Tamble {

namespace {

// A pointer is only handed out while its component lives.
template <class I>
struct Slot {
    I* iface = nullptr;
    engine::Ref<engine::Component> owner;
    I* get() const { return owner ? iface : nullptr; }
    void set(I* i, engine::Component* o) {
        iface = i;
        owner = o;
    }
};

Slot<IDungeonHud>& HudSlot() {
    static Slot<IDungeonHud> s;
    return s;
}
Slot<IMoveStick>& StickSlot() {
    static Slot<IMoveStick> s;
    return s;
}
Slot<IGuider>& GuiderSlot() {
    static Slot<IGuider> s;
    return s;
}

constexpr const char* kFixedStickPref = "SystemSetting:fixedStick";

TAMBLE_REGISTER_RESET("hero.hudLink", [] {
    HudSlot() = {};
    StickSlot() = {};
    GuiderSlot() = {};
});

}  // namespace

void PassiveListItem::RefreshCntUI() {
    if (!go) return;
    for (engine::Transform* c : go->transform()->children()) {
        if (c->gameObject()->name != "Cnt") continue;
        if (auto* text = c->gameObject()->GetComponent<engine::Text>()) text->SetText("x" + std::to_string(cnt));
        c->gameObject()->SetActive(cnt > 1);
        return;
    }
}

IDungeonHud* HudLink::hud() {
    return HudSlot().get();
}
IMoveStick* HudLink::stick() {
    return StickSlot().get();
}
IGuider* HudLink::guider() {
    return GuiderSlot().get();
}
void HudLink::Install(IDungeonHud* h, engine::Component* owner) {
    HudSlot().set(h, owner);
}
void HudLink::Install(IMoveStick* s, engine::Component* owner) {
    StickSlot().set(s, owner);
}
void HudLink::Install(IGuider* g, engine::Component* owner) {
    GuiderSlot().set(g, owner);
}

void HudLink::ShowDungeonHud() {
    if (IDungeonHud* h = hud()) {
        h->Show();
        h->SetCanControl(true);  // shows the stick too
    }
    if (IMoveStick* s = stick()) s->Show();
}

void HudLink::HideDungeonHud() {
    if (IDungeonHud* h = hud()) {
        h->SetCanControl(false);
        h->Hide();
    }
    if (IMoveStick* s = stick()) s->Hide();
}

void HudLink::SetGoldText(int32_t value) {
    if (IDungeonHud* h = hud())
        if (engine::Text* text = h->gold()) text->SetText("x" + std::to_string(value));
}

bool HudLink::FixedStick() {
    return engine::Prefs::GetInt(kFixedStickPref, 0) == 1;
}

void HudLink::SetFixedStick(bool value) {
    engine::Prefs::SetInt(kFixedStickPref, value ? 1 : 0);
}

}  // namespace Tamble
