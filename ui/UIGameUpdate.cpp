/*
 * Writes the boot progress as a localised label followed by a percentage; both stages share one
 * text, so the latest call replaces the other's.
 */
#include "ui/UIGameUpdate.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"
#include "tables/QNLocalize.h"

namespace Tamble {

namespace {
std::string Percent(float fraction) {
    // The cast drops the decimals: 0.999 gives "99%". Nothing is clamped, so 1.5 gives "150%".
    return std::to_string(static_cast<int>(fraction * 100.f)) + "%";
}
}  // namespace

void UIGameUpdate::Awake() {
    TAMBLE_PATCH(void, "Tamble.UIGameUpdate.Awake", this);
    SingleWindow<UIGameUpdate>::Awake();
    if (!m_Text) m_Text = FindChildComponent<engine::Text>(gameObject(), "Text");
    // Clears the layout's own text, so nothing shows before the first progress report.
    if (m_Text) m_Text->SetText("");
}

void UIGameUpdate::RefreshUpdatePro(float fraction) {
    TAMBLE_PATCH(void, "Tamble.UIGameUpdate.RefreshUpdatePro", this, fraction);
    if (m_Text) m_Text->SetText(QNLocalizeEx::Localize(std::string("更新中...")) + Percent(fraction));
}

void UIGameUpdate::RefreshInitPro(float fraction) {
    TAMBLE_PATCH(void, "Tamble.UIGameUpdate.RefreshInitPro", this, fraction);
    if (m_Text) m_Text->SetText(QNLocalizeEx::Localize(std::string("初始化...")) + Percent(fraction));
}

}  // namespace Tamble
