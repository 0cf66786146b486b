/*
 * Moves the game between the home, room and chapter-change states and loads what a room scene
 * needs. A switch first shifts sTbl_cur into sTbl_last, then asks for the new state;
 * LoadAssetBundles reads sTbl_cur, so the row must be set before it runs. Objects made through
 * Instantiate or NewSceneObject land in one shared garbage list, which GarbageGOCollection
 * empties. LevelDataMgr separately keeps the level names per bundle, replaced as a whole by Parse
 * and read by GetData, which answers with nothing until a parse has succeeded.
 */
#include "dungeon/SceneManager.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "app/state/ChangeChapterState.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/HomeState.h"
#include "dungeon/HomeSwitch.h"
#include "dungeon/SceneEntityManager.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/assets/Asset.h"
#include "engine/bt/TreeLoader.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "monsters/BehaviorAssets.h"
#include "tables/DungeonTableManagers.h"

namespace Tamble {

// The rows point into the scene table, which a reset may reload.
TAMBLE_REGISTER_RESET("dungeon.sceneManager", [] {
    SceneManager::sTbl_cur = nullptr;
    SceneManager::sTbl_last = nullptr;
    // Only the references are dropped here; unlike GarbageGOCollection, this destroys none of the
    // objects.
    SceneManager::garbageGOList().clear();
});

std::vector<engine::Ref<engine::GameObject>>& SceneManager::garbageGOList() {
    TAMBLE_PATCH(std::vector<engine::Ref<engine::GameObject>>&, "Tamble.SceneManager.garbageGOList");
    static std::vector<engine::Ref<engine::GameObject>> list;
    return list;
}

void SceneManager::Home() {
    TAMBLE_PATCH(void, "Tamble.SceneManager.Home");
    auto& scenes = SceneTableManager::Instance();
    const Table::SCENE* home =
        scenes.TryGetValue(SceneTableManager::MakeKey(0, Table::SCENE_TYPE_INVALID, 0, 0), false);
    // Runs before the early return, so the pools forget their draws even when home is already
    // current.
    scenes.ClearPoolTempList();
    // Leaving here keeps sTbl_last from becoming the home row on a repeated call. A missing home
    // row does not stop the switch: sTbl_cur becomes null and the home state is still asked for.
    if (home != nullptr && home == sTbl_cur) return;
    sTbl_last = sTbl_cur;
    sTbl_cur = home;
    HomeSwitch::Get().ToHomeState();
}

void SceneManager::ChangeScene(const Table::SCENE* stbl) {
    TAMBLE_PATCH(void, "Tamble.SceneManager.ChangeScene", stbl);
    if (!stbl) return;
    sTbl_last = sTbl_cur;
    sTbl_cur = stbl;
    GameStateManager::Instance()->ChangeState(DungeonState::Instance());
}

void SceneManager::ToChangeChapterState() {
    TAMBLE_PATCH(void, "Tamble.SceneManager.ToChangeChapterState");
    sTbl_last = sTbl_cur;
    // With no current row, LoadAssetBundles ends at once, and the next Home call cannot take its
    // early return.
    sTbl_cur = nullptr;
    GameStateManager::Instance()->ChangeState(ChangeChapterState::Instance());
}

std::string SceneManager::CompanionSceneName(const std::string& levelName) {
    TAMBLE_PATCH(std::string, "Tamble.SceneManager.CompanionSceneName", levelName);
    return GameStateManager::CompanionSceneName(levelName);
}

engine::Routine SceneManager::LoadAssetBundles() {
    TAMBLE_PATCH_CO("Tamble.SceneManager.LoadAssetBundles");
    const Table::SCENE* row = sTbl_cur;
    if (!row) co_return;
    // Copied before the first wait, so a reset or a change of sTbl_cur during the load cannot mix
    // two rows' names.
    const std::string bundle = row->bundle_name();
    const std::string level = row->file_name();
    engine::Routine controllers = LoadLevelControllers(bundle, level);
    co_await std::move(controllers);
    std::shared_ptr<framework::ABLoadOperation> op = framework::ABMgr::LoadLevelAsync(bundle, level, true);
    while (op && op->Progress() < 1.f) co_await engine::NextFrame{};
    const std::string companion = CompanionSceneName(level);
    if (companion.empty()) {
        engine::Log::Warn("Level '" + level + "' has no companion scene (no '_' in its name)");
        co_return;
    }
    op = framework::ABMgr::LoadLevelAsync(bundle, companion, true);
    while (op && op->Progress() < 1.f) co_await engine::NextFrame{};
}

namespace {
// The animator controllers and behaviour trees a level's objects name.
void LevelAssetNames(const nlohmann::json& node, std::set<std::string>& controllers, std::set<std::string>& trees,
                     int depth = 0) {
    // The root has depth 0, so objects down to depth 64 are read and one at 65 is dropped with its
    // children; this bounds the recursion on data from a bundle.
    if (depth > 64 || !node.is_object()) return;
    for (const auto& c : node.value("components", nlohmann::json::array())) {
        if (!c.is_object()) continue;
        const std::string type = c.value("type", std::string());
        if (type == "Animator" && c.contains("controller") && c["controller"].is_string())
            controllers.insert(c["controller"].get<std::string>());
        if (type == "BehaviorTree" && c.contains("externalBehavior") && c["externalBehavior"].is_string())
            trees.insert(c["externalBehavior"].get<std::string>());
    }
    for (const auto& k : node.value("children", nlohmann::json::array()))
        LevelAssetNames(k, controllers, trees, depth + 1);
}
}  // namespace

// Both names are taken by value because the coroutine can outlive the call expression; references
// to a caller's temporaries could dangle after the first wait.
engine::Routine SceneManager::LoadLevelControllers(std::string bundle, std::string level) {
    TAMBLE_PATCH_CO("Tamble.SceneManager.LoadLevelControllers", bundle, level);
    std::shared_ptr<engine::LevelSceneAsset> scene;
    // Capturing scene by reference works because the load is awaited below, while this frame still
    // holds the variable.
    auto keepScene = [&scene](std::shared_ptr<engine::LevelSceneAsset> a) { scene = std::move(a); };
    engine::Routine load = framework::ABMgr::LoadAssetAsync_IE<engine::LevelSceneAsset>(bundle, level, keepScene, true);
    co_await std::move(load);
    if (!scene) co_return;
    std::set<std::string> names, trees;
    for (const auto& root : scene->json().value("roots", nlohmann::json::array())) LevelAssetNames(root, names, trees);
    // A tentacle's tree, like a creature's, must be in the library before the tentacle wakes.
    for (const std::string& tree : trees) {
        if (tree.empty() || engine::bt::BehaviorLibrary::Instance().Find(tree)) continue;
        // The flag is shared with the callback, so an answer that comes after this routine is gone
        // still writes to live memory.
        auto answered = std::make_shared<bool>(false);
        // The result is ignored: an answer of false ends the wait just like true, and the loop
        // goes on to the next tree.
        LoadBehaviorTree(kBehaviorBundle, tree, [answered](bool) { *answered = true; });
        engine::WaitUntil treeLoaded{[answered] { return *answered; }};
        co_await treeLoaded;
    }
    for (const std::string& name : names) {
        if (name.empty() || engine::AnimationLibrary::FindController(name)) continue;
        auto keep = [](std::shared_ptr<engine::Asset> a) {
            if (a) engine::AnimationAssets::Controller(a);
        };
        engine::Routine one = framework::ABMgr::LoadAssetAsync_IE<engine::Asset>(bundle, name, keep, true);
        co_await std::move(one);
    }
}

engine::GameObject* SceneManager::Instantiate(const engine::Template* tpl) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.SceneManager.Instantiate", tpl);
    if (!tpl) return nullptr;
    SceneEntityManager* parent = SceneEntityManager::Instance();
    engine::GameObject* go = engine::Instantiate(*tpl, parent ? parent->transform() : nullptr);
    AddGarbageGO(go);
    return go;
}

