/*
 * Keeps the scenes held by ObjectStore and picks the one that new root objects join. Unloading
 * clears a scene's loaded flag and leaves its entry in the store, so the lookups, the count and
 * the index walk skip entries whose flag is clear. The boot scene is made on demand, and the
 * active scene falls back to it once the chosen one is unloaded. Levels from JSON are built node
 * by node through InstantiateTree.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"

namespace engine {

Scene* ObjectStore::MakeScene(std::string_view name, bool boot) {
    auto& store = ObjectStore::Get();
    auto s = std::make_unique<Scene>();
    s->name_ = std::string(name);
    s->handle_ = ++store.nextSceneHandle;
    s->boot_ = boot;
    Scene* raw = s.get();
    // The store owns the scene; the raw pointer stays valid when the vector grows, because only
    // the unique_ptr moves.
    store.scenes.push_back(std::move(s));
    return raw;
}

GameObject* InstantiateTree(const nlohmann::json& node, Transform* parent, Scene* scene, bool clone);

Scene* SceneManager::BootScene() {
    auto& store = ObjectStore::Get();
    if (!store.boot) store.boot = ObjectStore::MakeScene("Boot", true);
    return store.boot;
}

Scene* SceneManager::ActiveScene() {
    auto& store = ObjectStore::Get();
    if (!store.active || !store.active->loaded_) store.active = BootScene();
    return store.active;
}

void SceneManager::SetActiveScene(Scene* scene) {
    if (scene && scene->loaded_) ObjectStore::Get().active = scene;
}

Scene* SceneManager::CreateScene(std::string_view name) {
    // Made first, so asking for "Boot" returns the boot scene instead of a second one by that
    // name.
    BootScene();
    if (Scene* s = GetSceneByName(name)) return s;
    return ObjectStore::MakeScene(name, false);
}

Scene* SceneManager::LoadSceneFromJson(std::string_view name, const nlohmann::json& scene) {
    const char* key = scene.is_object() && scene.contains("objects") ? "objects" : "roots";
    if (!scene.is_object() || !scene.contains(key) || !scene[key].is_array()) {
        Log::Error("Level scene '" + std::string(name) + "' has no object list");
        return nullptr;
    }
    Scene* s = CreateScene(name);
    // A refused node is logged and skipped while the rest still load. Loading into a name that is
    // already loaded appends to its roots.
    for (const auto& node : scene[key]) InstantiateTree(node, nullptr, s, false);
    return s;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : ObjectStore::Get().scenes)
        if (s->loaded_ && s->name_ == name) return s.get();
    return nullptr;
}

bool SceneManager::UnloadScene(std::string_view name) {
    auto& store = ObjectStore::Get();
    Scene* s = GetSceneByName(name);
    if (!s) return false;
    if (s->boot_) {
        Log::Error("The boot scene cannot be unloaded");
        return false;
    }
    // Cleared before the roots are destroyed and before the event, so handlers no longer find the
    // scene by name.
    s->loaded_ = false;
    for (GameObject* root : s->roots_) Destroy(root);
    if (store.active == s) store.active = BootScene();
    const std::string unloaded = s->name_;
    sceneUnloaded().Invoke(unloaded);
    return true;
}

Event<const std::string&>& SceneManager::sceneUnloaded() {
    static Event<const std::string&> event;
    return event;
}

int SceneManager::sceneCount() {
    BootScene();
    int n = 0;
    for (auto& s : ObjectStore::Get().scenes) n += s->loaded_ ? 1 : 0;
    return n;
}

Scene* SceneManager::GetSceneAt(int index) {
    BootScene();
    for (auto& s : ObjectStore::Get().scenes) {
        if (!s->loaded_) continue;
        // Counts down on loaded scenes only: with A, an unloaded B and C, index 1 gives C.
        if (index-- == 0) return s.get();
    }
    return nullptr;
}

void SceneManager::MoveGameObjectToScene(GameObject* go, Scene* scene) {
    // A child is refused because roots_ lists only objects without a parent.
    if (!go || !scene || !scene->loaded_ || go->transform()->parent()) return;
    ObjectStore::RemoveRoot(go);
    go->scene_ = scene;
    scene->roots_.push_back(go);
}

}  // namespace engine
