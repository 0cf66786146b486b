#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/AnimatorMachine.h"
#include "engine/core/Component.h"

namespace engine {

// Plays an animator controller on its object; stepped in the Animation phase of the frame while enabled
// and active. Clip events call operations registered for the object's components
// (ComponentRegistry::AddOperation) by name; clip curves set float fields of its components.
// Enabling it again (the object re-activated) returns it to the default state with default parameters.
// Template fields: "controller" (a name in AnimationLibrary), "speed", "unscaledTime".
class Animator : public Behaviour {
public:
    Animator() = default;
    ~Animator() override;

    ControllerPtr runtimeAnimatorController() const;
    // Replaces the controller (an override controller too); the default state starts.
    void SetRuntimeAnimatorController(ControllerPtr controller);

    bool Play(std::string_view state, int layer = 0, float normalizedTime = AnimatorMachine::kKeepTime);
    bool CrossFade(std::string_view state, float normalizedTransitionDuration, int layer = 0,
                   float normalizedTimeOffset = AnimatorMachine::kKeepTime);
    bool CrossFadeInFixedTime(std::string_view state, float seconds, int layer = 0,
                              float fixedTimeOffset = AnimatorMachine::kKeepTime);
    bool HasState(int layer, std::string_view state) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    bool SetStateSpeed(std::string_view state, float speed);
    float GetStateSpeed(std::string_view state) const;
    bool SetFloat(std::string_view name, float v);
    bool SetInteger(std::string_view name, int v);
    bool SetBool(std::string_view name, bool v);
    bool SetTrigger(std::string_view name);
    bool ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;

    float speed() const { return machine_->speed; }
    void SetSpeed(float s) { machine_->speed = s; }
    bool unscaledTime = false;  // steps on real time instead of game time

    AnimatorMachine& machine();
    // One step (the animation system calls it; tests may too).
    void Step(float deltaTime);

    void Visit(FieldVisitor& visitor) override;

protected:
    void HandleEnable() override;
    void HandleDisable() override;

private:
    void Resolve() const;
    std::shared_ptr<AnimatorMachine> machine_ = std::make_shared<AnimatorMachine>();
    mutable std::string controllerName_;  // resolved through AnimationLibrary on first use
    bool enabledBefore_ = false;
};

}  // namespace engine
