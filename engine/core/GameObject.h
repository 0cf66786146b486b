#pragma once

#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class Template;
class GameObject;

// A GameObject's tag. Setting it keeps the index FindWithTag looks in, so that a lookup reads the few
// objects of a tag instead of walking every object of the loaded scenes.
class GameObjectTag {
public:
    GameObjectTag(const GameObjectTag&) = delete;
    ~GameObjectTag();
    GameObjectTag& operator=(const GameObjectTag& other) { return *this = other.text_; }
    GameObjectTag& operator=(std::string text);
    GameObjectTag& operator=(const char* text) { return *this = std::string(text); }

    const std::string& str() const { return text_; }
    operator const std::string&() const { return text_; }
    operator std::string_view() const { return text_; }
    friend bool operator==(const GameObjectTag& a, std::string_view b) { return a.text_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const GameObjectTag& t);

private:
    friend class GameObject;
    explicit GameObjectTag(GameObject* owner) : owner_(owner) {}
    GameObject* owner_;
    std::string text_ = "Untagged";
};

// A node of the scene: name, tag, layer, active flag, a Transform and components attached by type.
class GameObject final : public Object {
public:
    // A new active root object in the active scene (or in `scene`).
    static GameObject* Create(std::string name = "GameObject", Scene* scene = nullptr);
    ~GameObject() override;

    GameObjectTag tag{this};
    int layer = 0;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Cascades OnEnable/OnDisable through the children that change state, depth first, root first.
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }

    Transform* transform() const { return transform_; }
    // The scene of the object's root.
    Scene* scene() const;

    // Constructs T, attaches it and runs Awake inside the call; OnEnable too when active.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        MonoBehaviour::NoteOwnPasses(raw);
        Attach(std::move(c), true);
        return raw;
    }
    // Attach a component built elsewhere (registry factories). awake=false leaves lifecycle to the caller.
    Component* AddComponentInstance(std::unique_ptr<Component> c, bool awake = true) {
        Component* raw = c.get();
        Attach(std::move(c), awake);
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroying()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroying()) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        WalkTree(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    // Depth first, this object first.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        WalkTree(includeInactive, [&](const GameObject& go) {
            for (T* t : go.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // This object, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* go = this; go; go = go->parentObject())
            if (T* t = go->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    GameObject* parentObject() const;

    // Active objects of all loaded scenes, by name, or by path "A/B" ("/A/B" starts at a root).
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    // Every live object of the loaded scenes (inactive included), scene by scene, depth first.
    static std::vector<GameObject*> AllObjects();

    // Calls the operation registered under `op` on every component of this object that has one, in
    // component order (failures are logged and the others still run). Returns how many were called.
    int SendMessage(std::string_view op, const OperationArg& arg = {});

    // "/Root/Child" path of this object.
    std::string path() const;

private:
    friend class ObjectStore;
    friend class Transform;
    friend class Behaviour;
    friend class Component;
    friend class SceneManager;
    GameObject();
    void Attach(std::unique_ptr<Component> c, bool awake);
    // visit(go) returns false to stop.
    template <class F>
    bool WalkTree(bool includeInactive, F&& visit) const {
        if (!includeInactive && !activeInHierarchy()) return true;
        if (!visit(*this)) return false;
        for (Transform* child : transform_->children()) {
            GameObject* go = child->gameObject();
            if (!includeInactive && !go->activeSelf()) continue;
            if (!go->WalkTree(includeInactive, visit)) return false;
        }
        return true;
    }

    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    Scene* scene_ = nullptr;  // for roots; children answer through their root
    std::list<std::unique_ptr<GameObject>>::iterator storeIt_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

// Copy of a template (named with the suffix "(Clone)") under `parent`, or a root of the active scene.
GameObject* Instantiate(const Template& tpl, Transform* parent = nullptr);
// Copy of a live object through its components' fields; unregistered components are left out.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);

}  // namespace engine
