#include "ui/StaticTextLocalize.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(StaticTextLocalize);

void StaticTextLocalize::Awake() {
    if (m_WorkOnAwake) Localize();
}

engine::Text* StaticTextLocalize::GetText() {
    if (!m_TextLooked || !m_Text) {
        m_Text = gameObject()->GetComponent<engine::Text>();
        m_TextLooked = true;
    }
    return m_Text.get();
}

std::string StaticTextLocalize::GetKey() {
    if (!m_Key.empty()) return m_Key;
    engine::Text* t = GetText();
    return t ? t->text() : std::string();
}

void StaticTextLocalize::Localize() {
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
    v.Visit("m_Key", m_Key);
    v.Visit("m_WorkOnAwake", m_WorkOnAwake);
    v.Visit("m_SkipAdjust", m_SkipAdjust);
}

}  // namespace Tamble
