#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace Tamble {

// Drives a health bar: the main bar jumps to the new value, the trailing bar drains towards it frame by
// frame.
class DungeonBloodControllerUGUI {
public:
    using OnRefreshUI = std::function<void(int64_t)>;

    bool m_blIsNeedUpdate = false;
    int64_t m_lnMaxHp = 0;
    int64_t m_lnTargetHp = 0;
    int64_t m_lnCurrHp = 0;
    int64_t m_lnSpeed = 0;
    uint32_t m_iBossID = 0;
    uint64_t m_itTime = 0;
    engine::Ref<engine::Image> m_stHpSpriteLight1;
    engine::Ref<engine::Image> m_sliderHp;
    engine::Ref<engine::Text> m_lbHp;
    OnRefreshUI onRefreshDarkUI;
    OnRefreshUI onRefreshLightUI;

    DungeonBloodControllerUGUI(engine::Text* label, engine::Image* mainBar, engine::Image* trailingBar);

    void Init();
    bool IsNeedSwitchBoss(uint32_t id);
    void SwitchBoss(uint32_t id, int64_t cur, int64_t max);
    void Refresh(int64_t target);
    void Update();

private:
    void RefreshDarkUI_Single(int64_t target);
    void RefreshLightUI_Single(int64_t cur);
};

}  // namespace Tamble
