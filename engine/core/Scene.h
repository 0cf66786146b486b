#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

class GameObject;

// A loaded scene: its root objects in order.
class Scene {
public:
    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    bool isBoot() const { return boot_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    friend class ObjectStore;
    std::string name_;
    int handle_ = 0;
    bool loaded_ = true;
    bool boot_ = false;
    std::vector<GameObject*> roots_;
};

// The boot scene (made on first use, never unloaded) and level scenes loaded additively by name.
class SceneManager {
public:
    static Scene* BootScene();
    // Where new root objects go (the boot scene unless changed).
    static Scene* ActiveScene();
    static void SetActiveScene(Scene* scene);
    // A new empty loaded scene; an existing scene of that name is returned as is.
    static Scene* CreateScene(std::string_view name);
    // A level scene from JSON {"objects": [template, ...]} (or "roots"): each template becomes a root (no
    // "(Clone)"). Null (and an error log) when the JSON has no object list.
    static Scene* LoadSceneFromJson(std::string_view name, const nlohmann::json& scene);
    static Scene* GetSceneByName(std::string_view name);
    // Unloads a level scene: it leaves the loaded list at once (Find no longer sees its objects) and its
    // objects are destroyed at the end of the frame. The boot scene is refused. False when not loaded.
    static bool UnloadScene(std::string_view name);
    // Raised by UnloadScene with the scene's name, after it has left the loaded list; modules that keep
    // per-level data (navigation meshes) drop it here.
    static Event<const std::string&>& sceneUnloaded();
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    // Moves a root object into another scene.
    static void MoveGameObjectToScene(GameObject* go, Scene* scene);
};

}  // namespace engine
