/*
 * Tracks every live Light in one list, filled by the constructor and emptied by the destructor,
 * and picks the main directional light from it.
 */
#include "engine/render/Lighting.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"

namespace engine {

Color RenderSettings::ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
float RenderSettings::ambientIntensity = 1.0f;

std::vector<Light*>& Light::Registry() {
    // Built on first call, so a light constructed during static initialisation still finds a
    // usable list.
    static std::vector<Light*> list;
    return list;
}

Light::Light() {
    Registry().push_back(this);
}

Light::~Light() {
    auto& list = Registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Light* Light::MainDirectional() {
    for (Light* l : Registry()) {
        if (l->type == LightType::Directional && l->isActiveAndEnabled()) return l;
    }
    return nullptr;
}

void Light::Visit(FieldVisitor& v) {
    int t = static_cast<int>(type);
    v.Visit("lightType", t);  // "type" is taken by the component entry itself
    // A number other than 0 or 1 leaves the type unchanged.
    if (v.reading() && (t == 0 || t == 1)) type = static_cast<LightType>(t);
    v.Visit("color", color);
    v.Visit("intensity", intensity);
    v.Visit("range", range);
}

}  // namespace engine
