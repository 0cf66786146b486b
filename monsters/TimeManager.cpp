/*
 * Drives the game's time scale from plain calls and from two animation clips, and hands control
 * back when bullet time ends. Awake loads the clips, and LateUpdate passes the resulting scale to
 * the engine each frame. The waiting handler and the flag that postpones it link the other
 * methods: StopClip, the animation listener and Resume all end in DeliverBulletTimeEnd, which
 * empties the handler before calling it.
 */
#include "monsters/TimeManager.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AnimationComponents.h"

namespace Tamble {

void TimeManager::Visit(engine::FieldVisitor& visitor) {
    TAMBLE_PATCH(void, "Tamble.TimeManager.Visit", this, visitor);
    visitor.Visit("timeScale", timeScale);
    visitor.Visit("pauseTimeScale", pauseTimeScale);
    visitor.Visit("hurtSlowTimeClip", hurtSlowTimeClip);
    visitor.Visit("bulletTimeClip", bulletTimeClip);
}

void TimeManager::Awake() {
    TAMBLE_PATCH(void, "Tamble.TimeManager.Awake", this);
    SingletonMono<TimeManager>::Awake();
    // Runs after the base Awake has settled the instance, so a second manager doesn't replace the
    // first.
    if (Instance() == this) framework::TimeManagerBase::SetManager(this);
    for (const auto& [name, text] :
         {std::pair<const char*, const std::string*>{kHurtSlowTime, &hurtSlowTimeClip},
          {kBulletTime, &bulletTimeClip}}) {
        // A clip already in the library is kept, so making the manager again doesn't load it
        // twice.
        if (text->empty() || engine::AnimationLibrary::FindClip(name)) continue;
        std::string error;
        const auto doc = engine::ParseJsonBounded(*text);
        if (doc.is_discarded() || !engine::AnimationLibrary::LoadClip(name, doc, &error))
            engine::Log::Warn(std::string("TimeManager: clip ") + name + " is unusable: " + error);
    }
}

void TimeManager::LateUpdate() {
    TAMBLE_PATCH(void, "Tamble.TimeManager.LateUpdate", this);
    engine::Time::SetTimeScale(timeScale);
    // Reads the scale back from the engine instead of using the field; a scale of 0.25 gives a
    // step of 0.005 s.
    engine::Time::SetFixedDeltaTime(engine::Time::timeScale() * 0.02f);
}

engine::Animation* TimeManager::Ani() {
    TAMBLE_PATCH(engine::Animation*, "Tamble.TimeManager.Ani", this);
    return GetComponent<engine::Animation>();
}

void TimeManager::DeliverBulletTimeEnd() {
    TAMBLE_PATCH(void, "Tamble.TimeManager.DeliverBulletTimeEnd", this);
    deliverOnResume_ = false;
    if (!pending_) return;
    // Moved out and cleared before the call, because the handler may start a new bullet time;
    // clearing afterwards would erase the handler that call had stored.
    OnBulletTimeEnd handler = std::move(pending_);
    pending_ = nullptr;
    handler(gameObject(), kBulletTime);
}

void TimeManager::StopClip(bool byPause) {
    TAMBLE_PATCH(void, "Tamble.TimeManager.StopClip", this, byPause);
    if (engine::Animation* ani = Ani()) ani->Stop();
    if (!pending_) return;
    // A cut-short bullet time still hands over: at once, or after the pause that stopped it.
    if (byPause)
        deliverOnResume_ = true;
    else
        DeliverBulletTimeEnd();
}

void TimeManager::HurtSlowTime() {
    TAMBLE_PATCH(void, "Tamble.TimeManager.HurtSlowTime", this);
    StopClip(false);
    if (engine::Animation* ani = Ani()) ani->Play(kHurtSlowTime);
}

void TimeManager::BulletTime(OnBulletTimeEnd onBulletTimeEnd) {
    TAMBLE_PATCH(void, "Tamble.TimeManager.BulletTime", this, onBulletTimeEnd);
    StopClip(false);
    // A listener left from an earlier run could answer for the new clip.
    for (auto* old : gameObject()->GetComponents<framework::AnimationListener>()) engine::Destroy(old);
    // Stored only after StopClip has delivered the previous handler, which would otherwise be
    // lost.
    pending_ = std::move(onBulletTimeEnd);
    engine::Animation* ani = Ani();
    if (!ani || !ani->Play(kBulletTime)) {
        DeliverBulletTimeEnd();  // nothing to wait for
        return;
    }
    auto* listener = gameObject()->AddComponent<framework::AnimationListener>();
    listener->AniName = kBulletTime;
    listener->AniEndHandler = [this](engine::GameObject*, const std::string&) {
        // While a pause holds the handover, an end reported by the listener must not deliver
        // early.
        if (!deliverOnResume_) DeliverBulletTimeEnd();
    };
}

void TimeManager::Pause() {
    TAMBLE_PATCH(void, "Tamble.TimeManager.Pause", this);
    // Stopped first because the clip animates timeScale and would overwrite the 0.
    StopClip(true);
    if (timeScale != 0.f) timeScale = 0.f;
}

void TimeManager::Resume() {
    TAMBLE_PATCH(void, "Tamble.TimeManager.Resume", this);
    // The scale before the pause is not restored: the pause stopped any slow motion.
    if (timeScale != 1.f) timeScale = 1.f;
    // Comes after the scale is back at 1, so a scale set by the handler stays.
    if (deliverOnResume_) DeliverBulletTimeEnd();
}

}  // namespace Tamble
