/*
 * Covers the screen with a spinner until its time runs out or enough taps arrive. ShowMask stores
 * the limits, tip and callback before it calls Show, and OnShow then resets the tap count, the
 * start time and the spinner tween. From there FixedUpdate watches the clock and OnClickMask
 * counts taps, and both close the mask through HideMask, which also kills the endless tween.
 */
#include "ui/UIMask.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "ui/StaticTextLocalize.h"
#include "ui/Tip.h"

namespace Tamble {

void UIMask::ShowMask(float maxTime, const std::string& clickTip, int clickHide, Action clickCallback) {
    TAMBLE_PATCH(void, "Tamble.UIMask.ShowMask", this, maxTime, clickTip, clickHide, clickCallback);
    // While the mask is visible a new request is dropped whole, so the first caller's time, tip
    // and callback stay in force.
    if (IsVisible()) return;
    m_MaxTime = maxTime;
    m_ClickTip = clickTip;
    m_ClickHideCnt = clickHide;
    m_ClickCallback = std::move(clickCallback);
    Show();
}

void UIMask::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UIMask.OnShow", this);
    SingleWindowCore::OnShow();
    m_ClickMaskCnt = 0;
    m_StartTime = engine::Time::time();
    if (m_TipImageTweener) m_TipImageTweener->Kill(false);
    m_TipImageTweener.reset();
    if (m_TipImage) {
        engine::Transform* t = m_TipImage->transform();
        t->SetLocalScale({1.f, 1.f, 1.f});
        t->SetLocalEulerAngles({0.f, 0.f, 0.f});
        auto spin = engine::DOLocalRotate(t, {0.f, 0.f, 90.f}, 0.18f, engine::RotateMode::LocalAxisAdd);
        spin->SetEase(engine::Ease::Linear);
        // -1 repeats without end: 90 degrees per 0.18 s makes a full turn in 0.72 s, until Kill
        // stops it.
        spin->SetLoops(-1, engine::LoopType::Incremental);
        m_TipImageTweener = spin;
    }
    m_Working = true;
}

void UIMask::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.UIMask.FixedUpdate", this);
    if (m_Working && engine::Time::time() > m_StartTime + m_MaxTime) HideMask();
}

void UIMask::OnClickMask() {
    TAMBLE_PATCH(void, "Tamble.UIMask.OnClickMask", this);
    m_ClickMaskCnt += 1;
    // With a limit of 5, taps one to five give the tip and the callback and the sixth hides the
    // mask without either; -1 switches the tap limit off.
    if (m_ClickHideCnt != -1 && m_ClickMaskCnt > m_ClickHideCnt) {
        HideMask();
        return;
    }
    if (!m_ClickTip.empty()) Tip::Instance()->Show(m_ClickTip, 1.5f);
    if (m_ClickCallback) m_ClickCallback();
}

void UIMask::HideMask() {
    TAMBLE_PATCH(void, "Tamble.UIMask.HideMask", this);
    m_Working = false;
    if (m_TipImageTweener) m_TipImageTweener->Kill(false);
    m_TipImageTweener.reset();
    Hide();
}

void UIMask::OnHide() {
    TAMBLE_PATCH(void, "Tamble.UIMask.OnHide", this);
    SingleWindowCore::OnHide();
    m_Working = false;
}

void UIMask::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UIMask.Visit", this, v);
    if (!v.reading()) tipImageRef_.object = m_TipImage ? m_TipImage->gameObject() : nullptr;
    v.Visit("m_TipImage", tipImageRef_);
    if (v.reading() && tipImageRef_.object) m_TipImage = tipImageRef_.object->GetComponent<engine::Image>();
    v.Visit("m_MaxTime", m_MaxTime);
    v.Visit("m_ClickHideCnt", m_ClickHideCnt);
}

}  // namespace Tamble
