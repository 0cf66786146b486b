#pragma once

#include "app/services/QNSDK.h"
#include "engine/core/MonoBehaviour.h"

namespace engine {
class RectTransform;
}

namespace Tamble {

// What the adaptation reads once: the safe area, whether it differs from the screen, the screen.
struct SafeAreaInput {
    SafeRect safe;
    bool needMatch = false;
    int screenWidth = 0;
    int screenHeight = 0;
    // Read from the service manager and the boot object.
    static SafeAreaInput Current();
};

// Pulls a landscape panel's left and right edges in to the safe area, once, when created.
class ScreenMatch : public engine::MonoBehaviour {
public:
    bool forceNoMatch = false;
    void Awake() override;
    void Visit(engine::FieldVisitor& visitor) override;
    static void Match(engine::RectTransform& rt, const SafeAreaInput& in, bool forceNoMatch);
};

// Pushes a child of such a panel back out to the full screen width (backgrounds).
class ScreenMatchChildFull : public engine::MonoBehaviour {
public:
    void Awake() override;
    static void Match(engine::RectTransform& rt, const SafeAreaInput& in);
};

}  // namespace Tamble
