#pragma once

#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/MonoBehaviour.h"

namespace framework {

// The stored description of the camera shakes: shake number n is entry n, a curve of the camera's
// displacement over its time.
class CameraShakeConfig : public engine::MonoBehaviour {
public:
    struct CameraShakeData {
        engine::AnimationCurve animationCurve;
        float time = 0.f;
    };
    std::vector<CameraShakeData> cameraShakeDatas;

    // Entries as JSON texts {"time", "curve": <curve document>}.
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace framework
