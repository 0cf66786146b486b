#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class FieldVisitor;

// Anything attached to a GameObject. Created only through GameObject::AddComponent or the registry.
class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Serialized fields, for templates, clones, the script bridge and tools.
    virtual void Visit(FieldVisitor& visitor);
    // True for the component that makes its object part of a UI tree (see Transform::MarkUIChanged).
    virtual bool placesUI() const { return false; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class ObjectStore;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
};

// A component that can be switched on and off.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    // Cascades OnEnable/OnDisable when the object is active in the hierarchy.
    void SetEnabled(bool value);
    // enabled and the object active in the hierarchy.
    bool isActiveAndEnabled() const;

protected:
    // Called when the behaviour starts or stops counting as active and enabled (MonoBehaviour forwards
    // these).
    virtual void HandleEnable() {}
    virtual void HandleDisable() {}

private:
    friend class GameObject;
    friend class ObjectStore;
    bool enabled_ = true;
    bool enabledReported_ = false;  // OnEnable delivered without a matching OnDisable yet
};

}  // namespace engine
