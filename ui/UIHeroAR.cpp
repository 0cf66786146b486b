/*
 * Shows the notice that the feature is unavailable, hides it after repeated taps on the mask, and
 * closes on request. Show keeps the hero row until OnHide drops it.
 */
#include "ui/UIHeroAR.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"
#include "tables/QNLocalize.h"

namespace Tamble {

void UIHeroAR::Show(const Table::HERO_UNLOCK* row) {
    TAMBLE_PATCH(void, "Tamble.UIHeroAR.Show", this, row);
    // A borrowed pointer that is never deleted here: the row must stay alive while the window is
    // shown.
    heroTbl = row;
    SingleWindowCore::Show();
}

void UIHeroAR::Awake() {
    TAMBLE_PATCH(void, "Tamble.UIHeroAR.Awake", this);
    SingleWindow<UIHeroAR>::Awake();
    tip = FindChildComponent<engine::Text>(gameObject(), "tip");
}

void UIHeroAR::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UIHeroAR.OnShow", this);
    SingleWindowCore::OnShow();
    maskClickCnt = 0;
    if (!tip) return;
    tip->SetText(QNLocalizeEx::Localize(std::string(kUnavailable)));
    // Taps during an earlier showing may have switched the tip off, so it is switched on again.
    tip->gameObject()->SetActive(true);
}

void UIHeroAR::OnHide() {
    TAMBLE_PATCH(void, "Tamble.UIHeroAR.OnHide", this);
    SingleWindowCore::OnHide();
    heroTbl = nullptr;
}

void UIHeroAR::OnClickMask() {
    TAMBLE_PATCH(void, "Tamble.UIHeroAR.OnClickMask", this);
    // From the second tap on the tip makes way.
    if (++maskClickCnt >= 2 && tip) tip->gameObject()->SetActive(false);
}

void UIHeroAR::OnClickClose() {
    TAMBLE_PATCH(void, "Tamble.UIHeroAR.OnClickClose", this);
    Hide();
}

}  // namespace Tamble
