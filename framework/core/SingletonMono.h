#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/TypeName.h"

namespace framework {

// Base of every scene-component singleton. The instance is found by T's short type name in the
// loaded scenes or under the UI root "/Client", else added, and cached until its object is destroyed.
template <class T>
class SingletonMono : public engine::MonoBehaviour {
public:
    // The live instance, or null: never looks for one or makes one (callers from below the window's
    // folder, which must not conjure a window the scene does not hold).
    static T* Existing() { return Cache().get(); }
    static T* Instance() {
        engine::Ref<T>& cache = Cache();
        if (cache) return cache.get();
        const std::string name = engine::ShortTypeName<T>();
        // 1. An active object named after the type decides, even when it lacks the component.
        if (engine::GameObject* named = engine::GameObject::Find(name)) {
            cache = named->GetComponent<T>();
            // Callers read Instance every frame: say it once per type (until Engine::Reset).
            if (!cache && engine::internal::FirstReport("SingletonMono<" + name + ">"))
                engine::Log::Error("SingletonMono<" + name + ">: object '" + name + "' has no " + name);
            return cache.get();
        }
        // 2. The UI root, else a fresh object named after the type.
        engine::GameObject* holder = engine::GameObject::Find("/Client");
        if (!holder) holder = engine::GameObject::Find(name);
        if (!holder) holder = engine::GameObject::Create(name);
        // 3. The first T below the holder, inactive objects included, else a new T on the holder.
        auto found = holder->GetComponentsInChildren<T>(true);
        if (!found.empty()) {
            cache = found.front();
            return cache.get();
        }
        T* made = holder->AddComponent<T>();
        cache = made;
        return cache.get();
    }

    // The creation hook: the first live component becomes the cached instance. Subclasses call it first.
    void Awake() override {
        engine::Ref<T>& cache = Cache();
        if (!cache) cache = static_cast<T*>(this);
    }

protected:
    SingletonMono() = default;

private:
    static engine::Ref<T>& Cache() {
        static engine::Ref<T> cache;
        return cache;
    }
};

// Base of every plain singleton: one instance of T made on first use, alive for the process. A T with a
// non-public constructor declares `friend class framework::Singleton<T>;`.
template <class T>
class Singleton {
public:
    static T& Instance() {
        static T* instance = new T();  // never destroyed: other singletons may use it during exit
        return *instance;
    }

protected:
    Singleton() = default;
};

}  // namespace framework
