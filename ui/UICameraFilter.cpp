/*
 * Sets how strongly the mask covers the view from the current scene's bundle name; the mask is
 * looked up in Awake, and its alpha is worked out anew on each OnShow.
 */
#include "ui/UICameraFilter.h"

#include "dungeon/SceneManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

void UICameraFilter::Awake() {
    TAMBLE_PATCH(void, "Tamble.UICameraFilter.Awake", this);
    SingleWindow<UICameraFilter>::Awake();
    if (!m_Mask) m_Mask = FindChildComponent<engine::Image>(gameObject(), "Mask");
}

void UICameraFilter::AdjustMask() {
    TAMBLE_PATCH(void, "Tamble.UICameraFilter.AdjustMask", this);
    if (!m_Mask) return;
    // Also the result when there is no current scene row.
    float alpha = 1.f;
    if (const Table::SCENE* row = SceneManager::sTbl_cur) {
        const std::string& b = row->bundle_name();
        if (b == "scene/shamo" || b == "scene/xue" || b == "scene/satan") alpha = kLightAlpha;
    }
    engine::Color c = m_Mask->color();
    c.a = alpha;
    m_Mask->SetColor(c);
}

}  // namespace Tamble
