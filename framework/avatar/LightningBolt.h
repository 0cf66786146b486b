#pragma once

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace framework {

// A bolt drawn from its own object to `endObject` over a line renderer, re-drawn every late step.
class LightningBolt : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> endObject;
    int segments = 6;
    float jitter = 0.2f;
    float height = 1.f;  // the end point's height above `endObject`

    void LateUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace framework
