/*
 * Drives the cooldown display of skill buttons: the fill image, the cover, the enabled state and a
 * flash when the button is ready again. A begin call stores the start time, FixedUpdate derives
 * the progress from the clock, and OnCDEnd closes the run; each passes through RefreshCD, which
 * turns the state into visuals. The weapon button adds a countdown number and takes its timing
 * either from a skill's cooldown event or from the weapon's table row.
 */
#include "ui/hud/ButtonCoolDown.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/TextFormat.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/avatar/AvatarBase.h"
#include "app/Game.h"
#include "hero/HeroData.h"
#include "ui/ClientUtil.h"
#include "ui/SingleWindow.h"
#include "ui/UIUtil.h"
#include "ui/hud/HudFields.h"

namespace Tamble {

namespace {
constexpr const char* kFlash = "FX_UI_Flash01";

// Null without a current hero or without a weapon; callers have to check.
ItemData* HeroWeapon() {
    HeroData* hero = Game::curHeroData();
    return hero ? hero->weaponData.get() : nullptr;
}
}  // namespace

engine::Image* ButtonCoolDown::CoolDownTex() {
    TAMBLE_PATCH(engine::Image*, "Tamble.ButtonCoolDown.CoolDownTex", this);
    // The lookup result is cached, and an empty one is looked up again on the next call.
    if (!coolDownTex_) coolDownTex_ = FindChildComponent<engine::Image>(gameObject(), "CoolDown");
    return coolDownTex_.get();
}
engine::Button* ButtonCoolDown::Col() {
    TAMBLE_PATCH(engine::Button*, "Tamble.ButtonCoolDown.Col", this);
    if (!col_) col_ = GetComponent<engine::Button>();
    return col_.get();
}
QNButton* ButtonCoolDown::QNCol() {
    TAMBLE_PATCH(QNButton*, "Tamble.ButtonCoolDown.QNCol", this);
    if (!qnCol_) qnCol_ = GetComponent<QNButton>();
    return qnCol_.get();
}

void ButtonCoolDown::Init(float totalCD) {
    TAMBLE_PATCH(void, "Tamble.ButtonCoolDown.Init", this, totalCD);
    cdTotal = totalCD;
    Init();
}

void ButtonCoolDown::Init() {
    TAMBLE_PATCH(void, "Tamble.ButtonCoolDown.Init", this);
    if (cover) cover->gameObject()->SetActive(false);
    if (engine::Image* tex = CoolDownTex()) tex->fillAmount = 0.f;
    coolDown = false;
    // The buttons are enabled directly instead of through RefreshCD, so resetting the button does
    // not set off the ready flash.
    if (engine::Button* b = Col()) b->SetEnabled(true);
    if (QNButton* b = QNCol()) b->SetEnabled(true);
}

void ButtonCoolDown::OnCDBegin() {
    TAMBLE_PATCH(void, "Tamble.ButtonCoolDown.OnCDBegin", this);
    OnCDBeginWithBeginTime(-1.f);
}

void ButtonCoolDown::OnCDBeginWithBeginTime(float beginTime) {
    TAMBLE_PATCH(void, "Tamble.ButtonCoolDown.OnCDBeginWithBeginTime", this, beginTime);
    passedTime = 0.f;
    // -1 means the cooldown starts now; any other value is a start time, which may lie in the past
    // for a cooldown already under way.
    cdBeginTime = beginTime == -1.f ? engine::Time::time() : beginTime;
    coolDown = true;
    fCdPassPercent = 0.f;
    if (cover) cover->gameObject()->SetActive(true);
    RefreshCD();
}

void ButtonCoolDown::OnCDEnd() {
    TAMBLE_PATCH(void, "Tamble.ButtonCoolDown.OnCDEnd", this);
    // Must be cleared before RefreshCD, which derives the enabled state from it; that change from
    // disabled to enabled is what triggers the flash.
    coolDown = false;
    fCdPassPercent = 1.f;
    if (cover) cover->gameObject()->SetActive(false);
    RefreshCD();
}

void ButtonCoolDown::OnEnable() {
    TAMBLE_PATCH(void, "Tamble.ButtonCoolDown.OnEnable", this);
    fCdPassPercent = 1.f;
}

void ButtonCoolDown::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.ButtonCoolDown.FixedUpdate", this);
    if (!coolDown) return;
    // A total of zero skips the division and ends the cooldown on this step.
    if (cdTotal != 0.f) {
        passedTime = engine::Time::time() - cdBeginTime;
        if (passedTime < cdTotal) {
            // With a total of 8 s and 2 s passed this is 0.25, so RefreshCD shows a fill of 0.75.
            fCdPassPercent = passedTime / cdTotal;
            RefreshCD();
            return;
        }
    }
    OnCDEnd();
}

