#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Selectable.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The sacrifice room's gauge: a slider standing in the room beside the level's centre.
class HotWaxUI : public SingleWindow<HotWaxUI> {
public:
    // Where the gauge stands, from the level's centre (the sacrifice room's offset).
    static inline glm::vec3 m_HotWaxOffset{0.f, 2.5f, 3.f};

    engine::Ref<engine::GameObject> wdj;
    engine::Ref<engine::Slider> slider;

    void Awake() override;
    // Hurts so far over the layer total; kept inside [0, 1].
    void ChangeSlider(float rate);

protected:
    void OnShow() override;
};

}  // namespace Tamble
