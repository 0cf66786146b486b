#pragma once

#include <functional>

#include "engine/core/MonoBehaviour.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// Pulls a rectangle in from the left and right edges on devices with a full-screen display.
class FullScreenCtrMatch : public engine::MonoBehaviour {
public:
    float val = 142.f;

    // The device question of the native bridge; the bridge has no platform implementation here, so
    // unless the application installs an answer the device is not a full-screen one.
    static inline std::function<bool()> isFullScreenDevice;

    void Awake() override {
        TAMBLE_PATCH(void, "Tamble.FullScreenCtrMatch.Awake", this);
        DoMatch();
    }
    void DoMatch();
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace Tamble
