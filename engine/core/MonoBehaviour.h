#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;    // engine/physics
struct Collision;  // engine/physics

// Base of game scripts: lifecycle callbacks, routines and delayed calls by name.
class MonoBehaviour : public Behaviour {
public:
    ~MonoBehaviour() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider*) {}
    // The base stay does nothing and notes that it was reached, so contact delivery skips a behaviour
    // without a stay of its own from then on (an override must not call it).
    virtual void OnTriggerStay(Collider*) { quietTriggerStay_ = true; }
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}

    // Runs the first step inside the call. Routines stop when the object becomes inactive or the
    // component is destroyed (SetEnabled(false) alone does not stop them).
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Calls the operation registered under `name` for this component's type after `seconds` of game time.
    void Invoke(std::string_view name, float seconds);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    bool started() const { return started_; }
    bool quietTriggerStay() const { return quietTriggerStay_; }

    // The per-frame callbacks the component's type has of its own; the frame passes call no other.
    // Noted where the type is known (AddComponent and registry factories); unnoted, all are called.
    enum FramePass : std::uint8_t { kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4, kAllPasses = 7 };
    bool hasPass(FramePass pass) const { return (ownPasses_ & pass) != 0; }
    template <class T>
    static constexpr std::uint8_t OwnPassesOf();
    template <class T>
    static void NoteOwnPasses(T* b) {
        if constexpr (std::is_base_of_v<MonoBehaviour, T>) b->ownPasses_ = OwnPassesOf<T>();
    }

protected:
    void HandleEnable() override;
    void HandleDisable() override;

private:
    friend class GameObject;
    friend class Engine;
    friend class ObjectStore;
    bool started_ = false;
    bool quietTriggerStay_ = false;
    std::uint8_t ownPasses_ = kAllPasses;
    int listIndex_ = -1;  // slot in the engine's behaviour list
};

namespace detail {
// A callback T leaves as MonoBehaviour's empty one. An override anywhere below it, a name hidden by
// another declaration, out of reach or ambiguous all count as its own.
template <class T>
concept InheritsUpdate = std::is_same_v<decltype(&T::Update), void (MonoBehaviour::*)()>;
template <class T>
concept InheritsFixedUpdate = std::is_same_v<decltype(&T::FixedUpdate), void (MonoBehaviour::*)()>;
template <class T>
concept InheritsLateUpdate = std::is_same_v<decltype(&T::LateUpdate), void (MonoBehaviour::*)()>;
}  // namespace detail

template <class T>
constexpr std::uint8_t MonoBehaviour::OwnPassesOf() {
    std::uint8_t bits = 0;
    if constexpr (!detail::InheritsUpdate<T>) bits |= kUpdate;
    if constexpr (!detail::InheritsFixedUpdate<T>) bits |= kFixedUpdate;
    if constexpr (!detail::InheritsLateUpdate<T>) bits |= kLateUpdate;
    return bits;
}

}  // namespace engine
