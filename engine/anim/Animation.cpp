/*
 * Puts an AnimationPlayer on a game object and connects it to the animation system. Clip names
 * read from a template wait in clipNames_ until Resolve finds them in AnimationLibrary. Enabling
 * registers the component for stepping and arms the automatic start; Step then advances the player
 * and passes its events, curve values and clip ends on.
 */
#include "engine/anim/Animation.h"

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace engine {

Animation::~Animation() {
    // The system is given a plain pointer to this component, so it must be removed even if no
    // disable came first.
    AnimationSystem::Remove(this);
}

void Animation::HandleEnable() {
    AnimationSystem::Add(this);
    // This is armed on each enable, so a component switched off and on again may start its default
    // clip anew.
    autoPlayPending_ = true;
}
void Animation::HandleDisable() {
    AnimationSystem::Remove(this);
}

// It is const, with clipNames_ mutable, so that the getters can use it too. Names without a clip
// stay in the list and are tried again on the next call: of "a" and "b" with only "a" in the
// library, "b" remains. A clip already in the player under that name is kept.
void Animation::Resolve() const {
    if (clipNames_.empty()) return;
    std::vector<std::string> missing;
    for (const auto& n : clipNames_) {
        if (player_->GetClip(n)) continue;
        if (auto c = AnimationLibrary::FindClip(n))
            player_->AddClip(c, n);
        else
            missing.push_back(n);
    }
    clipNames_ = std::move(missing);
}

bool Animation::AddClip(ClipPtr c, std::string name) {
    return player_->AddClip(std::move(c), std::move(name));
}
// Names that are still unresolved are not counted.
int Animation::GetClipCount() const {
    Resolve();
    return player_->GetClipCount();
}
ClipPtr Animation::GetClip(std::string_view name) const {
    Resolve();
    return player_->GetClip(name);
}
AnimationState* Animation::GetState(std::string_view name) {
    Resolve();
    return player_->GetState(name);
}

bool Animation::Play() {
    Resolve();
    // An explicit Play or Stop cancels the pending automatic start, so the next step can't
    // override the caller's choice.
    autoPlayPending_ = false;
    player_->defaultClip = clip;
    return player_->Play();
}
bool Animation::Play(std::string_view name) {
    Resolve();
    autoPlayPending_ = false;
    return player_->Play(name);
}
void Animation::Stop() {
    autoPlayPending_ = false;
    player_->Stop();
}
void Animation::Stop(std::string_view name) {
    autoPlayPending_ = false;
    player_->Stop(name);
}
bool Animation::IsPlaying(std::string_view name) const {
    return player_->IsPlaying(name);
}
bool Animation::isPlaying() const {
    return player_->isPlaying();
}

void Animation::Step(float deltaTime) {
    Resolve();
    if (autoPlayPending_) {
        // Cleared before the test, so there is one attempt per enable.
        autoPlayPending_ = false;
        // Only a named default clip plays by itself: an object holding several clips (a time manager's
        // slow motions) must not start one of them at creation.
        if (playAutomatically && !clip.empty() && !player_->isPlaying()) {
            player_->Play(clip);
            // The first frame shows the start: the clip advances from the next step on.
            return;
        }
    }
    // A callback may destroy this component during Update. The local pointer keeps the player
    // alive until Update returns, and the Refs let later callbacks notice the loss.
    std::shared_ptr<AnimationPlayer> p = player_;
    Ref<Animation> self(this);
    Ref<GameObject> go(gameObject());
    p->Update(
        deltaTime,
        [&](const AnimationEvent& e) {
            if (self && IsAlive(go.get())) AnimationSystem::SendEvent(go.get(), e);
        },
        [&](const CurveBinding& b, float v) {
            if (self && IsAlive(go.get())) AnimationSystem::ApplyCurve(go.get(), b, v);
        },
        [&](const std::string& name) {
            if (self) onClipEnd.Invoke(this, name);
        });
}

void Animation::Visit(FieldVisitor& visitor) {
    // When writing, the unresolved names are joined with those of the player's states, so a clip
    // not found yet is not lost from the saved data.
    std::vector<std::string> names = clipNames_;
    if (!visitor.reading())
        for (const auto& s : player_->states()) names.push_back(s.name);
    visitor.Visit("clips", names);
    if (visitor.reading()) clipNames_ = names;
    visitor.Visit("clip", clip);
    visitor.Visit("playAutomatically", playAutomatically);
    visitor.Visit("unscaledTime", unscaledTime);
}

}  // namespace engine