engine::GameObject* SceneManager::Instantiate(const engine::Template* tpl, glm::vec3 position, glm::quat rotation) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.SceneManager.Instantiate", tpl, position, rotation);
    if (!tpl) return nullptr;
    // Has no parent, unlike the form above, so only the garbage list ties this copy to the scene.
    engine::GameObject* go = engine::Instantiate(*tpl, nullptr);
    if (go) {
        go->transform()->SetPosition(position);
        go->transform()->SetRotation(rotation);
    }
    AddGarbageGO(go);
    return go;
}

engine::GameObject* SceneManager::NewSceneObject(const std::string& name) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.SceneManager.NewSceneObject", name);
    engine::GameObject* go = engine::GameObject::Create(name);
    if (SceneEntityManager* parent = SceneEntityManager::Instance()) go->transform()->SetParent(parent->transform(), true);
    AddGarbageGO(go);
    return go;
}

void SceneManager::AddGarbageGO(engine::GameObject* go) {
    TAMBLE_PATCH(void, "Tamble.SceneManager.AddGarbageGO", go);
    if (go) garbageGOList().push_back(go);
}

void SceneManager::GarbageGOCollection() {
    TAMBLE_PATCH(void, "Tamble.SceneManager.GarbageGOCollection");
    // The list is moved out first because destroying an object can run code that records new ones,
    // which would grow the vector during the loop. Such late entries stay for the next collection.
    std::vector<engine::Ref<engine::GameObject>> list = std::move(garbageGOList());
    garbageGOList().clear();
    for (auto& go : list)
        if (go) engine::DestroyImmediate(go.get());
}

