/*
 * Shows a caption with an amount and calls back when the player closes the window. Show fills the
 * labels and stores the callback before opening; OnCloseClick hides the window first and then runs
 * the callback.
 */
#include "ui/UIGetGold.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"
#include "ui/StaticTextLocalize.h"

namespace Tamble {

void UIGetGold::Show(const std::string& tip, int cnt, Action hideCallback) {
    TAMBLE_PATCH(void, "Tamble.UIGetGold.Show", this, tip, cnt, hideCallback);
    if (m_Tip) {
        m_Tip->SetText(tip);
        TextLocalizeAdapter adapter(m_Tip.get());
        QNLocalizeEx::AdjustSize(&adapter);
    }
    if (m_Cnt) m_Cnt->SetText(std::to_string(cnt));
    // Replaced on every call, so a Show without a callback drops the one from an earlier use.
    m_HideCallback = std::move(hideCallback);
    SingleWindowCore::Show();
}

void UIGetGold::OnCloseClick() {
    TAMBLE_PATCH(void, "Tamble.UIGetGold.OnCloseClick", this);
    Hide();
    if (m_HideCallback) m_HideCallback();
}

void UIGetGold::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UIGetGold.Visit", this, v);
    if (!v.reading()) {
        tipRef_.object = m_Tip ? m_Tip->gameObject() : nullptr;
        cntRef_.object = m_Cnt ? m_Cnt->gameObject() : nullptr;
    }
    v.Visit("m_Tip", tipRef_);
    v.Visit("m_Cnt", cntRef_);
    // Labels are stored as game objects; on reading, one without an object keeps its present
    // value.
    if (v.reading()) {
        if (tipRef_.object) m_Tip = tipRef_.object->GetComponent<engine::Text>();
        if (cntRef_.object) m_Cnt = cntRef_.object->GetComponent<engine::Text>();
    }
}

}  // namespace Tamble
