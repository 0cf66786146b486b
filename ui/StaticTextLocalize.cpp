/*
 * Connects toolkit texts and images to the localisation tables. The adapters let QNLocalizeEx work
 * on a component through an interface and tolerate a null one, while StaticTextLocalize translates
 * the text on its own object, from Awake if m_WorkOnAwake is set or when Localize is called.
 */
#include "ui/StaticTextLocalize.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Canvas.h"

namespace Tamble {

ImageLocalizeAdapter::ImageLocalizeAdapter(engine::Image* img) : img_(img) {
    TAMBLE_PATCH_CTOR("Tamble.ImageLocalizeAdapter.ImageLocalizeAdapter", this, img);
}

bool ImageLocalizeAdapter::HasSprite() const {
    TAMBLE_PATCH(bool, "Tamble.ImageLocalizeAdapter.HasSprite", this);
    return img_ && img_->sprite != nullptr;
}

std::string ImageLocalizeAdapter::SpriteName() const {
    TAMBLE_PATCH(std::string, "Tamble.ImageLocalizeAdapter.SpriteName", this);
    return img_ && img_->sprite ? img_->sprite->name : std::string();
}

bool ImageLocalizeAdapter::TrySetPackagedSprite(const std::string& path) {
    TAMBLE_PATCH(bool, "Tamble.ImageLocalizeAdapter.TrySetPackagedSprite", this, path);
    if (!img_) return false;
    auto sprite = engine::UISystem::Instance().LoadPackagedSprite(path);
    // On failure the image keeps its present sprite and the caller learns of it from the result.
    if (!sprite) return false;
    img_->SetSprite(std::move(sprite));
    return true;
}

void StaticTextLocalize::Awake() {
    TAMBLE_PATCH(void, "Tamble.StaticTextLocalize.Awake", this);
    if (m_WorkOnAwake) Localize();
}

engine::Text* StaticTextLocalize::GetText() {
    TAMBLE_PATCH(engine::Text*, "Tamble.StaticTextLocalize.GetText", this);
    // An empty reference is looked up again at the next call, so a text added later is still
    // found.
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
    // Set before the exits below, so a call in the source language also counts as the one pass.
    m_Localized = true;
    QNLocalize* loc = QNLocalize::Instance();
    engine::Text* text = GetText();
    if (!loc || loc->m_Language == QNLocalize::zh_CN || !text) return;
    // Read before SetText: without m_Key the key is the displayed text itself, which the
    // translation overwrites.
    std::string key = GetKey();
    text->SetText(QNLocalizeEx::Localize(key));
    TextLocalizeAdapter adapter(text);
    QNLocalizeEx::AdjustSize(&adapter, m_SkipAdjust, 0);
}

// m_Localized is left out, so a copy made through the visitor starts as not yet localised.
void StaticTextLocalize::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.StaticTextLocalize.Visit", this, v);
    v.Visit("m_Key", m_Key);
    v.Visit("m_WorkOnAwake", m_WorkOnAwake);
    v.Visit("m_SkipAdjust", m_SkipAdjust);
}

}  // namespace Tamble
