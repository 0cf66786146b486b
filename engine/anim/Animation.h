#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

// Legacy clips on an object: play and stop by name, one at a time; a clip that plays once ends by itself
// and raises onClipEnd (clips with no curves serve as timers). Events and curves act on the object's
// components as for Animator. Stepped in the Animation phase while enabled and active.
// Template fields: "clips" (names in AnimationLibrary), "clip" (the default), "playAutomatically",
// "unscaledTime".
class Animation : public Behaviour {
public:
    Animation() = default;
    ~Animation() override;

    bool AddClip(ClipPtr clip, std::string name = "");
    int GetClipCount() const;
    ClipPtr GetClip(std::string_view name) const;
    AnimationState* GetState(std::string_view name);

    bool Play();
    bool Play(std::string_view name);
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;

    // The default clip, played by Play() (the first clip when empty) and, when playAutomatically is set,
    // once the component is enabled (at its next animation step, so that the flag can still be cleared
    // after instantiation). Without a default clip nothing plays by itself.
    std::string clip;
    bool playAutomatically = true;
    bool unscaledTime = false;

    // (this component, clip name) when a clip ends by itself; not raised by Stop.
    Event<Animation*, const std::string&> onClipEnd;

    void Step(float deltaTime);
    void Visit(FieldVisitor& visitor) override;

protected:
    void HandleEnable() override;
    void HandleDisable() override;

private:
    void Resolve() const;
    std::shared_ptr<AnimationPlayer> player_ = std::make_shared<AnimationPlayer>();
    mutable std::vector<std::string> clipNames_;  // resolved through AnimationLibrary on first use
    bool autoPlayPending_ = false;
};

}  // namespace engine
