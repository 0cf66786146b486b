#pragma once

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Selectable.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The sacrifice room's gauge: a slider standing in the room at the room's hazard offset from the
// level's centre. It answers the room's calls to show the gauge and move it.
class HotWaxUI : public SingleWindow<HotWaxUI> {
public:
    engine::Ref<engine::GameObject> wdj;
    engine::Ref<engine::Slider> slider;

    void Awake() override;
    // Hurts so far over the layer total; kept inside [0, 1].
    void ChangeSlider(float rate);

protected:
    void OnShow() override;
};

}  // namespace Tamble