void ButtonCoolDown::RefreshCD() {
    TAMBLE_PATCH(void, "Tamble.ButtonCoolDown.RefreshCD", this);
    engine::Button* plain = Col();
    QNButton* maker = QNCol();
    // Read before SetEnabled changes it, since the flash depends on comparing old and new state.
    // If both button kinds are present, the QNButton's state counts.
    const bool wasEnabled = maker ? maker->enabled() : plain ? plain->enabled() : false;
    if (plain) plain->SetEnabled(!coolDown);
    if (maker) maker->SetEnabled(!coolDown);
    const bool allEnabled = (plain || maker) && (!plain || plain->enabled()) && (!maker || maker->enabled());
    if (!wasEnabled && allEnabled) UIUtil::PlayFX(this, kFlash, UIUtil::ONCE_EXCLUSIVE);
    if (engine::Image* tex = CoolDownTex()) tex->fillAmount = 1.f - fCdPassPercent;
}

void ButtonCoolDown::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ButtonCoolDown.Visit", this, v);
    v.Visit("cdTotal", cdTotal);
    VisitComponentRef(v, "cover", coverRef_, cover);
}

// ---- WeaponSkillButtonUGUI ----

engine::Image* WeaponSkillButtonUGUI::Tex() {
    TAMBLE_PATCH(engine::Image*, "Tamble.WeaponSkillButtonUGUI.Tex", this);
    if (!tex_) tex_ = FindChildComponent<engine::Image>(gameObject(), "Texture");
    return tex_.get();
}
engine::Text* WeaponSkillButtonUGUI::Num() {
    TAMBLE_PATCH(engine::Text*, "Tamble.WeaponSkillButtonUGUI.Num", this);
    if (!num_) num_ = FindChildComponent<engine::Text>(gameObject(), "CoolDownNum");
    return num_.get();
}

void WeaponSkillButtonUGUI::Unsubscribe() {
    TAMBLE_PATCH(void, "Tamble.WeaponSkillButtonUGUI.Unsubscribe", this);
    // Needs the old controlInfo_ to find the cooldown, so it has to run before that field is
    // replaced.
    if (!hasControlInfo_ || !controlInfo_.skillInfo) return;
    if (framework::SkillCoolDown* cd = controlInfo_.skillInfo->CD()) cd->onCDBegin.RemoveOwner(this);
}

