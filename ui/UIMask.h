#pragma once

#include <functional>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// A full-screen blocker with a spinner while an outside service works; it hides itself after a time or
// after a number of taps.
class UIMask : public SingleWindow<UIMask> {
public:
    using Action = std::function<void()>;

    engine::Ref<engine::Image> m_TipImage;
    float m_MaxTime = 1.f;
    std::string m_ClickTip;
    Action m_ClickCallback;
    int m_ClickHideCnt = 5;
    bool m_Working = false;
    float m_StartTime = 0.f;
    int m_ClickMaskCnt = 0;
    engine::TweenPtr m_TipImageTweener;

    void ShowMask(float maxTime, const std::string& clickTip = "", int clickHide = 5,
                  Action clickCallback = nullptr);
    void HideMask();
    // The tap on the mask, bound by name in the layout.
    void OnClickMask();
    void OnShow() override;
    void OnHide() override;
    void FixedUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::GameObjectRef tipImageRef_;
};

}  // namespace Tamble
