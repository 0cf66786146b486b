/*
 * Animates one health bar made of a main bar, a trailing bar and a label. SwitchBoss stores the
 * current and maximum health, Refresh draws the main bar and label at once and works out a step,
 * and Update moves the trailing value by that step on each call until it meets the target. The
 * maximum has to be set before Refresh, because the clamping and both fill ratios use it.
 */
#include "ui/hud/DungeonBloodControllerUGUI.h"

#include <algorithm>
#include <string>

#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

namespace {
uint64_t LocalMilliseconds() {
    const engine::DateTime now = engine::Time::Now();
    // Widened to 64 bits before the multiplication; 12 s and 345 ms give 12345.
    return static_cast<uint64_t>(now.SecondsSinceEpoch()) * 1000u + static_cast<uint64_t>(now.millisecond);
}
}  // namespace

DungeonBloodControllerUGUI::DungeonBloodControllerUGUI(engine::Text* label, engine::Image* mainBar,
                                                       engine::Image* trailingBar)
    : m_stHpSpriteLight1(trailingBar), m_sliderHp(mainBar), m_lbHp(label) {
    TAMBLE_PATCH_CTOR("Tamble.DungeonBloodControllerUGUI.DungeonBloodControllerUGUI", this, label, mainBar,
                      trailingBar);
    // Both lambdas capture this, so the object must stay at one address while they can run.
    onRefreshDarkUI = [this](int64_t v) { RefreshDarkUI_Single(v); };
    onRefreshLightUI = [this](int64_t v) { RefreshLightUI_Single(v); };
    Init();
}

void DungeonBloodControllerUGUI::Init() {
    TAMBLE_PATCH(void, "Tamble.DungeonBloodControllerUGUI.Init", this);
    if (m_sliderHp) m_sliderHp->fillAmount = 1.f;
    if (m_stHpSpriteLight1) m_stHpSpriteLight1->fillAmount = 1.f;
}

bool DungeonBloodControllerUGUI::IsNeedSwitchBoss(uint32_t id) {
    TAMBLE_PATCH(bool, "Tamble.DungeonBloodControllerUGUI.IsNeedSwitchBoss", this, id);
    const uint64_t now = LocalMilliseconds();
    // Another boss may not take the bar within 2 s of the last accepted refresh.
    if (m_iBossID != 0 && id != m_iBossID && now - m_itTime <= 2000) return false;
    // Refused calls leave the time alone. With boss 7 accepted at 0 ms, boss 9 is refused at 1500
    // ms and taken at 2001 ms, unless another call for boss 7 restarts the wait.
    m_itTime = now;
    return true;
}

void DungeonBloodControllerUGUI::SwitchBoss(uint32_t id, int64_t cur, int64_t max) {
    TAMBLE_PATCH(void, "Tamble.DungeonBloodControllerUGUI.SwitchBoss", this, id, cur, max);
    m_iBossID = id;
    m_lnCurrHp = cur;
    m_lnMaxHp = max;
}

void DungeonBloodControllerUGUI::Refresh(int64_t target) {
    TAMBLE_PATCH(void, "Tamble.DungeonBloodControllerUGUI.Refresh", this, target);
    if (onRefreshDarkUI) onRefreshDarkUI(target);
    m_lnCurrHp = std::min(m_lnCurrHp, m_lnMaxHp);
    target = std::max<int64_t>(target, 0);
    if (m_lnCurrHp < target) m_lnCurrHp = target;  // healing: no drain
    m_lnTargetHp = target;
    // A tenth of the gap per Update: from 1000 to 400 the step is 60, so ten calls. A gap of 5
    // truncates to 0, and without the minimum of 1 below the drain would never end.
    m_lnSpeed = static_cast<int64_t>(static_cast<double>(m_lnCurrHp - target) * 0.1);
    if (target != m_lnCurrHp && m_lnSpeed == 0) m_lnSpeed = 1;
    m_blIsNeedUpdate = true;
}

void DungeonBloodControllerUGUI::Update() {
    TAMBLE_PATCH(void, "Tamble.DungeonBloodControllerUGUI.Update", this);
    if (!m_blIsNeedUpdate) return;
    m_lnCurrHp = std::max(std::min(m_lnCurrHp, m_lnMaxHp), m_lnTargetHp);
    m_lnCurrHp = std::max(m_lnTargetHp, m_lnCurrHp - m_lnSpeed);
    // The flag drops before the callback runs, so the final value is still drawn once.
    if (m_lnCurrHp == m_lnTargetHp) m_blIsNeedUpdate = false;
    if (onRefreshLightUI) onRefreshLightUI(m_lnCurrHp);
}

void DungeonBloodControllerUGUI::RefreshDarkUI_Single(int64_t target) {
    TAMBLE_PATCH(void, "Tamble.DungeonBloodControllerUGUI.RefreshDarkUI_Single", this, target);
    // A zero maximum would make the ratio a division by zero; the bar and label keep their last
    // state.
    if (m_lnMaxHp == 0) return;
    if (m_sliderHp) m_sliderHp->fillAmount = static_cast<float>(target) / static_cast<float>(m_lnMaxHp);
    if (m_lbHp) m_lbHp->SetText(std::to_string(target) + "/" + std::to_string(m_lnMaxHp));
}

void DungeonBloodControllerUGUI::RefreshLightUI_Single(int64_t cur) {
    TAMBLE_PATCH(void, "Tamble.DungeonBloodControllerUGUI.RefreshLightUI_Single", this, cur);
    if (m_lnMaxHp == 0) return;
    if (m_stHpSpriteLight1) m_stHpSpriteLight1->fillAmount = static_cast<float>(cur) / static_cast<float>(m_lnMaxHp);
}

}  // namespace Tamble
