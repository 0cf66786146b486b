/*
 * Drives a camera that follows a target, shakes, zooms and briefly slows the game on a hit.
 * LateUpdate combines follow and shake into one position, keeping the shake offset apart so it can
 * be taken out again on the next frame. Slow motion and zoom run as routines, each with its own
 * handle. Shakes need a loaded config, which Awake looks for on the object and Start otherwise
 * loads asynchronously.
 */
#include "framework/scene/Camera_Editor.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/PublicComponentExt.h"
#include "framework/core/TimeManagerBase.h"
#include "framework/scene/CameraShakeConfig.h"

namespace framework {

engine::Ref<Camera_Editor> Camera_Editor::Instance;
TAMBLE_REGISTER_RESET("framework.scene.camera_editor", [] { Camera_Editor::Instance = {}; });

void Camera_Editor::Visit(engine::FieldVisitor& v) {
    v.Visit("topLeft", topLeft);
    v.Visit("bottomRight", bottomRight);
    v.Visit("hitSlowMotionTimeScale", hitSlowMotionTimeScale);
    v.Visit("hitSlowMotionDurationScale", hitSlowMotionDurationScale);
    v.Visit("followSmooth", followSmooth);
    v.Visit("shakeAmplitude", shakeAmplitude);
    v.Visit("zoomSize", zoomSize_);
}

void Camera_Editor::Awake() {
    audio_ = GetComponent<engine::AudioSource>();
    if (!audio_) audio_ = gameObject()->AddComponent<engine::AudioSource>();
    if (!cameraShakeConfig) cameraShakeConfig = GetComponent<CameraShakeConfig>();
    ApplySize();
}

void Camera_Editor::Start() {
    if (cameraShakeConfig) return;
    // The shared shake description, loaded once per camera and kept under it.
    engine::Ref<Camera_Editor> self(this);
    ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "other", "CameraShake", [self](std::shared_ptr<engine::TemplateAsset> a) {
            // The load finishes later, so the camera, the asset and a config set in the meantime
            // are checked again here.
            if (!self || !a || self->cameraShakeConfig) return;
            engine::GameObject* go = engine::Instantiate(engine::Template(a->json()), self->transform());
            self->cameraShakeConfig = go->GetComponent<CameraShakeConfig>();
        });
}

void Camera_Editor::OnEnable() {
    Instance = this;
}

void Camera_Editor::OnDisable() {
    // A camera that goes during a slow motion must not leave the game slowed.
    EndSlowMotion();
}

void Camera_Editor::SetTarget(engine::GameObject* target) {
    target_ = target;
    // The current shake is taken out first, or it would become a lasting part of the framing.
    // Clearing the target leaves the old offset, which LateUpdate then ignores.
    if (target) offset_ = transform()->position() - shakeOffset_ - target->transform()->position();
}

void Camera_Editor::LateUpdate() {
    glm::vec3 pos = transform()->position() - shakeOffset_;
    if (target_) {
        glm::vec3 followed = target_->transform()->position();
        // The corners bound the followed point when they span an area.
        if (bottomRight.x > topLeft.x) followed.x = std::clamp(followed.x, topLeft.x, bottomRight.x);
        if (topLeft.z > bottomRight.z) followed.z = std::clamp(followed.z, bottomRight.z, topLeft.z);
        const glm::vec3 want = followed + offset_;
        const float dt = engine::Time::unscaledDeltaTime();
        // Exponential smoothing keeps the follow speed independent of frame rate: followSmooth 5
        // and 0.1 s close about 39% of the gap. Zero or less snaps to the target. Unscaled time
        // keeps the camera moving during slow motion.
        const float k = followSmooth <= 0.f ? 1.f : 1.f - std::exp(-followSmooth * dt);
        pos += (want - pos) * k;
    }
    shakeOffset_ = glm::vec3(0.f);
    if (shakeIndex_ >= 0) {
        // The index was checked in Shake and is not checked again, so the config and its entries
        // must stay in place while a shake runs.
        const auto& data = cameraShakeConfig->cameraShakeDatas[shakeIndex_];
        shakeTime_ += engine::Time::unscaledDeltaTime();
        if (shakeTime_ >= data.time) {
            // The offset was already zeroed, so this frame returns the camera to its unshaken
            // position.
            shakeIndex_ = -1;
        } else {
            const float v = data.animationCurve.Evaluate(shakeTime_) * shakeAmplitude;
            shakeOffset_ = glm::vec3(v, v * 0.5f, 0.f);
        }
    }
    transform()->SetPosition(pos + shakeOffset_);
}

