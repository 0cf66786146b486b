#include "dungeon/SceneManager.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "framework/assets/ABMgr.h"
#include "tables/DungeonTableManagers.h"

namespace Tamble {

// The rows point into the scene table, which a reset may reload.
TAMBLE_REGISTER_RESET("dungeon.sceneManager", [] {
    SceneManager::sTbl_cur = nullptr;
    SceneManager::sTbl_last = nullptr;
    SceneManager::garbageGOList().clear();
});

std::vector<engine::Ref<engine::GameObject>>& SceneManager::garbageGOList() {
    static std::vector<engine::Ref<engine::GameObject>> list;
    return list;
}

void SceneManager::Home() {
    auto& scenes = SceneTableManager::Instance();
    const Table::SCENE* home =
        scenes.TryGetValue(SceneTableManager::MakeKey(0, Table::SCENE_TYPE_INVALID, 0, 0), false);
    scenes.ClearPoolTempList();
    if (home != nullptr && home == sTbl_cur) return;
    sTbl_last = sTbl_cur;
    sTbl_cur = home;
    if (toHomeState) toHomeState();
}

void SceneManager::AddGarbageGO(engine::GameObject* go) {
    if (go) garbageGOList().push_back(go);
}

void SceneManager::GarbageGOCollection() {
    std::vector<engine::Ref<engine::GameObject>> list = std::move(garbageGOList());
    garbageGOList().clear();
    for (auto& go : list)
        if (go) engine::DestroyImmediate(go.get());
}

LevelDataMgr& LevelDataMgr::Instance() {
    static LevelDataMgr mgr;
    // The scene table turns the list's names into its generated normal rows.
    static const bool hooked = (SceneTableManager::levelNames = [](const std::string& bundle) {
        return mgr.GetData(bundle);
    }, true);
    (void)hooked;
    return mgr;
}

void LevelDataMgr::LoadData(std::function<void()> callback) {
    framework::ABMgr::LoadAssetAsync<engine::TextAsset>(
        kBundle, fileName,
        [this, callback](std::shared_ptr<engine::TextAsset> asset) {
            if (asset) Parse(asset->text());
            if (callback) callback();
        },
        true);
}

bool LevelDataMgr::Parse(const std::string& text) {
    data.reset();
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("dataList") || !j["dataList"].is_array()) {
        engine::Log::Warn("Level list: not a level list; no level scenes are known");
        return false;
    }
    auto list = std::make_unique<LevelDataList>();
    for (const auto& e : j["dataList"]) {
        if (!e.is_object()) continue;
        LevelData d;
        if (e.contains("bundleName") && e["bundleName"].is_string()) d.bundleName = e["bundleName"];
        if (e.contains("levelNameList") && e["levelNameList"].is_array())
            for (const auto& n : e["levelNameList"])
                if (n.is_string()) d.levelNameList.push_back(n);
        list->dataList.push_back(std::move(d));
    }
    data = std::move(list);
    return true;
}

std::vector<std::string> LevelDataMgr::GetData(const std::string& bundleName) const {
    if (!data) return {};
    for (const auto& d : data->dataList)
        if (d.bundleName == bundleName) return d.levelNameList;
    return {};
}

}  // namespace Tamble
