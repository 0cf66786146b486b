/*
 * Runs small time-driven components: a listener polling a legacy clip, a scheduler enabling
 * animators, a timer counting fixed steps and a one-shot start of strength recovery. The listener
 * and the timer work through loops begun in OnEnable and use a fired flag to call back once. The
 * scheduler compares in Update and counts in LateUpdate, so its first Update still sees beginTime
 * and frame 0.
 */
#include "framework/avatar/AnimationComponents.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

void AnimationListener::OnEnable() {
    seenPlaying_ = false;
    fired_ = false;
    ComponentLoop::StartFrameLoop(
        this, [this] { Check(); }, loop_);
}

void AnimationListener::Check() {
    if (fired_) return;
    auto* anim = GetComponent<engine::Animation>();
    if (!anim) return;
    const bool playing = anim->IsPlaying(AniName);
    if (playing) {
        seenPlaying_ = true;
        return;
    }
    // Not playing means ended only after the clip was seen playing; otherwise a clip not yet
    // started would be reported as finished.
    if (!seenPlaying_) return;
    fired_ = true;
    if (AniEndHandler) AniEndHandler(gameObject(), AniName);
}

void AnimationPlayConfig::Start() {
    played_.assign(infoList.size(), false);
    for (auto& i : infoList)
        if (i.ani) i.ani->SetEnabled(false);
    elapsed_ = beginTime;
}

void AnimationPlayConfig::Update() {
    if (played_.size() != infoList.size()) played_.assign(infoList.size(), false);
    for (size_t i = 0; i < infoList.size(); ++i) {
        const Info& info = infoList[i];
        if (played_[i] || !info.ani) continue;
        // A frame count above 0 overrides the time delay. With delayFrameCount 2, successive
        // updates see frames_ at 0, 1 and 2, so the third enables the animator.
        const bool due =
            info.delayFrameCount > 0 ? frames_ >= info.delayFrameCount : elapsed_ >= info.delayTime;
        if (!due) continue;
        played_[i] = true;
        info.ani->SetEnabled(true);
    }
}

void AnimationPlayConfig::LateUpdate() {
    elapsed_ += engine::Time::deltaTime();
    ++frames_;
}

AnimationTimer* AnimationTimer::Start(engine::GameObject* go, float seconds,
                                      std::function<void(engine::GameObject*)> handler) {
    if (!go) return nullptr;
    auto* t = go->AddComponent<AnimationTimer>();
    t->time = seconds;
    if (handler) t->onEnd.Add(t, "handler", std::move(handler));
    return t;
}

void AnimationTimer::Awake() {
    startTime_ = engine::Time::time();
}

void AnimationTimer::OnEnable() {
    ComponentLoop::StartFixedStepLoop(
        this, [this] { Step(); }, loop_);
}

void AnimationTimer::Step() {
    if (fired_) return;
    past_ += engine::Time::fixedDeltaTime() * factor;
    onTick.Invoke(gameObject(), static_cast<float>(past_));
    // The tolerance absorbs rounding: five float steps of 0.02 add up to slightly less than a
    // float 0.1, which would otherwise cost a sixth step.
    if (past_ + 1e-6 < time) return;
    fired_ = true;
    onEnd.Invoke(gameObject());
    engine::Destroy(this);
}

void StrengthRecovery::Visit(engine::FieldVisitor& v) {
    v.Visit("recoverPerSecond", recoverPerSecond);
    v.Visit("recoverMax", recoverMax);
}

void StrengthRecovery::Start() {
    // The parents are searched for a machine only when no avatar is found; an avatar without a
    // machine starts nothing.
    auto* avatar = GetComponentInParent<AvatarBase>();
    if (auto* psm = avatar ? avatar->PsmNoAdd() : GetComponentInParent<PlayerStateManager>())
        psm->StartRecoverStrength(recoverPerSecond, recoverMax);
}

}  // namespace framework
