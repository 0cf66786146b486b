#pragma once

#include <functional>

#include "engine/core/FieldVisitor.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"
#include "ui/UIReplayCtr.h"

namespace Tamble {

// The in-run pause menu: game time stops while it is open; music, sound effects and the fixed stick,
// the recording button, the movement tuning window, continue or abandon the run.
class Pause : public SingleWindow<Pause> {
public:
    engine::Ref<engine::Toggle> mv, ae, fs;
    engine::Ref<engine::Transform> m_RecordBtn;
    engine::Ref<engine::Image> m_RecordBtnIcon;
    engine::Ref<engine::Text> m_RecordBtnText;
    engine::Ref<engine::GameObject> m_RecordMask;
    engine::TweenPtr m_RecordTweener;

    void Awake() override;
    void OnShow() override;
    void OnMusicValueChange(bool on);
    void OnAudioEffectValueChange(bool on);
    void OnFixedStick(bool on);
    void OnContinueClick();
    void OnClickLocalConfig();
    void ShowGameLocalConfig();
    void OnResetGameClick();
    void OnClickRecordBtn();
    void OnClickCheckRealStartRecord();
    void RefreshRecordBtn();
    void Visit(engine::FieldVisitor& visitor) override;

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.Pause.AniType", this);
        return WinAniType::ScaleSmall2Big;
    }

private:
    engine::GameObjectRef refs_[7];
};

}  // namespace Tamble
