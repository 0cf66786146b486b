#include "ui/StaticTextLocalize.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(StaticTextLocalize);

void StaticTextLocalize::Awake() {
    TAMBLE_PATCH(void, "Tamble.StaticTextLocalize.Awake", this);
    if (m_WorkOnAwake) Localize();
}

engine::Text* StaticTextLocalize::GetText() {
    TAMBLE_PATCH(engine::Text*, "Tamble.StaticTextLocalize.GetText", this);
    if (!m_TextLooked || !m_Text) {
        m_Text = gameObject()->GetComponent<engine::Text>();
        m_TextLooked = true;
    }
    return m_Text.get();
}

std::string StaticTextLocalize::GetKey() {
    TAMBLE_PATCH(std::string, "Tamble.StaticTextLocalize.GetKey", this);
    if (!m_Key.empty()) return m_Key;
    engine::Text* t = GetText();
    return t ? t->text() : std::string();
}

void StaticTextLocalize::Localize() {
    TAMBLE_PATCH(void, "Tamble.StaticTextLocalize.Localize", this);
    if (m_Localized) return;
    m_Localized = true;
    QNLocalize* loc = QNLocalize::Instance();
    engine::Text* text = GetText();
    if (!loc || loc->m_Language == QNLocalize::zh_CN || !text) return;
    std::string key = GetKey();
    text->SetText(QNLocalizeEx::Localize(key));
    TextLocalizeAdapter adapter(text);
    QNLocalizeEx::AdjustSize(&adapter, m_SkipAdjust, 0);
}

void StaticTextLocalize::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.StaticTextLocalize.Visit", this, v);
    v.Visit("m_Key", m_Key);
    v.Visit("m_WorkOnAwake", m_WorkOnAwake);
    v.Visit("m_SkipAdjust", m_SkipAdjust);
}

}  // namespace Tamble