// Numbers out of range, or a config not yet loaded, are ignored. A valid call replaces the running
// shake and starts from time 0.
void Camera_Editor::Shake(int number) {
    if (!cameraShakeConfig || number < 0 ||
        number >= static_cast<int>(cameraShakeConfig->cameraShakeDatas.size()))
        return;
    shakeIndex_ = number;
    shakeTime_ = 0.f;
}

void Camera_Editor::HitSlowMotion(float duration) {
    // Never over a pause, also one set this frame that reaches the engine only after the updates.
    const float scale = TimeManagerBase::TimeScale();
    if (scale == 0.f) return;
    // Only the first of overlapping hits saves the scale. With normal scale 1 and slow scale 0.2,
    // a second hit reads 0.2, but 1 remains the value to restore.
    if (!slowActive_) savedScale_ = scale;
    slowActive_ = true;
    PublicComponentExt::StartRoutineSingleton(this, SlowMotion(duration * hitSlowMotionDurationScale),
                                              slowHandle_);
}

engine::Routine Camera_Editor::SlowMotion(float seconds) {
    TimeManagerBase::SetTimeScale(hitSlowMotionTimeScale);
    // Waits in real time, because scaled time would stretch the wait by the very slowdown it is
    // timing.
    engine::WaitForSecondsRealtime wait{seconds};
    co_await wait;
    EndSlowMotion();
}

void Camera_Editor::EndSlowMotion() {
    // Reached from both the routine and OnDisable; the flag makes a second call do nothing.
    if (!slowActive_) return;
    slowActive_ = false;
    // Back only from our own slow value: a pause begun meanwhile stays.
    if (TimeManagerBase::TimeScale() == hitSlowMotionTimeScale) TimeManagerBase::SetTimeScale(savedScale_);
}

void Camera_Editor::PlayOneShot(const std::shared_ptr<engine::AudioClip>& clip) {
    if (clip && audio_) audio_->PlayOneShot(clip);
}

void Camera_Editor::SetCurCameraZoomSize(float v) {
    zoomSize_ = v;
    ApplySize();
}

void Camera_Editor::SetCurCameraAnimationSize(float v) {
    animationSize_ = v;
    ApplySize();
}

void Camera_Editor::ApplySize() {
    if (auto* cam = GetComponent<engine::Camera>()) cam->orthographicSize = CurCameraSize();
}

void Camera_Editor::Zoom(float size, float duration) {
    PublicComponentExt::StartRoutineSingleton(this, ZoomRoutine(size, duration), zoomHandle_);
}

engine::Routine Camera_Editor::ZoomRoutine(float size, float duration) {
    // Starts from the zoom in force when the routine begins, so a new zoom continues from wherever
    // the last one got to.
    const float from = zoomSize_;
    float t = 0.f;
    while (t < duration) {
        engine::NextFrame next;
        co_await next;
        t += engine::Time::deltaTime();
        // From 5 to 3 over 2 s, t = 0.5 gives 4.5. The cap stops a long frame from overshooting.
        SetCurCameraZoomSize(from + (size - from) * std::min(1.f, t / duration));
    }
    // Sets the exact size at the end; a duration of zero or less skips the loop and its division
    // and lands here at once.
    SetCurCameraZoomSize(size);
}

}  // namespace framework