void WeaponSkillButtonUGUI::SetControlInfo(const framework::SkillControlInfo* v) {
    TAMBLE_PATCH(void, "Tamble.WeaponSkillButtonUGUI.SetControlInfo", this, v);
    // The same skill again changes nothing, so a running cooldown is not reset by repeated calls.
    if (v && hasControlInfo_ && v->skillInfo.get() == controlInfo_.skillInfo.get()) return;
    if (!v && !hasControlInfo_) return;
    // The old skill's cooldown no longer starts this button.
    Unsubscribe();
    hasControlInfo_ = v != nullptr;
    controlInfo_ = v ? *v : framework::SkillControlInfo{};
    if (!v || !v->skillInfo) return;
    ItemData* weapon = HeroWeapon();
    if (engine::Image* tex = Tex()) ClientUtil::LoadItemSprite(tex, weapon ? weapon->iTbl() : nullptr, -1, nullptr, false);
    framework::SkillCoolDown* cd = v->skillInfo->CD();
    // The lambda holds a bare this, so the subscription must not outlive the button. The owner in
    // the key is what lets Unsubscribe remove it.
    if (cd) cd->onCDBegin.Add({this, "OnCDBegin"}, [this] { OnCDBegin(); });
    Init(cd ? cd->CdTotal : 0.f);
    if (engine::Text* num = Num()) num->gameObject()->SetActive(false);
    if (weapon && weapon->weaponRemainCD > 0.f && cd) {
        // Backdates the start so that the remaining time comes out right: with a total of 10 s and
        // 4 s left, the cooldown counts as begun 6 s ago.
        OnCDBeginWithBeginTime(engine::Time::time() - (cd->CdTotal - weapon->weaponRemainCD));
    } else {
        UIUtil::PlayFX(this, "FX_UI_Flash01", UIUtil::ONCE_EXCLUSIVE);
    }
}

void WeaponSkillButtonUGUI::Refresh() {
    TAMBLE_PATCH(void, "Tamble.WeaponSkillButtonUGUI.Refresh", this);
    // The item effect's recharge takes over; the stored slot is dropped without unsubscribing.
    hasControlInfo_ = false;
    controlInfo_ = {};
    ItemData* weapon = HeroWeapon();
    const Table::ITEM* row = weapon ? weapon->iTbl() : nullptr;
    if (engine::Image* tex = Tex()) ClientUtil::LoadItemSprite(tex, row, -1, nullptr, false);
    const int recharge = row ? row->recharge() : 0;
    // The table value is in tenths of a second, so 50 gives 5 s.
    const float total = static_cast<float>(recharge) * 0.1f;
    Init(total);
    if (engine::Text* num = Num()) num->gameObject()->SetActive(false);
    // A recharge above zero can only come from a row, and a row only from a weapon, so weapon is
    // not null on the right-hand side.
    if (recharge > 0 && weapon->weaponRemainCD > 0.f) {
        OnCDBeginWithBeginTime(engine::Time::time() - (total - weapon->weaponRemainCD));
    } else {
        UIUtil::PlayFX(this, "FX_UI_Flash01", UIUtil::ONCE_EXCLUSIVE);
    }
}

float WeaponSkillButtonUGUI::RemainCD() const {
    TAMBLE_PATCH(float, "Tamble.WeaponSkillButtonUGUI.RemainCD", this);
    if (!coolDown) return 0.f;
    // passedTime dates from the last fixed step, so the result advances in those steps; the lower
    // bound keeps it from going negative.
    return std::max(0.f, cdTotal - passedTime);
}

void WeaponSkillButtonUGUI::RefreshCD() {
    TAMBLE_PATCH(void, "Tamble.WeaponSkillButtonUGUI.RefreshCD", this);
    ButtonCoolDown::RefreshCD();
    engine::Text* num = Num();
    if (!num) return;
    // SetActive is called only when the visibility really changes, as this runs on every fixed
    // step of a cooldown.
    if (num->gameObject()->activeSelf() != CoolingDown()) num->gameObject()->SetActive(CoolingDown());
    // Shows the remaining seconds without decimals; once more time has passed than the total, the
    // text is left as it was.
    if (cdTotal >= passedTime) num->SetText(engine::Format("{0:F0}", {cdTotal - passedTime}));
}

void WeaponSkillButtonUGUI::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.WeaponSkillButtonUGUI.OnDestroy", this);
    // Drops the callback that captured this button, so a later cooldown start does not call into a
    // destroyed object.
    Unsubscribe();
}

}  // namespace Tamble
