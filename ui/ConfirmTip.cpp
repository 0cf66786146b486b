/*
 * Show fills the dialog in and opens it, and a button ends it. Show keeps both callbacks and the
 * pause flag in the window, sets the captions, picks the button layout and then opens the base
 * window. The button handlers meet in Close, which undoes the pause, hides the window and runs the
 * callback of the chosen button. As there is one stored set of callbacks, a second Show replaces
 * those of the first, which then never run.
 */
#include "ui/ConfirmTip.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"
#include "ui/StaticTextLocalize.h"
#include "ui/TimeControl.h"

namespace Tamble {

// The two key constants stand for the default captions and are localized at every show. Other text
// comes back unchanged, so callers localize their own captions.
static std::string Caption(const std::string& text) {
    if (text == ConfirmTip::kOkKey) return QNLocalizeEx::Localize(std::string("确 定"));
    if (text == ConfirmTip::kCancelKey) return QNLocalizeEx::Localize(std::string("取 消"));
    return text;
}

static void SetSized(engine::Text* t, const std::string& s) {
    if (!t) return;
    t->SetText(s);
    TextLocalizeAdapter adapter(t);
    QNLocalizeEx::AdjustSize(&adapter);
}

void ConfirmTip::Show(Action ok, const std::string& desc, bool hideCancel, bool pauseGame, Action cancel,
                      const std::string& oKText, const std::string& cancelText) {
    TAMBLE_PATCH(void, "Tamble.ConfirmTip.Show", this, ok, desc, hideCancel, pauseGame, cancel, oKText,
                 cancelText);
    std::string okCaption = Caption(oKText), cancelCaption = Caption(cancelText);
    SetSized(Desc.get(), desc);
    onOKClick = std::move(ok);
    onCancelClick = std::move(cancel);
    pause = pauseGame;
    if (pause) {
        // The other windows are put away before the base Show below opens this one.
        SingleWindowManager::HideAllTemporary();
        TimeControl::Pause();
    }
    // With one button, the OK caption goes to the centred button's own text and the cancel caption
    // is not used.
    if (hideCancel) {
        if (OK) OK->SetActive(false);
        if (Cancel) Cancel->SetActive(false);
        if (OKCenter) OKCenter->SetActive(true);
        SetSized(OKCenterText.get(), okCaption);
    } else {
        if (OK) OK->SetActive(true);
        if (Cancel) Cancel->SetActive(true);
        if (OKCenter) OKCenter->SetActive(false);
        SetSized(OKText.get(), okCaption);
        SetSized(CancelText.get(), cancelCaption);
    }
    SingleWindowCore::Show();
}

void ConfirmTip::Close(bool ok) {
    TAMBLE_PATCH(void, "Tamble.ConfirmTip.Close", this, ok);
    if (pause) {
        TimeControl::Resume();
        SingleWindowManager::Restore();
    }
    // Hidden before the callback runs, so a callback that shows this dialog again is not hidden
    // afterwards. The callback is copied because such a Show overwrites the stored one while it is
    // running.
    Hide();
    Action action = ok ? onOKClick : onCancelClick;
    if (action) action();
}

void ConfirmTip::OnOKClick() {
    TAMBLE_PATCH(void, "Tamble.ConfirmTip.OnOKClick", this);
    Close(true);
}

void ConfirmTip::OnCancelClick() {
    TAMBLE_PATCH(void, "Tamble.ConfirmTip.OnCancelClick", this);
    Close(false);
}

// The layout stores objects, while some fields are components. Writing turns the fields into
// objects first; reading fills refs_ and then looks the Text components up. Index i must mean the
// same field in kNames, refs_ and both blocks.
void ConfirmTip::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ConfirmTip.Visit", this, v);
    static const char* kNames[8] = {"Desc",       "OK",       "Cancel",       "OKText",
                                    "CancelText", "OKCenter", "OKCenterText", ""};
    if (!v.reading()) {
        refs_[0].object = Desc ? Desc->gameObject() : nullptr;
        refs_[1].object = OK;
        refs_[2].object = Cancel;
        refs_[3].object = OKText ? OKText->gameObject() : nullptr;
        refs_[4].object = CancelText ? CancelText->gameObject() : nullptr;
        refs_[5].object = OKCenter;
        refs_[6].object = OKCenterText ? OKCenterText->gameObject() : nullptr;
    }
    for (int i = 0; i < 7; ++i) v.Visit(kNames[i], refs_[i]);
    if (!v.reading()) return;
    auto text = [&](int i) {
        return refs_[i].object ? refs_[i].object->GetComponent<engine::Text>() : nullptr;
    };
    // A reference that was not read leaves the field as it was.
    if (refs_[0].object) Desc = text(0);
    if (refs_[1].object) OK = refs_[1].object;
    if (refs_[2].object) Cancel = refs_[2].object;
    if (refs_[3].object) OKText = text(3);
    if (refs_[4].object) CancelText = text(4);
    if (refs_[5].object) OKCenter = refs_[5].object;
    if (refs_[6].object) OKCenterText = text(6);
}

}  // namespace Tamble
