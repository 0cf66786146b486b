#pragma once

#include <string>
#include <string_view>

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

protected:
    void HandleEnable() override;
    void HandleDisable() override;

private:
    friend class GameObject;
    friend class Engine;
    friend class ObjectStore;
    bool started_ = false;
    bool quietTriggerStay_ = false;
    int listIndex_ = -1;  // slot in the engine's behaviour list
};

}  // namespace engine
