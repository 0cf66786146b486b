#pragma once

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "tables/QNLocalize.h"

namespace Tamble {

// The localisation view of a toolkit text: the English size rule is remembered on the text itself.
class TextLocalizeAdapter : public ILocalizeText {
public:
    explicit TextLocalizeAdapter(engine::Text* text) : text_(text) {
        TAMBLE_PATCH_CTOR("Tamble.TextLocalizeAdapter.TextLocalizeAdapter", this, text);
    }
    void SetText(const std::string& text) override {
        TAMBLE_PATCH(void, "Tamble.TextLocalizeAdapter.SetText", this, text);
        if (text_) text_->SetText(text);
    }
    int FontSize() const override {
        TAMBLE_PATCH(int, "Tamble.TextLocalizeAdapter.FontSize", this);
        return text_ ? text_->fontSize : 0;
    }
    void SetFontSize(int size) override {
        TAMBLE_PATCH(void, "Tamble.TextLocalizeAdapter.SetFontSize", this, size);
        if (text_) text_->fontSize = size;
    }
    bool IsSizeMarked() const override {
        TAMBLE_PATCH(bool, "Tamble.TextLocalizeAdapter.IsSizeMarked", this);
        return text_ && text_->sizeAdjusted;
    }
    void MarkSize() override {
        TAMBLE_PATCH(void, "Tamble.TextLocalizeAdapter.MarkSize", this);
        if (text_) text_->sizeAdjusted = true;
    }

private:
    engine::Text* text_;
};

// The localisation view of a toolkit image: its sprite's name, and a packaged sprite in its place.
class ImageLocalizeAdapter : public ILocalizeImage {
public:
    explicit ImageLocalizeAdapter(engine::Image* img);
    bool HasSprite() const override;
    std::string SpriteName() const override;
    bool TrySetPackagedSprite(const std::string& path) override;

private:
    engine::Image* img_;
};

// Translates the fixed text of a layout's text component once, outside the source language.
class StaticTextLocalize : public engine::MonoBehaviour {
public:
    std::string m_Key;
    bool m_WorkOnAwake = false;
    bool m_SkipAdjust = false;
    bool m_Localized = false;

    void Awake() override;
    void Localize();
    std::string GetKey();
    engine::Text* GetText();
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Ref<engine::Text> m_Text;
    bool m_TextLooked = false;
};

}  // namespace Tamble
