/*
 * Shows a gauge that stands at a point in the level: Awake finds the slider and empties it, OnShow
 * positions it and ChangeSlider moves it.
 */
#include "ui/HotWaxUI.h"

#include <algorithm>

#include "dungeon/DungeonWindows.h"
#include "dungeon/RoomHotWax.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/scene/Level.h"

namespace Tamble {

void HotWaxUI::Awake() {
    TAMBLE_PATCH(void, "Tamble.HotWaxUI.Awake", this);
    SingleWindow<HotWaxUI>::Awake();
    wdj = windowGO ? FindChildDeep(windowGO.get(), "WDJ") : nullptr;
    slider = wdj ? FindChildComponent<engine::Slider>(wdj.get(), "Slider") : nullptr;
    if (slider) slider->SetValue(0.f);
}

void HotWaxUI::OnShow() {
    TAMBLE_PATCH(void, "Tamble.HotWaxUI.OnShow", this);
    SingleWindowCore::OnShow();
    // Positioned on every show, so it uses the level current at that moment; with no level it
    // stays where it was.
    if (wdj && framework::Level::Instance)
        wdj->transform()->SetPosition(framework::Level::Instance->centerPos() + RoomHotWax::m_HotWaxOffset);
}

void HotWaxUI::ChangeSlider(float rate) {
    TAMBLE_PATCH(void, "Tamble.HotWaxUI.ChangeSlider", this, rate);
    if (slider) slider->SetValue(std::clamp(rate, 0.f, 1.f));
}

}  // namespace Tamble
