/*
 * Keeps one slot each for the dungeon HUD, the stick and the guide, and forwards simple requests
 * to whatever is installed there. Install stores an interface together with the component that
 * owns it, and the getters give null again once that component is gone. The show, hide and gold
 * helpers go through those getters on each call, so they keep working across a change of HUD.
 */
#include "hero/HudLink.h"

#include "dungeon/DungeonWindows.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/ResetRegistry.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"

namespace Tamble {

namespace {

// A pointer is only handed out while its component lives.
template <class I>
struct Slot {
    // A raw pointer that cannot tell by itself whether its object still exists; read it through
    // get().
    I* iface = nullptr;
    // The liveness check for iface. With a null owner get() returns null, even if an interface was
    // set.
    engine::Ref<engine::Component> owner;
    I* get() const { return owner ? iface : nullptr; }
    void set(I* i, engine::Component* o) {
        iface = i;
        owner = o;
    }
};

// The slots are function-local statics, created on first use, so an early caller does not depend
// on static initialisation order.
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

// Empties all three slots on a reset, so no interface from before it is handed out afterwards.
TAMBLE_REGISTER_RESET("hero.hudLink", [] {
    HudSlot() = {};
    StickSlot() = {};
    GuiderSlot() = {};
});

}  // namespace

void PassiveListItem::RefreshCntUI() {
    TAMBLE_PATCH(void, "Tamble.PassiveListItem.RefreshCntUI", this);
    // The cell object may be gone while this record lives on; cnt is kept, but there is nothing to
    // draw.
    if (!go) return;
    // Looks at direct children only and stops at the first "Cnt". With cnt 3 the label reads "x3"
    // and is shown; with cnt 1 it is set to "x1" and hidden.
    for (engine::Transform* c : go->transform()->children()) {
        if (c->gameObject()->name != "Cnt") continue;
        if (auto* text = c->gameObject()->GetComponent<engine::Text>())
            text->SetText("x" + std::to_string(cnt));
        c->gameObject()->SetActive(cnt > 1);
        return;
    }
}

IDungeonHud* HudLink::hud() {
    TAMBLE_PATCH(IDungeonHud*, "Tamble.HudLink.hud");
    return HudSlot().get();
}
IMoveStick* HudLink::stick() {
    TAMBLE_PATCH(IMoveStick*, "Tamble.HudLink.stick");
    return StickSlot().get();
}
IGuider* HudLink::guider() {
    TAMBLE_PATCH(IGuider*, "Tamble.HudLink.guider");
    return GuiderSlot().get();
}
// The last install wins: it replaces both the interface and its owner, so the end of an earlier
// HUD no longer matters.
void HudLink::Install(IDungeonHud* h, engine::Component* owner) {
    TAMBLE_PATCH(void, "Tamble.HudLink.Install", h, owner);
    HudSlot().set(h, owner);
}
void HudLink::Install(IMoveStick* s, engine::Component* owner) {
    TAMBLE_PATCH(void, "Tamble.HudLink.Install", s, owner);
    StickSlot().set(s, owner);
}
void HudLink::Install(IGuider* g, engine::Component* owner) {
    TAMBLE_PATCH(void, "Tamble.HudLink.Install", g, owner);
    GuiderSlot().set(g, owner);
}

void HudLink::ShowDungeonHud() {
    TAMBLE_PATCH(void, "Tamble.HudLink.ShowDungeonHud");
    if (IDungeonHud* h = hud()) {
        h->Show();
        h->SetCanControl(true);  // shows the stick too
    }
    // Asked separately, so the stick also appears when no HUD is installed.
    if (IMoveStick* s = stick()) s->Show();
    DungeonWindows::Get().ShowMap();
}

void HudLink::HideDungeonHud() {
    TAMBLE_PATCH(void, "Tamble.HudLink.HideDungeonHud");
    // Control is taken away before the window hides, the reverse of ShowDungeonHud. The minimap is
    // not touched here.
    if (IDungeonHud* h = hud()) {
        h->SetCanControl(false);
        h->Hide();
    }
    if (IMoveStick* s = stick()) s->Hide();
}

// The value is not remembered: without a HUD, or with one whose gold() is null, the text is
// dropped. 25 gives "x25".
void HudLink::SetGoldText(int32_t value) {
    TAMBLE_PATCH(void, "Tamble.HudLink.SetGoldText", value);
    if (IDungeonHud* h = hud())
        if (engine::Text* text = h->gold()) text->SetText("x" + std::to_string(value));
}

bool HudLink::FixedStick() {
    TAMBLE_PATCH(bool, "Tamble.HudLink.FixedStick");
    // A preference that was never written reads as 0, so the stick is not fixed by default. Only
    // exactly 1 counts as fixed.
    return engine::Prefs::GetInt(kFixedStickPref, 0) == 1;
}

void HudLink::SetFixedStick(bool value) {
    TAMBLE_PATCH(void, "Tamble.HudLink.SetFixedStick", value);
    engine::Prefs::SetInt(kFixedStickPref, value ? 1 : 0);
}

}  // namespace Tamble