LevelDataMgr& LevelDataMgr::Instance() {
    TAMBLE_PATCH(LevelDataMgr&, "Tamble.LevelDataMgr.Instance");
    static LevelDataMgr mgr;
    return mgr;
}

void LevelDataMgr::LoadData(std::function<void()> callback) {
    TAMBLE_PATCH(void, "Tamble.LevelDataMgr.LoadData", this, callback);
    framework::ABMgr::LoadAssetAsync<engine::TextAsset>(
        kBundle, fileName,
        [this, callback](std::shared_ptr<engine::TextAsset> asset) {
            // With no asset, Parse is not called and an earlier list stays in place; a refused
            // text, in contrast, leaves no list. The callback is told neither.
            if (asset) Parse(asset->text());
            if (callback) callback();
        },
        true);
}

bool LevelDataMgr::Parse(const std::string& text) {
    TAMBLE_PATCH(bool, "Tamble.LevelDataMgr.Parse", this, text);
    // Dropped before any check, so a refused text does not leave the former list in use.
    data.reset();
    // The list comes from a bundle: a malformed one is refused whole, so no half-read list is used.
    auto refuse = [](const std::string& why) {
        engine::Log::Error("Level list: " + why + "; no level scenes are known");
        return false;
    };
    if (text.size() > kMaxBytes) return refuse("larger than " + std::to_string(kMaxBytes) + " bytes");
    nlohmann::json j = engine::ParseJsonBounded(text);
    if (!j.is_object() || !j.contains("dataList") || !j["dataList"].is_array())
        return refuse("not a level list");
    auto list = std::make_unique<LevelDataList>();
    for (const auto& e : j["dataList"]) {
        if (!e.is_object() || !e.contains("bundleName") || !e["bundleName"].is_string())
            return refuse("an entry without a bundle name");
        LevelData d;
        d.bundleName = e["bundleName"];
        if (d.bundleName.empty() || d.bundleName.size() > kMaxNameLength)
            return refuse("a bundle name of " + std::to_string(d.bundleName.size()) + " characters");
        // The names are optional: an entry without them is kept with an empty list. Where they are
        // given, one bad name, say of 129 characters, refuses the whole text.
        if (e.contains("levelNameList")) {
            if (!e["levelNameList"].is_array()) return refuse("the level names of " + d.bundleName + " are not a list");
            for (const auto& n : e["levelNameList"]) {
                if (!n.is_string()) return refuse("a level name of " + d.bundleName + " is not a text");
                std::string name = n;
                if (name.empty() || name.size() > kMaxNameLength)
                    return refuse("a level name of " + d.bundleName + " is empty or too long");
                d.levelNameList.push_back(std::move(name));
            }
        }
        list->dataList.push_back(std::move(d));
    }
    // Published only after every entry has passed, so GetData sees either a complete list or none.
    data = std::move(list);
    return true;
}

std::vector<std::string> LevelDataMgr::GetData(const std::string& bundleName) const {
    TAMBLE_PATCH(std::vector<std::string>, "Tamble.LevelDataMgr.GetData", this, bundleName);
    // No list, an unknown bundle and a bundle without names all give the same empty answer.
    if (!data) return {};
    // The first match wins: with two entries for one bundle, holding a and then b, the answer is a
    // copy of a alone.
    for (const auto& d : data->dataList)
        if (d.bundleName == bundleName) return d.levelNameList;
    return {};
}

}  // namespace Tamble
