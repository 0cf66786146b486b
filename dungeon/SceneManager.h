#pragma once

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "table.pb.h"

namespace engine {
class GameObject;
class Template;
}

namespace Tamble {

// Which room scene is shown: the current and the previous scene row, and the loose objects made for
// the scene that a state switch destroys.
class SceneManager {
public:
    static inline const Table::SCENE* sTbl_cur = nullptr;
    static inline const Table::SCENE* sTbl_last = nullptr;
    static std::vector<engine::Ref<engine::GameObject>>& garbageGOList();

    // Shows the home scene: the home row becomes current and the scene pools forget what they drew.
    // Then switches to the home state (`IHomeSwitch`).
    static void Home();

    // Shows a room scene: the row becomes current and the state machine switches to the dungeon
    // state, which loads it. Null does nothing.
    static void ChangeScene(const Table::SCENE* stbl);
    // Leaves the room for the chapter change state; its scenes unload with the switch.
    static void ToChangeChapterState();
    // Loads the current row's level, then its companion scene (both additive), waiting for each.
    static engine::Routine LoadAssetBundles();
    // The animator controllers a level's objects name come from the level's bundle into the animation
    // library, and their behaviour trees into the tree library, before the level is made, as a
    // creature's do (traps and tentacles animate by them, tentacles act by their tree).
    static engine::Routine LoadLevelControllers(std::string bundle, std::string level);
    // Companion level of a room scene: the name cut before its last "_", every "l" turned into "s";
    // empty when the name has no "_".
    static std::string CompanionSceneName(const std::string& levelName);

    // Copies of templates made for the scene, recorded so that the next switch destroys them. The
    // first form places the copy under the scene entity manager's object; null gives null.
    static engine::GameObject* Instantiate(const engine::Template* tpl);
    static engine::GameObject* Instantiate(const engine::Template* tpl, glm::vec3 position, glm::quat rotation);
    static engine::GameObject* NewSceneObject(const std::string& name);

    static void AddGarbageGO(engine::GameObject* go);
    // Destroys at once every recorded object that still exists, then empties the list.
    static void GarbageGOCollection();
};

// The level list: which level scenes each scene bundle holds (text asset "LevelData" of "config").
class LevelDataMgr {
public:
    struct LevelData {
        std::string bundleName;
        std::vector<std::string> levelNameList;
    };
    struct LevelDataList {
        std::vector<LevelData> dataList;
    };
    static constexpr const char* fileName = "LevelData";
    static constexpr const char* kBundle = "config";
    static constexpr size_t kMaxBytes = 1 << 20;
    static constexpr size_t kMaxNameLength = 128;

    static LevelDataMgr& Instance();
    // Loads and parses the list when the asset exists; calls `callback` in every case.
    void LoadData(std::function<void()> callback);
    // Parses the list's JSON; false (and no data) when it is not a level list.
    bool Parse(const std::string& text);
    // The level names of the first entry of the bundle; empty when there is none.
    std::vector<std::string> GetData(const std::string& bundleName) const;

    std::unique_ptr<LevelDataList> data;
};

}  // namespace Tamble
