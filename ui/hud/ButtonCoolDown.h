#pragma once

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/avatar/PlayerStateManager.h"
#include "ui/QNSelectable.h"

namespace Tamble {

// A button that is disabled while it cools down, with a radial overlay that empties as game time passes
// (stepped in the fixed step, so pause and slow motion hold it) and a flash when it becomes usable.
class ButtonCoolDown : public engine::MonoBehaviour {
public:
    bool coolDown = false;
    float cdTotal = 0.1f;
    float passedTime = 0.f;
    float cdBeginTime = 0.f;
    float fCdPassPercent = 0.f;
    engine::Ref<engine::Image> cover;

    bool CoolingDown() const {
        TAMBLE_PATCH(bool, "Tamble.ButtonCoolDown.CoolingDown", this);
        return coolDown;
    }
    engine::Image* CoolDownTex();
    engine::Button* Col();
    QNButton* QNCol();

    void Init(float totalCD);
    void Init();
    void OnCDBegin();
    void OnCDBeginWithBeginTime(float beginTime);
    void OnCDEnd();
    virtual void RefreshCD();

    void OnEnable() override;
    void FixedUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Ref<engine::Image> coolDownTex_;
    engine::Ref<engine::Button> col_;
    engine::Ref<QNButton> qnCol_;
    engine::GameObjectRef coverRef_;
};

// The weapon skill's cooldown button: follows the hero's weapon skill slot or the weapon item's recharge,
// shows the seconds left and resumes a cooldown the weapon carried when it was dropped.
class WeaponSkillButtonUGUI : public ButtonCoolDown {
public:
    engine::Image* Tex();
    engine::Text* Num();
    framework::SkillControlInfo* ControlInfo() {
        TAMBLE_PATCH(framework::SkillControlInfo*, "Tamble.WeaponSkillButtonUGUI.ControlInfo", this);
        return hasControlInfo_ ? &controlInfo_ : nullptr;
    }
    // Binds the button to a skill slot (null unbinds).
    void SetControlInfo(const framework::SkillControlInfo* v);
    // Binds the button to the weapon's item effect instead.
    void Refresh();
    float RemainCD() const;
    void RefreshCD() override;

    void OnDestroy() override;

private:
    void Unsubscribe();
    engine::Ref<engine::Image> tex_;
    engine::Ref<engine::Text> num_;
    framework::SkillControlInfo controlInfo_;
    bool hasControlInfo_ = false;
};

}  // namespace Tamble
