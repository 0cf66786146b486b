#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "table.pb.h"

namespace engine {
class GameObject;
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
    // The switch to the home state is the state machine's (installed in toHomeState).
    static void Home();
    static inline std::function<void()> toHomeState;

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
