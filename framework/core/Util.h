#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

namespace engine {
class Animator;
class ParticleSystem;
enum class ParticleSystemStopBehavior;
}  // namespace engine

namespace framework {

// The game's services that the framework calls back into (installed in Util::util at boot).
class IUtilForRuntime {
public:
    virtual ~IUtilForRuntime() = default;
    virtual void RefreshShaderForEditor(engine::GameObject* go) = 0;
    virtual bool IsNowWebGLEditor() = 0;
    virtual void Log(const std::string& message) = 0;
};

// Framework-wide scene-object utilities.
class Util {
public:
    // One copy to make. Callers fill the source (a template or a live object), parent, active and
    // at times name; the other fields are kept for callers that set them and change nothing here.
    struct CloneGoData {
        const engine::Template* templ = nullptr;
        const engine::GameObject* original = nullptr;  // used when templ is null
        engine::Transform* parant = nullptr;
        std::string name;
        bool isStretchUI = false;
        float scale = 1.f;
        bool clean = false;
        bool useOrignal = false;
        bool active = true;
    };

    static inline IUtilForRuntime* util = nullptr;

    // The first object below root named `name` (inactive ones only when asked; root only when asked).
    static engine::GameObject* Find(engine::GameObject* root, std::string_view name, bool includeInactive,
                                    bool includeRoot);
    static engine::GameObject* Find(engine::Transform* root, std::string_view name, bool includeInactive,
                                    bool includeRoot);
    // The first T below root on an object named goName, depth first, root first.
    template <class T>
    static T* Find(engine::GameObject* root, std::string_view goName, bool includeInactive,
                   bool includeRoot) {
        if (!root) return nullptr;
        for (T* c : root->GetComponentsInChildren<T>(includeInactive)) {
            engine::GameObject* go = c->gameObject();
            if (go->name == goName && (includeRoot || go != root)) return c;
        }
        return nullptr;
    }
    template <class T>
    static T* Find(engine::Transform* root, std::string_view goName, bool includeInactive, bool includeRoot) {
        return root ? Find<T>(root->gameObject(), goName, includeInactive, includeRoot) : nullptr;
    }
    template <class T>
    static T* Find(engine::Component* root, std::string_view goName, bool includeInactive, bool includeRoot) {
        return root ? Find<T>(root->gameObject(), goName, includeInactive, includeRoot) : nullptr;
    }
    // T on go (when includeSelf), else on the nearest ancestor that has one.
    template <class T>
    static T* FindInParents(engine::GameObject* go, bool includeSelf) {
        if (!go) return nullptr;
        if (includeSelf)
            if (T* t = go->GetComponent<T>()) return t;
        for (engine::GameObject* p = go->parentObject(); p; p = p->parentObject())
            if (T* t = p->GetComponent<T>()) return t;
        return nullptr;
    }

    static void SetLayer(engine::GameObject* go, std::string_view layerName);
    static void SetLayerRecursively(engine::GameObject* go, std::string_view layerName);

    static void BindTo(engine::Transform* src, engine::Transform* dst);
    static void BindTo(engine::Transform* src, engine::Transform* dst, const glm::vec3& localPosition);
    static void BindTo(engine::Transform* src, engine::Transform* dst, const glm::vec3& localPosition,
                       const glm::quat& localRotation);
    // Under dst's descendant named `boneName` (inactive ones included); nothing changes when it is missing.
    static void BindTo(engine::Transform* src, engine::Transform* dst, std::string_view boneName);
    // One copy of the template per object below dstRoot whose name starts with the prefix.
    static std::vector<engine::GameObject*> BindToAllWithPrefix(const engine::Template* templ,
                                                                std::string_view srcBoneName,
                                                                engine::Transform* dstRoot,
                                                                std::string_view dstNamePrefix);

    static engine::GameObject* CloneGo(const CloneGoData& data);
    // CloneGo, then a new T on the copy.
    template <class T>
    static T* CloneGo(const CloneGoData& data) {
        engine::GameObject* go = CloneGo(data);
        return go ? go->AddComponent<T>() : nullptr;
    }

    static void DestroyAllChildren(engine::GameObject* go, bool immediately);
    static void DestroyAllChildren(engine::Component* c, bool immediately);
    static void StopFX(engine::GameObject* go, engine::ParticleSystemStopBehavior behavior);
    static void SetColor(engine::GameObject* go, const engine::Color& color);
    static float DistancePoint2Line(const glm::vec3& linePoint, const glm::vec3& lineDirection,
                                    const glm::vec3& point);
    // Starts the named state; false for a null animator or an unknown state.
    static bool PlayAnimation(engine::Animator* animator, std::string_view stateName);
    // Cross-fades over `fadeSeconds` into the state, started from its beginning at `speed` times its own
    // speed (the creature model passes 0.08 and 1; see docs/creatures.md).
    static bool CrossFadeAnimation(engine::Animator* animator, std::string_view stateName, float fadeSeconds,
                                   float speed);
    static bool SetAnimationSpeed(engine::Animator* animator, std::string_view stateName, float speed);
    // "/Root/Child/Leaf"; "null" for no object.
    static std::string GetTransformHieraichyPath(const engine::GameObject* go);

    // Bridge: forwards to the installed IUtilForRuntime; without one nothing happens (false).
    static void RefreshShaderForEditor(engine::GameObject* go);
    static bool IsNowWebGLEditor();
    static void Log(const std::string& message);
    // A framework warning or error: the bridge gets it like every framework line, and it reaches the
    // engine log whatever the bridge does with it (a player's bug report needs it).
    static void LogWarning(const std::string& message);
    static void LogError(const std::string& message);
};

}  // namespace framework
