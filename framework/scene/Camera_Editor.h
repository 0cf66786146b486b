#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioClip;
class AudioSource;
class Camera;
}  // namespace engine

namespace framework {

class CameraShakeConfig;

// The room camera: follows the hero inside the room's corners, shakes, zooms, plays one-shot sounds and
// gives the hit slow motion.
class Camera_Editor : public engine::MonoBehaviour {
public:
    // The camera enabled last.
    static engine::Ref<Camera_Editor> Instance;
    // A base size widened to the 1280 x 720 reference aspect.
    static float GetBaseScaleSize(float baseSize) { return baseSize * 1280.f / 720.f; }

    glm::vec3 topLeft{0.f}, bottomRight{0.f};
    engine::Ref<CameraShakeConfig> cameraShakeConfig;
    float hitSlowMotionTimeScale = 0.1f;
    float hitSlowMotionDurationScale = 1.f;
    float followSmooth = 8.f;     // 1/s; 0 follows at once
    float shakeAmplitude = 0.3f;  // units per unit of a shake curve

    void SetTarget(engine::GameObject* target);
    engine::GameObject* target() const { return target_.get(); }
    void Shake(int number);
    bool shaking() const { return shakeIndex_ >= 0; }
    int shakeNumber() const { return shakeIndex_; }  // -1 when still
    void HitSlowMotion(float duration);
    bool slowMotionRunning() const { return slowActive_; }
    void PlayOneShot(const std::shared_ptr<engine::AudioClip>& clip);
    // Brings the zoom size to `size` over `duration` seconds of game time (linear).
    void Zoom(float size, float duration);

    float CurCameraZoomSize() const { return zoomSize_; }
    void SetCurCameraZoomSize(float v);
    float CurCameraAnimationSize() const { return animationSize_; }
    void SetCurCameraAnimationSize(float v);
    float CurCameraSize() const { return zoomSize_ + animationSize_; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Routine SlowMotion(float seconds);
    engine::Routine ZoomRoutine(float size, float duration);
    void ApplySize();
    void EndSlowMotion();

    engine::Ref<engine::GameObject> target_;
    glm::vec3 offset_{0.f};
    glm::vec3 shakeOffset_{0.f};
    int shakeIndex_ = -1;
    float shakeTime_ = 0.f;
    float zoomSize_ = 5.f, animationSize_ = 0.f;
    bool slowActive_ = false;
    float savedScale_ = 1.f;  // the scale before the first of overlapping slow motions
    engine::RoutineHandle slowHandle_, zoomHandle_, moveHandle_;
    engine::Ref<engine::AudioSource> audio_;
};

}  // namespace framework
