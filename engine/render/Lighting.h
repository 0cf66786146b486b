#pragma once

#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

class FieldVisitor;

enum class LightType { Directional, Point };

// Scene light. The renderer lights with the first enabled directional light (along its forward);
// point lights are kept for content but not drawn.
class Light : public Behaviour {
public:
    Light();
    ~Light() override;

    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;

    // The light the renderer uses this frame, or null.
    static Light* MainDirectional();

    void Visit(FieldVisitor& visitor) override;

private:
    static std::vector<Light*>& Registry();
};

// Scene-wide lighting values.
struct RenderSettings {
    static Color ambientLight;
    static float ambientIntensity;
};

}  // namespace engine
