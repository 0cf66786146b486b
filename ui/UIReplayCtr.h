#pragma once

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The small recording indicator that stays on screen while a recording runs or waits for its preview.
class UIReplayCtr : public SingleWindow<UIReplayCtr>, public IHideAllExempt {
public:
    engine::Ref<engine::Image> stateImage;
    engine::TweenPtr m_RecordTweener;

    void RefreshInfo();
    void OnClickStopRecording();
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::GameObjectRef imageRef_;
};

// The endless animations of a recording icon: a pulse while recording, a turn while waiting for the preview.
engine::TweenPtr RecordIconPulse(engine::Transform* icon);
engine::TweenPtr RecordIconTurn(engine::Transform* icon);

}  // namespace Tamble
