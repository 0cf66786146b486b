/*
 * Drives one state machine on behalf of a component. Enabling registers the component with
 * AnimationSystem, disabling or destroying it removes it, and a step runs the machine and hands
 * its events and curve values back to the owning object. The controller may at first be held as a
 * name only, so the calls that depend on it go through Resolve before they reach the machine.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace engine {

Animator::~Animator() {
    // Covers destruction without a HandleDisable before it, since Add was handed a raw pointer to
    // this component.
    AnimationSystem::Remove(this);
}

// The first enabling skips Rebind, so a state played or a parameter set before it is kept. Rebind
// leaves a pending controller name alone; the next use resolves it.
void Animator::HandleEnable() {
    // Pooled and re-shown objects start over, as on their first showing.
    if (enabledBefore_) machine_->Rebind();
    enabledBefore_ = true;
    AnimationSystem::Add(this);
}
void Animator::HandleDisable() {
    AnimationSystem::Remove(this);
}

// A failed lookup keeps the name, so the next call tries again. A successful one clears it,
// because setting the controller on every call would restart the default state each time.
void Animator::Resolve() const {
    if (controllerName_.empty()) return;
    if (auto c = AnimationLibrary::FindController(controllerName_)) {
        controllerName_.clear();
        machine_->SetController(std::move(c));
    }
}

AnimatorMachine& Animator::machine() {
    Resolve();
    return *machine_;
}

ControllerPtr Animator::runtimeAnimatorController() const {
    Resolve();
    return machine_->controller();
}

void Animator::SetRuntimeAnimatorController(ControllerPtr controller) {
    // Drops a pending name, or the next Resolve would put the library's controller in place of
    // this one.
    controllerName_.clear();
    machine_->SetController(std::move(controller));
}

bool Animator::Play(std::string_view state, int layer, float t) {
    return machine().Play(state, layer, t);
}
bool Animator::CrossFade(std::string_view state, float d, int layer, float t) {
    return machine().CrossFade(state, d, layer, t);
}
bool Animator::CrossFadeInFixedTime(std::string_view state, float s, int layer, float t) {
    return machine().CrossFadeInFixedTime(state, s, layer, t);
}
bool Animator::HasState(int layer, std::string_view state) const {
    Resolve();
    return machine_->HasState(layer, state);
}
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    Resolve();
    return machine_->GetCurrentAnimatorStateInfo(layer);
}
bool Animator::IsInTransition(int layer) const {
    Resolve();
    return machine_->IsInTransition(layer);
}
bool Animator::SetStateSpeed(std::string_view state, float s) {
    return machine().SetStateSpeed(state, s);
}
float Animator::GetStateSpeed(std::string_view state) const {
    Resolve();
    return machine_->GetStateSpeed(state);
}
bool Animator::SetFloat(std::string_view n, float v) {
    return machine().SetFloat(n, v);
}
bool Animator::SetInteger(std::string_view n, int v) {
    return machine().SetInteger(n, v);
}
bool Animator::SetBool(std::string_view n, bool v) {
    return machine().SetBool(n, v);
}
bool Animator::SetTrigger(std::string_view n) {
    return machine().SetTrigger(n);
}
bool Animator::ResetTrigger(std::string_view n) {
    return machine().ResetTrigger(n);
}
float Animator::GetFloat(std::string_view n) const {
    Resolve();
    return machine_->GetFloat(n);
}
int Animator::GetInteger(std::string_view n) const {
    Resolve();
    return machine_->GetInteger(n);
}
bool Animator::GetBool(std::string_view n) const {
    Resolve();
    return machine_->GetBool(n);
}

void Animator::Step(float deltaTime) {
    Resolve();
    // The machine outlives this component for the step: an event may destroy the object.
    std::shared_ptr<AnimatorMachine> m = machine_;
    // A handler may destroy this component or its object in mid-step, so both are held by Ref and
    // tested before each delivery.
    Ref<Animator> self(this);
    Ref<GameObject> go(gameObject());
    m->Update(
        deltaTime,
        [&](const AnimationEvent& e) {
            if (self && IsAlive(go.get())) AnimationSystem::SendEvent(go.get(), e);
        },
        [&](const CurveBinding& b, float v) {
            if (self && IsAlive(go.get())) AnimationSystem::ApplyCurve(go.get(), b, v);
        });
}

void Animator::Visit(FieldVisitor& visitor) {
    std::string name = controllerName_;
    // Resolve clears the pending name, so writing takes it from the controller in use.
    if (!visitor.reading() && name.empty() && machine_->controller()) name = machine_->controller()->name();
    visitor.Visit("controller", name);
    if (visitor.reading() && name != controllerName_) {
        // The name read only becomes pending: the old controller is dropped now and the new one is
        // looked up on first use.
        controllerName_ = name;
        machine_->SetController(nullptr);
    }
    visitor.Visit("speed", machine_->speed);
    visitor.Visit("unscaledTime", unscaledTime);
}

}  // namespace engine
