#pragma once

#include "engine/core/MonoBehaviour.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// Pulls a rectangle in from the left and right edges on devices with a full-screen display.
class FullScreenCtrMatch : public engine::MonoBehaviour {
public:
    float val = 142.f;

    void Awake() override {
        TAMBLE_PATCH(void, "Tamble.FullScreenCtrMatch.Awake", this);
        DoMatch();
    }
    void DoMatch();
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace Tamble
